#include "cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Unicode for CP437 bytes 128 to 255.
constexpr char16_t cp437_high[128] = {
	0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
	0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
	0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
	0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
	0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
	0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
	0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
	0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
	0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
	0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A character in UTF-8.
struct utf8_char {
	char b[4];
	unsigned char n;
};

constexpr utf8_char encode(char32_t c)
{
	utf8_char u{};
	u.n = static_cast<unsigned char>(utf8_put(c, u.b));
	return u;
}

// Each byte's UTF-8 form, and its form inside a JSON string: control bytes
// as \u00NN, a quote and a backslash after a backslash.
struct utf8_table {
	utf8_char plain[256];
	char json[256][6];
	unsigned char json_n[256];
};

constexpr utf8_table make_utf8()
{
	utf8_table t{};
	constexpr char hex[] = "0123456789abcdef";
	for (int c = 0; c < 256; c++) {
		t.plain[c] = encode(c < 128 ? char32_t(c) : char32_t(cp437_high[c - 128]));
		unsigned char n = 0;
		if (c < 0x20 || c == 0x7F) {
			for (char ch : {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]})
				t.json[c][n++] = ch;
		} else if (c == '"' || c == '\\') {
			t.json[c][n++] = '\\';
			t.json[c][n++] = static_cast<char>(c);
		} else {
			for (; n < t.plain[c].n; n++)
				t.json[c][n] = t.plain[c].b[n];
		}
		t.json_n[c] = n;
	}
	return t;
}

// Constant: ready before any dynamic initialisation that reads it.
constexpr utf8_table utf8 = make_utf8();

using byte_of = std::pair<char16_t, unsigned char>;

// The upper half by character, for the way back.
constexpr std::array<byte_of, 128> make_reverse()
{
	std::array<byte_of, 128> r{};
	for (int i = 0; i < 128; i++)
		r[i] = {cp437_high[i], static_cast<unsigned char>(128 + i)};
	// Pairs compare by character first, the order that the binary search in cp437_byte relies on.
	std::sort(r.begin(), r.end());
	return r;
}

constexpr std::array<byte_of, 128> reverse = make_reverse();

constexpr std::string_view bom = "\xEF\xBB\xBF";

}   // namespace

std::size_t utf8_decode(std::string_view s, char32_t &c)
{
	if (s.empty())
		return 0;
	auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
	unsigned char lead = b(0);
	if (lead < 0x80) {
		c = lead;
		return 1;
	}
	std::size_t n;
	unsigned char lo = 0x80, hi = 0xBF;
	if (lead >= 0xC2 && lead <= 0xDF) {
		n = 2;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		n = 3;
		lo = lead == 0xE0 ? 0xA0 : 0x80;
		hi = lead == 0xED ? 0x9F : 0xBF;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		n = 4;
		lo = lead == 0xF0 ? 0x90 : 0x80;
		hi = lead == 0xF4 ? 0x8F : 0xBF;
	} else {
		return 0;
	}
	if (s.size() < n || b(1) < lo || b(1) > hi)
		return 0;
	c = lead & (0x7F >> n);
	for (std::size_t i = 1; i < n; i++) {
		if (i > 1 && (b(i) < 0x80 || b(i) > 0xBF))
			return 0;
		c = (c << 6) | (b(i) & 0x3F);
	}
	return n;
}

char32_t cp437_char(unsigned char c)
{
	return c < 128 ? char32_t(c) : char32_t(cp437_high[c - 128]);
}

unsigned char cp437_byte(char32_t c)
{
	// Without the upper bound the cast below would cut 0x100C7 to 0x00C7 and wrongly find byte
	// 128.
	if (c < 0x80 || c > 0xFFFF)
		return 0;
	// Byte 0 sorts before every stored byte, so the search lands on the character's own pair.
	auto it = std::lower_bound(reverse.begin(), reverse.end(), byte_of{static_cast<char16_t>(c), 0});
	return it != reverse.end() && it->first == c ? it->second : 0;
}

std::string_view cp437_utf8(unsigned char c)
{
	return {utf8.plain[c].b, utf8.plain[c].n};
}

std::string utf8_from_cp437(std::string_view text)
{
	std::string out;
	out.reserve(text.size() + text.size() / 8);
	for (char c : text) {
		const utf8_char &u = utf8.plain[static_cast<unsigned char>(c)];
		out.append(u.b, u.n);
	}
	return out;
}

// Eight bytes at a time (word holds them): true when one of them may
// differ from its JSON form (a control byte, a quote, a backslash) or lies
// above ASCII (when high). Bit tricks on the whole word: a byte below n, or
// equal to 0, sets its top bit in the result, and no byte flags another.
static bool json_special8(uint64_t word, bool high)
{
	constexpr uint64_t ones = ~uint64_t{0} / 255, tops = ones * 0x80;
	auto below = [&](uint64_t x, unsigned n) { return (x - ones * n) & ~x & tops; };
	auto equal = [&](uint64_t x, unsigned c) { return below(x ^ (ones * c), 1); };
	uint64_t hit = below(word, 0x20) | equal(word, 0x7F) | equal(word, '"') | equal(word, '\\');
	return (hit | (high ? word & tops : 0)) != 0;
}

