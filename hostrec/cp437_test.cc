/*
 * Checks the conversions between CP437, UTF-8 and JSON text. Most tests walk a table of inputs
 * with their expected bytes; where the whole upper half or each position in a text matters, a loop
 * makes the cases and often feeds one function's result to the next. No test leaves state behind
 * for another, so they pass in any order.
 */
#include "cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The encoder against characters of each length, the first and the last
// of each.
TEST(Cp437, Utf8OfEachLength)
{
	const struct {
		char32_t c;
		const char *bytes;
	} cases[] = {
		{U'\0', ""},
		{U'A', "A"},
		{0x7F, "\x7f"},
		{0x80, "\xc2\x80"},
		{U'Ç', "\xc3\x87"},
		{0x7FF, "\xdf\xbf"},
		{0x800, "\xe0\xa0\x80"},
		{U'█', "\xe2\x96\x88"},
		{0xFFFF, "\xef\xbf\xbf"},
		{0x10000, "\xf0\x90\x80\x80"},
		{0x10FFFF, "\xf4\x8f\xbf\xbf"},
	};
	// A char pointer read as a string ends at its first NUL, so the row for U+0000 cannot hold its
	// one-byte result; a string of one NUL is expected there instead.
	for (const auto &c : cases)
		EXPECT_EQ(utf8_of(c.c), c.c ? std::string(c.bytes) : std::string(1, '\0')) << std::hex << +c.c;
}

TEST(Cp437, Table)
{
	EXPECT_EQ(cp437_char('A'), U'A');
	EXPECT_EQ(cp437_char(0x80), U'Ç');
	EXPECT_EQ(cp437_char(0x9E), U'₧');
	EXPECT_EQ(cp437_char(0xB0), U'░');
	EXPECT_EQ(cp437_char(0xC9), U'╔');
	EXPECT_EQ(cp437_char(0xE1), U'ß');
	EXPECT_EQ(cp437_char(0xFE), U'■');
	EXPECT_EQ(cp437_char(0xFF), U'\u00a0');
	// The upper half both ways, each byte a character of its own.
	for (int b = 128; b < 256; b++) {
		char32_t c = cp437_char(static_cast<unsigned char>(b));
		EXPECT_GE(c, 0x80u) << b;
		// Getting b back for each byte also shows that no two bytes share a character: of two
		// alike, one would come back as the other.
		EXPECT_EQ(cp437_byte(c), b) << b;
		EXPECT_EQ(cp437_from_utf8(utf8_of(c)), std::string(1, static_cast<char>(b))) << b;
	}
	// A PC screen shows this face for byte 1, but bytes below 128 count as ASCII here, so the
	// character has no byte of its own.
	EXPECT_EQ(cp437_byte(U'☺'), 0);
	EXPECT_EQ(cp437_byte(U'A'), 0);
}

