// Letter case as the host knows it: ASCII only. Bytes above 127 are CP437
// characters, whose case no DOS file system folds, so they stay as they are.
#ifndef HOSTREC_ASCII_H
#define HOSTREC_ASCII_H

#include <string>
#include <string_view>

// c in upper case when it is an ASCII letter, else c.
constexpr char ascii_upper(char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// text with each ASCII letter in upper case.
inline std::string ascii_upper(std::string_view text)
{
	std::string s(text);
	for (char &c : s)
		c = ascii_upper(c);
	return s;
}

#endif
