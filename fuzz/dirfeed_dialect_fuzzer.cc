// The list reader of the dialects on any bytes, read in pieces as the
// import reads them: every candidate line gives one entry, in order, with a
// name of its first bytes and no blanks, and a description of single
// blanks between its words, no longer than its bound.
#include "dialect.h"
#include "dirfeed.h"

#include <cstring>
#include <string>

static void check(const dialect_entry &e, const std::string &starts)
{
	if (e.name.empty() || e.name[0] != starts[0] || e.name.find_first_of(" \t\n") != std::string::npos)
		__builtin_trap();
	const std::string &d = e.desc;
	if (d.size() > dialect_desc_max || d.find_first_of("\t\n") != std::string::npos ||
	    d.find("  ") != std::string::npos || (!d.empty() && (d.front() == ' ' || d.back() == ' ')))
		__builtin_trap();
	if (e.bare && !d.empty())
		__builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	std::string text(reinterpret_cast<const char *>(data), size);
	std::FILE *f = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "rb");
	if (!f)
		return 0;
	char piece[list_piece + 1];
	std::string starts;   // the first byte of each candidate line not yet given as an entry
	dialect_state st{};
	dialect_entry e{};
	while (read_piece(f, piece) > 0) {
		unsigned char first = static_cast<unsigned char>(piece[0]);
		bool candidate = first >= 0x21 && first <= 0x7F;
		if (dialect_line(st, piece, e)) {
			check(e, starts);
			starts.erase(0, 1);
		}
		if (candidate)
			starts.push_back(piece[0]);
		if (starts.size() > 1)
			__builtin_trap();
	}
	if (dialect_end(st, e)) {
		check(e, starts);
		starts.erase(0, 1);
	}
	if (!starts.empty())
		__builtin_trap();
	std::fclose(f);
	return 0;
}
