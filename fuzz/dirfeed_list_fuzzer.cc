// FILES.BBS under the DOS text rules and the word rules of all three
// formats: any bytes, read as they are, as UTF-8, as UTF-16 or with
// carriage returns as line ends, give pieces of at most list_piece
// characters and descriptions that lie inside their piece. Read as UTF-8,
// the list gives the pieces that it gives converted whole and read as
// CP437; with carriage returns as line ends, those of the list with line
// feeds for them.
#include "cp437.h"
#include "dirfeed.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

enum { as_bytes, as_utf8, as_utf16, as_cr };

static std::vector<std::string> pieces(const std::string &text, int as, bool big_endian = false)
{
	std::vector<std::string> out;
	std::FILE *f = fmemopen(const_cast<char *>(text.empty() ? nullptr : text.data()), text.size(), "rb");
	if (!f)
		return out;
	dos_text t{};
	t.f = f;
	t.utf8 = as == as_utf8;
	t.utf16 = as == as_utf16;
	t.big_endian = big_endian;
	t.cr_ends = as == as_cr;
	char piece[list_piece + 1];
	while (read_piece(t, piece) > 0) {
		// A piece ends at its first NUL for the word rules; what follows it
		// is kept only for the comparisons.
		out.emplace_back(piece, std::strlen(piece));
	}
	std::fclose(f);
	return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size == 0)
		return 0;
	int type = data[0] % 3;
	int as = (data[0] >> 4) % 4;
	std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
	std::vector<std::string> got = pieces(text, as, data[0] & 0x08);
	if (as == as_utf8 && got != pieces(cp437_from_utf8(text), as_bytes))
		__builtin_trap();
	if (as == as_cr) {
		std::string lf = text;
		std::replace(lf.begin(), lf.end(), '\r', '\n');
		if (got != pieces(lf, as_bytes))
			__builtin_trap();
	}
	std::string fn, desc;
	for (const std::string &piece : got) {
		std::size_t len = piece.size();
		if (len > list_piece || piece.find('\r') != std::string::npos ||
		    piece.find('\x1A') != std::string::npos)
			__builtin_trap();
		if (!split_line(piece.c_str(), type, fn, desc))
			continue;
		if (fn.empty() || fn.size() + desc.size() >= len || desc.find('\n') != std::string::npos)
			__builtin_trap();
		std::string s = fn;
		s.resize(fn.size() + 13, 0);
		align(s.data());
		if (std::strlen(s.c_str()) != 12 || s[8] != '.')
			__builtin_trap();
	}
	return 0;
}
