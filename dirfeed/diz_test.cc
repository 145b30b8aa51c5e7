#include "diz.h"

#include "testkit.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(DizDescription, Rule)
{
	struct {
		std::string member;
		std::string desc;
	} cases[] = {
		{"", ""},
		{"Plain words\r\n", "Plain words"},
		// Lines join with one blank up to the one that would pass 58.
		{"First line\r\nsecond line\nthird\rfourth", "First line second line third fourth"},
		{"Twenty-nine characters, long.\r\nTwenty-eight characters long\r\nmore",
		 "Twenty-nine characters, long. Twenty-eight characters long"},
		{"Twenty-nine characters, long.\r\nTwenty-nine characters, long!\r\nx",
		 "Twenty-nine characters, long."},
		// A first line too long keeps its leading words; a first word too
		// long is cut.
		{"The quick brown fox jumps over the lazy dog and runs far away into the woods\r\nnext",
		 "The quick brown fox jumps over the lazy dog and runs far"},
		{std::string(70, 'x') + "\r\n", std::string(58, 'x')},
		{std::string(58, 'y') + " z\r\n", std::string(58, 'y')},
		// ANSI colours and other control bytes go; tab is a blank.
		{"\x1b[1;33;40mColour\x1b[0m ful\x07!\r\n", "Colour ful!"},
		{"a\tb\x1b[2J\x1b[=7h c\x7f\r\n", "a b c"},
		{"\x1b" "x lone escape\r\n", "x lone escape"},
		{"\x1b[31\ncut escape\r\n", "[31 cut escape"},
		// Art, frames and rules are not text.
		{"\xdb\xdb\xdb\xdb\xdb\xdb\r\n"
		 "\xb0\xb1\xb2 THE GAME \xb2\xb1\xb0\r\n"
		 "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
		 "\xba Ab \xdb\xdb\xdb\xdb\xba\r\n"
		 "\xba Version 1.0 \xba\r\n"
		 "-=*  A shooter  *=-\r\n"
		 "|| ~~ \xfe Registered \xf0 ~~ ||\r\n",
		 "THE GAME Version 1.0 A shooter Registered"},
		{"==============\r\n****\r\n\xfe\xfe\xfe\r\n", ""},
		{"\x80\x81\x82 \xe0\xe1\r\n", "\x80\x81\x82 \xe0\xe1"},
		// Inner blank runs become one blank, box characters blanks.
		{"Spread    \xb3   out\r\n", "Spread out"},
		// A Ctrl-Z ends the member.
		{"Before\r\n\x1a" "After\r\n", "Before"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(diz_description(c.member), c.desc) << c.member;
	std::string nul("abc\0def\r\n", 9);
	EXPECT_EQ(diz_description(nul), "abcdef");
}

TEST(DizDescription, OnlyTheFirst64KiBCount)
{
	std::string blanks(diz_member_max - 4, ' ');
	EXPECT_EQ(diz_description(blanks + "\r\nWord"), "Wo");
	EXPECT_EQ(diz_description(blanks + "\r\n\r\nWord"), "");
}

// ---- Archives the tests make -----------------------------------------------

struct member {
	std::string name;
	std::string data;
};

la_ssize_t append_out(archive *, void *out, const void *buf, std::size_t n)
{
	static_cast<std::string *>(out)->append(static_cast<const char *>(buf), n);
	return static_cast<la_ssize_t>(n);
}

// The bytes of an archive of format (a libarchive writer's name) holding
// the members, each written in pieces of at most 1 MiB; big members are
// given as a text and a number of zeros after it.
struct archive_spec {
	const char *format = "zip";
	const char *options = nullptr;
	bool gzip = false;
	const char *passphrase = nullptr;
	long long zeros = 0;  // after the last member's data
};

std::string make_archive(const std::vector<member> &members, const archive_spec &spec = {})
{
	std::string out;
	archive *a = archive_write_new();
	EXPECT_EQ(archive_write_set_format_by_name(a, spec.format), ARCHIVE_OK) << spec.format;
	if (spec.gzip) {
		EXPECT_EQ(archive_write_add_filter_gzip(a), ARCHIVE_OK);
	}
	if (spec.options) {
		EXPECT_EQ(archive_write_set_options(a, spec.options), ARCHIVE_OK) << archive_error_string(a);
	}
	if (spec.passphrase) {
		EXPECT_EQ(archive_write_set_passphrase(a, spec.passphrase), ARCHIVE_OK);
	}
	archive_write_set_bytes_in_last_block(a, 1);
	EXPECT_EQ(archive_write_open2(a, &out, nullptr, append_out, nullptr, nullptr), ARCHIVE_OK);
	for (std::size_t i = 0; i < members.size(); i++) {
		const member &m = members[i];
		long long zeros = i + 1 == members.size() ? spec.zeros : 0;
		archive_entry *e = archive_entry_new();
		archive_entry_set_pathname(e, m.name.c_str());
		bool folder = !m.name.empty() && m.name.back() == '/';
		archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
		archive_entry_set_perm(e, 0644);
		archive_entry_set_mtime(e, 746000000, 0);
		archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()) + zeros);
		EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
		if (!m.data.empty()) {
			EXPECT_EQ(archive_write_data(a, m.data.data(), m.data.size()), static_cast<la_ssize_t>(m.data.size()));
		}
		std::string chunk(1 << 20, '\0');
		for (long long left = zeros; left > 0; left -= static_cast<long long>(chunk.size())) {
			std::size_t n = left < static_cast<long long>(chunk.size()) ? static_cast<std::size_t>(left) : chunk.size();
			EXPECT_EQ(archive_write_data(a, chunk.data(), n), static_cast<la_ssize_t>(n));
		}
		archive_entry_free(e);
	}
	EXPECT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
	archive_write_free(a);
	return out;
}

