#include "render.h"

#include "cp437.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace {

constexpr char hexdigit[] = "0123456789abcdef";

// Appends the n bytes at p as a text is written out for people: control
// bytes as \xNN, a quote as \", a backslash as itself, as a DOS path
// reads, every other byte as the UTF-8 form of its character. (Inside a
// JSON string: append_json_cp437.)
void append_people(std::string &out, const unsigned char *p, std::size_t n)
{
	for (std::size_t i = 0; i < n; i++) {
		unsigned char c = p[i];
		if (c < 0x20 || c == 0x7F) {
			out += "\\x";
			out += hexdigit[c >> 4];
			out += hexdigit[c & 15];
		} else if (c == '"')
			out += "\\\"";
		else
			out += cp437_utf8(c);
	}
}

// The buffer needs no check: a 64-bit integer takes at most 20 characters, and a float in its
// shortest form that reads back equal takes fewer than 24.
template <class T> void append_number(std::string &out, T v)
{
	char buf[24];
	out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void append_hex(std::string &out, const unsigned char *p, std::size_t n, bool spaced)
{
	for (std::size_t i = 0; i < n; i++) {
		if (spaced && i)
			out += ' ';
		out += hexdigit[p[i] >> 4];
		out += hexdigit[p[i] & 15];
	}
}

// A little-endian unsigned integer of 1, 2 or 4 bytes.
uint32_t unsigned_at(const unsigned char *p, std::size_t n)
{
	uint32_t v = 0;
	// Starts at the last, most significant byte: 34 12 gives 0x12, then 0x1234.
	for (std::size_t i = n; i-- > 0;)
		v = v << 8 | p[i];
	return v;
}

// Sign-extends n bytes, where n must be 1 to 4. For the single byte FE, flipping the sign bit
// gives 7E, and taking 80 away gives FFFFFFFE, which is -2.
int32_t signed_at(const unsigned char *p, std::size_t n)
{
	uint32_t v = unsigned_at(p, n);
	uint32_t sign = uint32_t(1) << (8 * n - 1);
	return static_cast<int32_t>((v ^ sign) - sign);
}

// The value of an IEEE single, or "nan", "inf", "-inf". A NaN or an
// infinity is told from its bits and never loaded as a float, so a
// signalling NaN is shown as the bytes say.
void append_real(std::string &out, const unsigned char *p, bool json)
{
	uint32_t bits = unsigned_at(p, 4);
	if ((bits & 0x7F800000u) == 0x7F800000u) {
		// JSON has no way to write a NaN or an infinity, so they become null.
		if (json)
			out += "null";
		else if (bits & 0x007FFFFFu)
			out += "nan";
		else
			out += bits >> 31 ? "-inf" : "inf";
		return;
	}
	append_number(out, std::bit_cast<float>(bits));
}

void append_two(std::string &out, unsigned v)
{
	out += static_cast<char>('0' + v / 10 % 10);
	out += static_cast<char>('0' + v % 10);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil(long long days, long long &y, unsigned &m, unsigned &d)
{
	// Moves day 0 to 1 March of year 0, so a leap day falls at the end of a counted year. The
	// division below truncates, so the shifted count must not be negative.
	days += 719468;
	long long era = days / 146097;
	auto doe = static_cast<unsigned>(days - era * 146097);
	unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	unsigned mp = (5 * doy + 2) / 153;
	d = doy - (153 * mp + 2) / 5 + 1;
	// Months are counted from March, so January and February belong to the next calendar year. Day
	// 0 gives yoe 369, mp 10 and d 1: month 1, year 369 + 1600 + 1 = 1970.
	m = mp < 10 ? mp + 3 : mp - 9;
	y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

// The year needs no padding: 32 bits of seconds run from 1970 to 2106.
void append_time(std::string &out, uint32_t t)
{
	long long y;
	unsigned m, d;
	civil(t / 86400, y, m, d);
	unsigned s = t % 86400;
	append_number(out, y);
	out += '-';
	append_two(out, m);
	out += '-';
	append_two(out, d);
	out += 'T';
	append_two(out, s / 3600);
	out += ':';
	append_two(out, s / 60 % 60);
	out += ':';
	append_two(out, s % 60);
	out += 'Z';
}

void append_text(std::string &out, const unsigned char *p, std::size_t n, bool json, bool all)
{
	const void *nul = std::memchr(p, 0, n);
	std::size_t len = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - p) : n;
	if (json) {
		append_json_cp437(out, {reinterpret_cast<const char *>(p), len});
		return;
	}
	out += '"';
	append_people(out, p, len);
	out += '"';
	if (!nul)
		out += " (no NUL)";
	else if (all && len + 1 < n) {
		out += " after NUL: ";
		append_hex(out, p + len + 1, n - len - 1, true);
	}
}

}   // namespace

std::string utc_time(uint32_t t)
{
	std::string s;
	append_time(s, t);
	return s;
}

// Numeric kinds need n from 1 to 4; time and real read four bytes whatever n says.
void render_value(std::string &out, const unsigned char *p, std::size_t n, field_kind k, render_style style, bool all)
{
	bool json = style == render_style::json;
	// This style comes before the kind: any value becomes a quoted run of hex digits in stored
	// order.
	if (style == render_style::hex) {
		out += '"';
		append_hex(out, p, n, false);
		out += '"';
		return;
	}
	switch (k) {
	case field_kind::text:
		append_text(out, p, n, json, all);
		break;
	case field_kind::s8:
	case field_kind::s16:
	case field_kind::s32:
		append_number(out, signed_at(p, n));
		break;
	case field_kind::u8:
	case field_kind::u16:
	case field_kind::u32:
		append_number(out, unsigned_at(p, n));
		break;
	case field_kind::bits:
		append_number(out, unsigned_at(p, n));
		if (!json) {
			out += " (0x";
			// Goes from the last byte down to keep leading zeros: 05 00 is shown as 5 (0x0005).
			for (std::size_t i = n; i-- > 0;)
				append_hex(out, p + i, 1, false);
			out += ')';
		}
		break;
	case field_kind::time:
		append_number(out, unsigned_at(p, 4));
		if (!json) {
			out += " (";
			append_time(out, unsigned_at(p, 4));
			out += ')';
		}
		break;
	case field_kind::real:
		append_real(out, p, json);
		if (!json) {
			out += " (";
			append_hex(out, p, 4, true);
			out += ')';
		}
		break;
	case field_kind::raw:
	case field_kind::array:
	case field_kind::record:
		if (json)
			out += '"';
		append_hex(out, p, n, !json);
		if (json)
			out += '"';
		break;
	}
}