TEST(Cp437, FromUtf8)
{
	// Some literals are split because a hex escape takes in every hex digit after it: unsplit, the
	// B of BOM would become part of \xbf. In the row of broken sequences, the overlong form gives
	// two marks, the surrogate three, the value past U+10FFFF four and the lone 0xFF one.
	struct {
		std::string in, out;
	} cases[] = {
		{"", ""},
		{"Plain ASCII\r\n\x1a", "Plain ASCII\r\n\x1a"},
		{"Café ½ ╔═╗ ±", "Caf\x82 \xab \xc9\xcd\xbb \xf1"},
		{"☺ € 😀 ĉ", "? ? ? ?"},
		{"\xef\xbb\xbf"
	         "BOM",
	         "BOM"},
		{"a\xef\xbb\xbf"
	         "b",
	         "a?b"},
		// Each byte of a broken sequence is one "?".
		{"\xc3", "?"},
		{"\xe2\x82"
	         "A",
	         "??A"},
		{"\xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xff", "?? ??? ???? ?"},
		{"Caf\x82 \xb0\xb1", "Caf? ??"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(cp437_from_utf8(c.in), c.out) << c.in;
}

TEST(Cp437, WhatLooksLikeUtf8)
{
	// Ctrl-Z decides two rows: an accent after it does not count, and invalid bytes after it do no
	// harm. Before it, one stray byte such as 0x82 refuses the whole text, even beside a valid
	// accent, while a byte-order mark is itself the character outside ASCII.
	struct {
		std::string text;
		bool utf8;
	} cases[] = {
		{"", false},
		{"ASCII only\r\n", false},
		{"Café\r\n", true},
		{"\xef\xbb\xbf"
	         "ASCII",
	         true},
		{"Caf\x82 \xc9\xcd\xbb\r\n", false},
		{"Café \x82\r\n", false},
		{"ASCII\x1a"
	         "Café",
	         false},
		{"Café\x1a\xff\xfe", true},
		{"\xe2\x82", false},
		{"\xed\xa0\x80", false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(utf8_text(c.text), c.utf8) << c.text;
	EXPECT_TRUE(utf8_bom("\xef\xbb\xbf"));
	// Only the first three bytes matter, so an invalid byte after the mark changes nothing.
	EXPECT_TRUE(utf8_bom("\xef\xbb\xbf\x82"));
	EXPECT_FALSE(utf8_bom("\xef\xbb"));
	EXPECT_FALSE(utf8_bom(" \xef\xbb\xbf"));
}

// Every CP437 byte goes to UTF-8 and back as itself.
TEST(Cp437, ToUtf8AndBack)
{
	std::string all;
	for (int c = 1; c < 256; c++)
		all += static_cast<char>(c);
	std::string utf8 = utf8_from_cp437(all);
	// The text holds 0x1A, where utf8_text stops, ahead of the whole upper half. It is cut out
	// here so that those characters are looked at.
	EXPECT_TRUE(utf8_text(utf8.substr(0, utf8.find('\x1a')) + utf8.substr(utf8.find('\x1a') + 1)));
	EXPECT_EQ(cp437_from_utf8(utf8), all);
	EXPECT_EQ(utf8_from_cp437("TELEN\x8eT.ZIP"), "TELEN\xc3\x84T.ZIP");
	EXPECT_EQ(utf8_from_cp437("\xc9\xcd\xbb"), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");
}

TEST(Cp437, JsonStringsAndUtf8)
{
	struct {
		std::string in;
		const char *out;
	} cases[] = {
		{"", "\"\""},
		{"plain text", "\"plain text\""},
		{"a\"b\\c", "\"a\\\"b\\\\c\""},
		{std::string("\n\t\x1f\x7f\0", 5), "\"\\u000a\\u0009\\u001f\\u007f\\u0000\""},
		{"DATA/Ümlaut ░.DIR", "\"DATA/Ümlaut ░.DIR\""},
	};
	for (const auto &c : cases) {
		std::string out;
		append_json_string(out, c.in);
		EXPECT_EQ(out, c.out);
	}
	// The same text as CP437: its upper half as UTF-8, the rest escaped alike.
	std::string out;
	// This function appends, so out must be empty at this point; the table's own strings are local
	// to the loop above.
	append_json_cp437(out, std::string("\"\x80\xB0\\\x1b", 5));
	EXPECT_EQ(out, "\"\\\"Ç░\\\\\\u001b\"");
	// Longer texts, read eight bytes at a time: each special byte found
	// wherever it lies.
	for (std::size_t at = 0; at < 20; at++) {
		for (char special : {'\x01', '"', '\\', '\x7f', '\x82'}) {
			// Twenty bytes make two full groups of eight and a tail of four, so the special byte
			// visits each place in both.
			std::string text(20, 'a');
			text[at] = special;
			std::string got, expect = "\"" + std::string(at, 'a');
			append_json_cp437(got, text);
			std::string one;
			append_json_cp437(one, std::string(1, special));
			// The special byte converted alone gives its expected form once the quotes are off:
			// 0x01 gives eight bytes, of which the middle six are kept.
			expect += one.substr(1, one.size() - 2) + std::string(19 - at, 'a') + "\"";
			EXPECT_EQ(got, expect) << at << " " << int(special);
			got.clear();
			// The accent takes two bytes, so with at = 7 it lies across the border of the first
			// two groups of eight.
			append_json_string(got, std::string(at, 'a') + "é" + std::string(20, 'b'));
			EXPECT_EQ(got, "\"" + std::string(at, 'a') + "é" + std::string(20, 'b') + "\"");
		}
	}
	EXPECT_EQ(utf8_from_cp437("Caf\x82 \xDB"), "Café █");
	EXPECT_EQ(cp437_utf8('A'), "A");
	EXPECT_EQ(cp437_utf8(0x80), "Ç");
	EXPECT_EQ(cp437_utf8(0x9E), "₧");
	EXPECT_EQ(cp437_utf8(0xB0), "░");
	EXPECT_EQ(cp437_utf8(0xDB), "█");
	EXPECT_EQ(cp437_utf8(0xE1), "ß");
	EXPECT_EQ(cp437_utf8(0xFE), "■");
	EXPECT_EQ(cp437_utf8(0xFF), "\u00a0");
	// The upper half: 128 different characters, none of them ASCII.
	std::set<std::string_view> upper;
	for (int c = 128; c < 256; c++) {
		std::string_view u = cp437_utf8(static_cast<unsigned char>(c));
		EXPECT_GE(u.size(), 2u) << c;
		upper.insert(u);
	}
	EXPECT_EQ(upper.size(), 128u);
}

}   // namespace
