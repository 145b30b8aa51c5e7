// The description rule over any member bytes: what it gives fits the
// entry's field, holds no control byte, box character or blank run, has no
// frame at its start, and a member cut after its first 64 KiB or its first
// Ctrl-Z gives the same.
#include "diz.h"

#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	std::string_view member(reinterpret_cast<const char *>(data), size);
	std::string desc = diz_description(member);
	if (desc.size() > diz_field)
		__builtin_trap();
	for (std::size_t i = 0; i < desc.size(); i++) {
		auto c = static_cast<unsigned char>(desc[i]);
		if (c < 0x20 || c == 0x7F || (c >= 0xB0 && c <= 0xDF))
			__builtin_trap();
		if (c == ' ' && (i == 0 || i + 1 == desc.size() || desc[i + 1] == ' '))
			__builtin_trap();
	}
	// A line's frame is gone from its start; its end keeps it where the
	// line was cut after a word such as "-".
	if (!desc.empty()) {
		auto c = static_cast<unsigned char>(desc.front());
		if (c >= 0xF0 || std::strchr("*-=~_#+|", c))
			__builtin_trap();
	}
	std::string_view cut = member.substr(0, member.find('\x1A'));
	if (diz_description(cut.substr(0, diz_member_max)) != desc)
		__builtin_trap();
	return 0;
}