std::uint16_t crc16(const std::string &data)
{
	std::uint16_t crc = 0;
	for (unsigned char c : data) {
		crc ^= c;
		for (int k = 0; k < 8; k++)
			crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
	}
	return crc;
}

// An LHA archive of stored (-lh0-) members with level 0 headers.
std::string make_lha(const std::vector<member> &members)
{
	std::string out;
	auto put32 = [](std::string &s, std::uint32_t v) {
		for (int k = 0; k < 4; k++)
			s += static_cast<char>(v >> (8 * k));
	};
	for (const member &m : members) {
		std::string h = "-lh0-";
		put32(h, static_cast<std::uint32_t>(m.data.size()));
		put32(h, static_cast<std::uint32_t>(m.data.size()));
		put32(h, 0x1B2A6000);  // a DOS date and time in 1993
		h += '\x20';           // archive attribute
		h += '\0';             // header level
		h += static_cast<char>(m.name.size());
		h += m.name;
		std::uint16_t crc = crc16(m.data);
		h += static_cast<char>(crc & 0xFF);
		h += static_cast<char>(crc >> 8);
		unsigned sum = 0;
		for (unsigned char c : h)
			sum += c;
		out += static_cast<char>(h.size());
		out += static_cast<char>(sum & 0xFF);
		out += h;
		out += m.data;
	}
	out += '\0';
	return out;
}

struct DizArchive : testing::Test {
	tmptree tree;

	std::string desc(const std::string &bytes, const std::string &name = "TEST.ZIP")
	{
		std::string path = tree / name;
		std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
		return archive_description(path);
	}
};

const archive_spec stored{"zip", "zip:compression=store"};
const archive_spec deflated{"zip", "zip:compression=deflate"};

TEST_F(DizArchive, ZipMembersFoundByName)
{
	const std::string diz = "Best tool v1.0\r\nDoes things\r\n";
	struct {
		std::vector<member> members;
		std::string desc;
	} cases[] = {
		{{{"README.TXT", "read me\r\n"}, {"FILE_ID.DIZ", diz}}, "Best tool v1.0 Does things"},
		{{{"file_id.diz", "lower case\n"}}, "lower case"},
		{{{"./File_Id.Diz", "dot slash\n"}}, "dot slash"},
		{{{"SUB/", ""}, {"SUB/FILE_ID.DIZ", "in a folder\r\n"}}, ""},
		{{{"SUB/FILE_ID.DIZ", "in a folder\r\n"}, {"DESC.SDI", "the sdi\r\n"}}, "the sdi"},
		{{{"desc.sdi", "the sdi\r\n"}, {"FILE_ID.DIZ", "the diz\r\n"}}, "the diz"},
		{{{"FILE_ID.DIZ", "\xdb\xdb\xdb\r\n"}, {"DESC.SDI", "the sdi\r\n"}}, "the sdi"},
		{{{"DESC.SDI", "the sdi\r\n"}, {"FILE_ID.DIZ", "\xdb\xdb\xdb\r\n"}}, "the sdi"},
		{{{"FILE_ID.DIZ", "first\r\n"}, {"file_id.diz", "second\r\n"}}, "first"},
		{{{"FILE_ID.DIZ", "\xdb\xdb\xdb\r\n"}, {"file_id.diz", "second\r\n"}}, ""},
		{{{"FILE_ID.DIZX", "longer name\r\n"}, {"XFILE_ID.DIZ", "other\r\n"}}, ""},
		{{{"FILE_ID.DIZ/", ""}, {"FILE_ID.DIZ/A", "a folder\r\n"}}, ""},
		{{{"PROGRAM.EXE", "MZ"}}, ""},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(desc(make_archive(c.members, stored)), c.desc) << c.members[0].name;
		EXPECT_EQ(desc(make_archive(c.members, deflated)), c.desc) << c.members[0].name;
	}
}