// Writes text at p through the JSON forms of its bytes, in quotes; returns
// the end. Eight bytes at a time are copied as they are when none of them
// differs from its JSON form; only a word with such a byte goes byte by
// byte. With cp437, each byte above ASCII is a CP437 character, else a part
// of UTF-8 that stands for itself.
static char *put_json(char *p, std::string_view text, bool cp437)
{
	*p++ = '"';
	std::size_t i = 0;
	while (i < text.size()) {
		if (text.size() - i >= 8) {
			uint64_t word;
			std::memcpy(&word, text.data() + i, 8);
			if (!json_special8(word, cp437)) {
				std::memcpy(p, &word, 8);
				p += 8;
				i += 8;
				continue;
			}
		}
		auto b = static_cast<unsigned char>(text[i++]);
		if (b >= 0x80 && !cp437) {
			*p++ = static_cast<char>(b);
		} else {
			// There is room for six bytes: the form is copied whole, its
			// length counted.
			std::memcpy(p, utf8.json[b], sizeof utf8.json[b]);
			p += utf8.json_n[b];
		}
	}
	*p++ = '"';
	return p;
}

// Appends what put_json writes: through a buffer on the stack for a short
// text (one append), in place for a long one.
static void append_json(std::string &out, std::string_view text, bool cp437)
{
	char buf[json_room(256)];
	if (json_room(text.size()) <= sizeof buf) {
		out.append(buf, static_cast<std::size_t>(put_json(buf, text, cp437) - buf));
		return;
	}
	std::size_t at = out.size();
	out.resize(at + json_room(text.size()));
	out.resize(static_cast<std::size_t>(put_json(out.data() + at, text, cp437) - out.data()));
}

void append_json_string(std::string &out, std::string_view s)
{
	append_json(out, s, false);
}

void append_json_cp437(std::string &out, std::string_view text)
{
	append_json(out, text, true);
}

char *put_json_cp437(char *p, std::string_view text)
{
	return put_json(p, text, true);
}

std::string utf8_of(char32_t c)
{
	char b[4];
	return std::string(b, utf8_put(c, b));
}

bool utf8_bom(std::string_view text)
{
	return text.substr(0, bom.size()) == bom;
}

bool utf8_text(std::string_view text)
{
	text = text.substr(0, text.find('\x1A'));
	bool wide = false;
	for (std::size_t i = 0; i < text.size();) {
		char32_t c;
		std::size_t n = utf8_decode(text.substr(i), c);
		if (n == 0)
			return false;
		wide = wide || n > 1;
		i += n;
	}
	return wide;
}

// The CP437 byte of a character: ASCII as itself, CP437's upper half as
// its byte, every other character as "?".
static void put_cp437(char32_t c, std::string &out)
{
	if (c < 0x80) {
		out += static_cast<char>(c);
		return;
	}
	unsigned char b = cp437_byte(c);
	out += b ? static_cast<char>(b) : '?';
}

std::size_t cp437_from_utf8_part(std::string_view text, bool last, std::string &out)
{
	std::size_t i = 0;
	while (i < text.size() && (last || text.size() - i >= 4)) {
		char32_t c;
		std::size_t n = utf8_decode(text.substr(i), c);
		if (n == 0) {
			out += '?';
			i++;
			continue;
		}
		put_cp437(c, out);
		i += n;
	}
	return i;
}

std::size_t cp437_from_utf16_part(std::string_view text, bool big_endian, bool last, std::string &out)
{
	auto unit = [&](std::size_t at) {
		auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[k])); };
		return big_endian ? b(at) << 8 | b(at + 1) : b(at + 1) << 8 | b(at);
	};
	std::size_t i = 0;
	while (i + 2 <= text.size()) {
		char32_t u = unit(i);
		if (u >= 0xD800 && u <= 0xDBFF) {
			// A pair stands for a character beyond CP437's reach whatever it is.
			if (i + 4 > text.size() && !last)
				break;
			bool pair = i + 4 <= text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF;
			out += '?';
			i += pair ? 4 : 2;
			continue;
		}
		put_cp437(u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u, out);
		i += 2;
	}
	if (last && i < text.size()) {
		out += '?';   // half a unit at the end
		i = text.size();
	}
	return i;
}

std::string cp437_from_utf8(std::string_view text)
{
	if (utf8_bom(text))
		text.remove_prefix(bom.size());
	std::string out;
	out.reserve(text.size());
	cp437_from_utf8_part(text, true, out);
	return out;
}
