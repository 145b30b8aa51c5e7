// FILES.BBS under the DOS text rules and the word rules of all three
// formats: any bytes give pieces of at most list_piece characters and
// descriptions that lie inside their piece.
#include "dirfeed.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size == 0)
		return 0;
	int type = data[0] % 3;
	std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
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