TEST_F(DizArchive, ArchiveKinds)
{
	std::vector<member> members = {{"PROG.EXE", std::string(5000, 'p')}, {"./FILE_ID.DIZ", "Made by hand\r\n"}};
	const archive_spec kinds[] = {
		{"7zip"},
		{"pax"},
		{"ustar", nullptr, true},
		{"iso9660"},
	};
	for (const auto &k : kinds)
		EXPECT_EQ(desc(make_archive(members, k), "TEST.ARC"), "Made by hand") << k.format << k.gzip;
	EXPECT_EQ(desc(make_lha({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", "Stored LHA\n"}}), "TEST.LZH"), "Stored LHA");
	std::string bad = make_lha({{"FILE_ID.DIZ", "Stored LHA\n"}});
	bad[bad.size() - 3] ^= 1;
	EXPECT_EQ(desc(bad, "BAD.LZH"), "");
}

TEST_F(DizArchive, BigMembersAreReadOnlyInPart)
{
	std::string seventy(70 * 1024, 'x');
	for (std::size_t i = 79; i < seventy.size(); i += 80)
		seventy[i] = '\n';
	seventy.replace(0, 6, "Start\n");
	EXPECT_EQ(desc(make_archive({{"FILE_ID.DIZ", seventy}}, deflated)), "Start");
	std::string late(diz_member_max, '\n');
	EXPECT_EQ(desc(make_archive({{"FILE_ID.DIZ", late + "Too late\r\n"}}, stored)), "");
	// A gigabyte of zeros behind the text: only the first 64 KiB are read.
	archive_spec bomb{"zip", "zip:compression=deflate,zip:compression-level=1"};
	bomb.zeros = 1LL << 30;
	std::string big = make_archive({{"DESC.SDI", "the sdi\r\n"}, {"FILE_ID.DIZ", "Huge one\r\n"}}, bomb);
	EXPECT_LT(big.size(), 8u << 20);
	EXPECT_EQ(desc(big), "Huge one");
}

TEST_F(DizArchive, NoDescriptionFromWhatCannotBeRead)
{
	std::vector<member> members = {{"FILE_ID.DIZ", "Secret tool\r\n"}, {"PROG.EXE", std::string(20000, 'p')}};
	archive_spec locked{"zip", "zip:encryption=zipcrypt"};
	locked.passphrase = "secret";
	EXPECT_EQ(desc(make_archive(members, locked)), "");

	// Cut short: its first member is whole, but there is no central directory.
	std::string zip = make_archive(members, stored);
	EXPECT_EQ(desc(zip), "Secret tool");
	EXPECT_EQ(desc(zip.substr(0, zip.size() / 2)), "");
	std::string crc = zip;
	crc[crc.find("Secret")] = 's';
	EXPECT_EQ(desc(crc), "");
	// Shrunk and imploded, PKZIP 1's methods, which are not decoded: the
	// method in the member's local and central headers.
	for (char method : {'\1', '\6'}) {
		std::string old = zip;
		for (auto [sig, at] : {std::pair{"PK\3\4", 8}, std::pair{"PK\1\2", 10}})
			old[old.find(sig) + at] = method;
		EXPECT_EQ(desc(old), "") << int(method);
	}

	EXPECT_EQ(desc("FILE_ID.DIZ Just a text file\r\n"), "");
	EXPECT_EQ(desc(""), "");
	EXPECT_EQ(archive_description(tree / "MISSING.ZIP"), "");

	std::string tar = make_archive(members, {"ustar", nullptr, true});
	EXPECT_EQ(desc(tar.substr(0, 20), "CUT.TGZ"), "");
}

TEST_F(DizArchive, SelfExtractingZip)
{
	std::string stub = "MZ" + std::string(30000, '\x90');
	std::string zip = make_archive({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", "Unpacks itself\r\n"}}, deflated);
	EXPECT_EQ(desc(stub + zip, "SETUP.EXE"), "Unpacks itself");
}

} // namespace
