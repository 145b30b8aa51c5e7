// CP437, the host's character set, and UTF-8, that of text written on a
// modern system. Bytes 0 to 127 are ASCII both ways.
#ifndef HOSTREC_CP437_H
#define HOSTREC_CP437_H

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode character that a CP437 byte stands for (box drawings,
// accented and Greek letters, signs; 0xFF is the no-break space).
char32_t cp437_char(unsigned char c);

// The UTF-8 bytes of the Unicode character c (one to four of them) put at
// out; their number. constexpr, for tables built before the run.
constexpr std::size_t utf8_put(char32_t c, char out[4])
{
	if (c < 0x80) {
		out[0] = static_cast<char>(c);
		return 1;
	}
	if (c < 0x800) {
		out[0] = static_cast<char>(0xC0 | (c >> 6));
		out[1] = static_cast<char>(0x80 | (c & 0x3F));
		return 2;
	}
	if (c < 0x10000) {
		out[0] = static_cast<char>(0xE0 | (c >> 12));
		out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
		out[2] = static_cast<char>(0x80 | (c & 0x3F));
		return 3;
	}
	out[0] = static_cast<char>(0xF0 | (c >> 18));
	out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
	out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
	out[3] = static_cast<char>(0x80 | (c & 0x3F));
	return 4;
}

// The same as a string.
std::string utf8_of(char32_t c);

// The CP437 byte of a Unicode character, or 0 when CP437 has none above
// ASCII (ASCII itself gives 0 too).
unsigned char cp437_byte(char32_t c);

// The UTF-8 form of the character that a CP437 byte stands for (ASCII as
// itself).
std::string_view cp437_utf8(unsigned char c);

// Appends s (UTF-8) as a JSON string, quotes included: control bytes as
// \u00NN, quotes and backslashes escaped, every other byte as it is, so
// that the string reads back unchanged.
void append_json_string(std::string &out, std::string_view s);

// The same for text taken as CP437: each byte above ASCII as the UTF-8 form
// of its character.
void append_json_cp437(std::string &out, std::string_view text);

// The most bytes either of them adds for a text of n bytes: the quotes, and
// six for each byte (\u00NN).
constexpr std::size_t json_room(std::size_t n)
{
	return 6 * n + 2;
}

// Writes at p what append_json_cp437 would append (at most
// json_room(text.size()) bytes); returns the end. For a line put together
// in one buffer.
char *put_json_cp437(char *p, std::string_view text);

// The length of the valid UTF-8 sequence at the start of s (its character
// in c), or 0 when none starts there: no overlong forms, no surrogates,
// nothing past U+10FFFF; 0 for an empty s. It looks at no more than the 4 bytes a sequence
// can take, so text read in pieces decodes as it would whole wherever 4
// bytes of it are at hand.
std::size_t utf8_decode(std::string_view s, char32_t &c);

// True when text begins with the UTF-8 byte-order mark.
bool utf8_bom(std::string_view text);

// True when the bytes of text up to its first Ctrl-Z are valid UTF-8 and
// hold at least one character outside ASCII: text that a modern editor
// wrote rather than a DOS one.
bool utf8_text(std::string_view text);

// text in CP437 as UTF-8: each byte as the character it stands for.
std::string utf8_from_cp437(std::string_view text);

// text, taken as UTF-8, in CP437: ASCII as itself, each character of
// CP437's upper half as its byte, every other character as "?", and each
// byte that is no part of a valid sequence as "?". A byte-order mark at
// its start is dropped.
std::string cp437_from_utf8(std::string_view text);

// The same for text read in parts, the byte-order mark left to the caller:
// converts the start of text that converts as it would with more text
// after it (all of it when last) and adds it to out; the number of bytes
// taken. What is left (at most 3 bytes) goes before the next part.
std::size_t cp437_from_utf8_part(std::string_view text, bool last, std::string &out);

// The same for UTF-16 text in parts, little-endian or big-endian, its
// byte-order mark left to the caller: every character as cp437_from_utf8
// takes it, a unit that is no part of a valid pair as "?", half a unit at
// the end (with last) as "?". What is left (at most 3 bytes) goes before
// the next part.
std::size_t cp437_from_utf16_part(std::string_view text, bool big_endian, bool last, std::string &out);

#endif
