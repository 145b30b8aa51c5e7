// FILES.BBS under the DOS text rules and the word rules of all three
// formats: any bytes give pieces of at most list_piece characters and
// descriptions that lie inside their piece. Read as UTF-8, the list gives
// the pieces that it gives converted whole and read as CP437.
#include "cp437.h"
#include "dirfeed.h"

#include <cstring>
#include <string>
#include <vector>

static std::vector<std::string> pieces(const std::string &text, bool utf8)
{
	std::vector<std::string> out;
	std::FILE *f = fmemopen(const_cast<char *>(text.empty() ? nullptr : text.data()), text.size(), "rb");
	if (!f)
		return out;
	dos_text t{f, utf8, false, {}};
	char piece[list_piece + 1];
	while (read_piece(t, piece) > 0)
		out.emplace_back(piece);
	std::fclose(f);
	return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size == 0)
		return 0;
	int type = data[0] % 3;
	bool utf8 = data[0] & 0x80;
	std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
	if (utf8 && pieces(text, true) != pieces(cp437_from_utf8(text), false))
		__builtin_trap();
	std::FILE *f = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "rb");
	if (!f)
		return 0;
	char piece[list_piece + 1];
	std::string fn, desc;
	while (read_piece(f, piece) > 0) {
		std::size_t len = std::strlen(piece);
		if (len > list_piece || std::strchr(piece, '\r') || std::strchr(piece, 0x1A))
			__builtin_trap();
		if (!split_line(piece, type, fn, desc))
			continue;
		if (fn.empty() || fn.size() + desc.size() >= len || desc.find('\n') != std::string::npos)
			__builtin_trap();
		std::string s = fn;
		s.resize(fn.size() + 13, 0);
		align(s.data());
		if (std::strlen(s.c_str()) != 12 || s[8] != '.')
			__builtin_trap();
	}
	std::fclose(f);
	return 0;
}
