// Any bytes as an entry: every list's line is one line, with no control
// byte in it but its line end (JSON escapes them), and a FILES.BBS line of
// an entry that can come back gives dirfeed's word rules the listed name
// and the description again. The input is the entry's 144 bytes.
#include "dirlist.h"
#include "listread.h"
#include "textfield.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static bool control(char c)
{
	auto b = static_cast<unsigned char>(c);
	return b < 0x20 || b == 0x7F;
}

// True when line ends in end and holds no other control byte.
static bool one_clean_line(const std::string &line, const std::string &end)
{
	if (line.size() < end.size() || line.compare(line.size() - end.size(), end.size(), end) != 0)
		return false;
	for (std::size_t i = 0; i + end.size() < line.size(); i++)
		if (control(line[i]))
			return false;
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	uploadsrec u;
	std::memset(&u, 0, sizeof u);
	std::memcpy(&u, data, std::min(size, sizeof u));
	std::string line;
	allfiles_entry(line, u);
	if (!one_clean_line(line, "\r\n"))
		std::abort();
	line.clear();
	json_line(line, json_head(7, field_str(u.upby)), u);
	if (!one_clean_line(line, "}\n") || line.rfind("{\"dir\":7,\"area\":\"", 0) != 0)
		std::abort();

	std::string name, desc;
	append_shown(name, listed_name(u));
	append_shown(desc, field_str(u.description));
	std::size_t text = desc.find_first_not_of(' ');
	auto first = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
	bool back = first >= 0x21 && first <= 0x7F && name.find_first_of("? ") == std::string::npos &&
	            !plain_name(u.filename).empty() && text != std::string::npos;
	for (int format = 0; format <= 2; format++) {
		line.clear();
		files_line(line, u, format);
		if (!one_clean_line(line, "\r\n"))
			std::abort();
		if (!back)
			continue;
		// As dirfeed reads it: carriage return dropped, line feed kept.
		line.resize(line.size() - 2);
		line += '\n';
		std::string fn, got;
		if (!split_line(line.c_str(), format, fn, got) || fn != name || got != desc.substr(text))
			std::abort();
	}
	return 0;
}
