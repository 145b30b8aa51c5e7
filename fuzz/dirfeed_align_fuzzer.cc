// align and compare on any two names: the aligned form is 12 characters,
// a name without blanks aligns to itself a second time, compare is
// symmetric and every aligned name matches itself.
#include "dirfeed.h"

#include <cstring>
#include <string>

static std::string aligned(std::string s)
{
	s.resize(s.size() + 13, 0);
	align(s.data());
	return s.c_str();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	std::string in(reinterpret_cast<const char *>(data), size);
	std::size_t cut = in.find('\n');
	std::string a = in.substr(0, cut), b = cut == std::string::npos ? "" : in.substr(cut + 1);
	a = a.c_str();
	b = b.c_str();
	std::string x = aligned(a), y = aligned(b);
	if (x.size() != 12 || y.size() != 12)
		__builtin_trap();
	if (a.find(' ') == std::string::npos && aligned(x) != x)
		__builtin_trap();
	if (compare(x.c_str(), y.c_str()) != compare(y.c_str(), x.c_str()) || !compare(x.c_str(), x.c_str()))
		__builtin_trap();
	return 0;
}
