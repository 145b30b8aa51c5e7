#include "diz.h"

#include "archives.h"

#include <archive.h>
#include "fixture.h"
#include "hostproc.h"
#include "oldarchives.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using member = archive_member;

// A failed write is recorded without ending the test: the caller goes on with "", which itself
// gives an empty description.
std::string archive_of(const std::vector<member> &members, const archive_kind &kind = {})
{
	std::string bytes = make_archive(members, kind);
	EXPECT_NE(bytes, "") << "libarchive would not write " << kind.format;
	return bytes;
}

TEST(DizDescription, Rule)
{
	// The limit is tried on both sides: 29 + 1 + 28 characters make exactly 58 and join, 29 + 1 +
	// 29 make 59 and do not. The line that does not fit ends the description, so the short "x"
	// after it is left out too. In the art case "THE GAME" has 6 box characters among 13 that are
	// not blank and counts; "Ab" has 6 among 8, over half, and is dropped.
	struct {
		// A literal is split where a hex escape would swallow the next letter: in "\x1a" "After"
		// the A is a hex digit too.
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
		{"\x1b"
	         "x lone escape\r\n",
	         "x lone escape"},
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
		{"Before\r\n\x1a"
	         "After\r\n",
	         "Before"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(diz_description(c.member), c.desc) << c.member;
	// The length is given because a NUL would otherwise end the string at "abc".
	std::string nul("abc\0def\r\n", 9);
	EXPECT_EQ(diz_description(nul), "abcdef");
}

TEST(DizDescription, OnlyTheFirst64KiBCount)
{
	// 65532 blanks and one CR LF leave room for two bytes of "Word"; a second CR LF uses up those
	// two.
	std::string blanks(diz_member_max - 4, ' ');
	EXPECT_EQ(diz_description(blanks + "\r\nWord"), "Wo");
	EXPECT_EQ(diz_description(blanks + "\r\n\r\nWord"), "");
}

struct DizArchive : testing::Test {
	tmptree tree;

	std::string desc(const std::string &bytes, const std::string &name = "TEST.ZIP")
	{
		std::string path = tree / name;
		std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
		return archive_look(path).desc;
	}
};

const archive_kind stored{"zip", "zip:compression=store"};
const archive_kind deflated{"zip", "zip:compression=deflate"};

TEST_F(DizArchive, ZipMembersFoundByName)
{
	const std::string diz = "Best tool v1.0\r\nDoes things\r\n";
	// Only the first member of either name is tried: a FILE_ID.DIZ of pure art falls back to
	// DESC.SDI in either order, but not to a second FILE_ID.DIZ. "FILE_ID.DIZX" fails because
	// kind_of keeps 12 characters, one more than the name has.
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
		EXPECT_EQ(desc(archive_of(c.members, stored)), c.desc) << c.members[0].name;
		EXPECT_EQ(desc(archive_of(c.members, deflated)), c.desc) << c.members[0].name;
	}
}

TEST_F(DizArchive, ArchiveKinds)
{
	std::vector<member> members = {{"PROG.EXE", std::string(5000, 'p')}, {"./FILE_ID.DIZ", "Made by hand\r\n"}};
	const archive_kind kinds[] = {
		{"7zip"},
		{"pax"},
		{"ustar", nullptr, true},
		{"iso9660"},
	};
	for (const auto &k : kinds)
		EXPECT_EQ(desc(archive_of(members, k), "TEST.ARC"), "Made by hand") << k.format << k.gzip;
	EXPECT_EQ(desc(make_lha({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", "Stored LHA\n"}}), "TEST.LZH"), "Stored LHA");
	std::string bad = make_lha({{"FILE_ID.DIZ", "Stored LHA\n"}});
	// One flipped bit must give no description at all, not a slightly wrong one.
	bad[bad.size() - 3] ^= 1;
	EXPECT_EQ(desc(bad, "BAD.LZH"), "");
}

TEST_F(DizArchive, BigMembersAreReadOnlyInPart)
{
	std::string seventy(70 * 1024, 'x');
	// Lines of 79 characters cannot join "Start", so the result stays short although the member
	// passes 64 KiB.
	for (std::size_t i = 79; i < seventy.size(); i += 80)
		seventy[i] = '\n';
	seventy.replace(0, 6, "Start\n");
	EXPECT_EQ(desc(archive_of({{"FILE_ID.DIZ", seventy}}, deflated)), "Start");
	std::string late(diz_member_max, '\n');
	EXPECT_EQ(desc(archive_of({{"FILE_ID.DIZ", late + "Too late\r\n"}}, stored)), "");
	// A gigabyte of zeros behind the text: only the first 64 KiB are read.
	archive_kind bomb{"zip", "zip:compression=deflate,zip:compression-level=1"};
	bomb.zeros = 1LL << 30;
	std::string big = archive_of({{"DESC.SDI", "the sdi\r\n"}, {"FILE_ID.DIZ", "Huge one\r\n"}}, bomb);
	// Shows that the zeros were really compressed, so the small file does expand to a gigabyte.
	EXPECT_LT(big.size(), 8u << 20);
	EXPECT_EQ(desc(big), "Huge one");
}

TEST_F(DizArchive, NoDescriptionFromWhatCannotBeRead)
{
	std::vector<member> members = {{"FILE_ID.DIZ", "Secret tool\r\n"}, {"PROG.EXE", std::string(20000, 'p')}};
	archive_kind locked{"zip", "zip:encryption=zipcrypt"};
	locked.passphrase = "secret";
	EXPECT_EQ(desc(archive_of(members, locked)), "");

	// Cut short: its first member is whole, but there is no central directory.
	std::string zip = archive_of(members, stored);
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
	EXPECT_EQ(archive_look(tree / "MISSING.ZIP").desc, "");

	std::string tar = archive_of(members, {"ustar", nullptr, true});
	EXPECT_EQ(desc(tar.substr(0, 20), "CUT.TGZ"), "");
}

// What looks like an archive, by its name or its first bytes, and gives no
// description, says why; other files, and archives without a description
// member, say nothing.
TEST_F(DizArchive, WhyThereIsNone)
{
	std::vector<member> members = {{"FILE_ID.DIZ", "Secret tool\r\n"}, {"PROG.EXE", std::string(20000, 'p')}};
	std::string zip = archive_of(members, stored);
	// The member's method in its local and central headers.
	auto method = [&](char m) {
		std::string old = zip;
		for (auto [sig, at] : {std::pair{"PK\3\4", 8}, std::pair{"PK\1\2", 10}})
			old[old.find(sig) + at] = m;
		return old;
	};
	archive_kind locked{"zip", "zip:encryption=zipcrypt"};
	locked.passphrase = "secret";
	std::string arc = std::string("\x1a\x08READ.ME\0\0\0\0\0\0", 15) + std::string(20, 'x');
	std::string zoo = "ZOO 2.10 Archive.\x1a" + std::string(2, '\0') + "\xdc\xa7\xc4\xfd" + std::string(30, '\0');
	std::string crc = zip;
	crc[crc.find("Secret")] = 's';
	struct {
		std::string name, bytes, why;
		bool seven;
	} cases[] = {
		{"TEXT.ZIP", "FILE_ID.DIZ Just a text file\r\n", "not an archive", false},
		{"EMPTY.ARJ", "", "not an archive", false},
		{"TEXT.TXT", "FILE_ID.DIZ Just a text file\r\n", "", false},
		{"README", "", "", false},
		{"CUT.ZIP", zip.substr(0, zip.size() / 2), "damaged archive: ", false},
		{"CRC.DAT", crc, "damaged archive: ", false},
		{"LOCKED.ZIP", archive_of(members, locked), "FILE_ID.DIZ is encrypted", false},
		{"SHRUNK.ZIP", method('\1'), "FILE_ID.DIZ is compressed with PKZIP 1's shrink", true},
		{"REDUCED.ZIP", method('\3'), "FILE_ID.DIZ is compressed with reduce", true},
		{"IMPLODED.ZIP", method('\6'), "FILE_ID.DIZ is compressed with PKZIP 1's implode", true},
		{"DEFL64.ZIP", method('\x09'), "FILE_ID.DIZ is compressed with deflate64, which cannot be read", false},
		{"ODD.ZIP", method('\x61'), "FILE_ID.DIZ is compressed with method 97, which cannot be read", false},
		{"ART.ZIP", archive_of({{"FILE_ID.DIZ", "\xdb\xdb\xdb\r\n"}}, stored),
	         "FILE_ID.DIZ holds no line of text", false},
		{"SDI.ZIP", archive_of({{"DESC.SDI", "\r\n"}}, stored), "DESC.SDI holds no line of text", false},
		{"NONE.ZIP", archive_of({{"PROG.EXE", "MZ"}}, stored), "", false},
		{"NONE.TGZ", archive_of({{"PROG.EXE", "MZ"}}, {"ustar", nullptr, true}), "", false},
		{"OLD.ARJ", "\x60\xea" + std::string(40, '\0'), "an ARJ archive, which libarchive cannot read", true},
		{"OLD.ARC", arc, "an ARC archive, which neither libarchive nor 7-Zip reads", false},
		{"OLD.DAT", arc, "an ARC archive, which neither libarchive nor 7-Zip reads", false},
		{"OLD.ZOO", zoo, "a ZOO archive, which neither libarchive nor 7-Zip reads", false},
	};
	for (const auto &c : cases) {
		std::string path = tree / c.name;
		put_file(path, c.bytes);
		diz_found r = archive_look(path);
		EXPECT_EQ(r.desc, "") << c.name;
		if (c.why.ends_with(": "))
			EXPECT_EQ(r.why.substr(0, c.why.size()), c.why) << c.name << ": " << r.why;
		else
			EXPECT_EQ(r.why, c.why) << c.name;
		EXPECT_EQ(r.seven, c.seven) << c.name;
	}
	// A FILE_ID.DIZ that cannot be read leaves the DESC.SDI's words, and
	// 7-Zip may still read the better one.
	std::string both = archive_of({{"FILE_ID.DIZ", "The diz\r\n"}, {"DESC.SDI", "The sdi\r\n"}}, stored);
	both[both.find("PK\3\4") + 8] = '\6';
	both[both.find("PK\1\2") + 10] = '\6';
	put_file(tree / "BOTH.ZIP", both);
	diz_found r = archive_look(tree / "BOTH.ZIP");
	EXPECT_EQ(r.desc, "The sdi");
	EXPECT_TRUE(r.seven);

	// LZMA, which a libarchive built without liblzma (the Windows build's)
	// leaves to 7-Zip; a damaged stream elsewhere.
	put_file(tree / "LZMA.7Z", make_7z_dictionary(1 << 16));
	r = archive_look(tree / "LZMA.7Z");
	if (archive_liblzma_version()) {
		EXPECT_EQ(r.why.substr(0, 17), "damaged archive: ") << r.why;
		EXPECT_FALSE(r.seven);
	} else {
		EXPECT_EQ(r.why, "a 7-Zip archive compressed with LZMA, which this build of libarchive cannot read");
		EXPECT_TRUE(r.seven);
	}
}

// Reading one archive takes at most 256 MiB and 2 s of processor time, each
// archive counted on its own: past either it gives no description, and the
// next is read as ever.
TEST_F(DizArchive, NoArchiveTakesTheMachine)
{
	if (!proc_limits_hold())
		GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a limit of the address space";
	if (!helper_possible())
		GTEST_SKIP() << "this test program names no reader: archives are read in it";
	put_file(tree / "FINE.ZIP", archive_of({{"FILE_ID.DIZ", "Fine one\r\n"}}, deflated));
	put_file(tree / "DICT.7Z", make_7z_dictionary(0xF0000000u));
	put_file(tree / "ZEROS.TGZ", make_tgz_zeros_first(7LL << 30, "Late words\r\n"));
	struct {
		const char *name, *desc, *why;
	} cases[] = {
		{"DICT.7Z", "", diz_no_memory},
		{"FINE.ZIP", "Fine one", ""},
		{"ZEROS.TGZ", "", diz_no_time},
		{"FINE.ZIP", "Fine one", ""},
	};
	for (const auto &c : cases) {
		diz_found r = archive_read(tree / c.name, c.name);
		EXPECT_EQ(r.desc, c.desc) << c.name;
		EXPECT_EQ(r.why, c.why) << c.name;
	}
	// An archive that takes a good part of the time, read until the reads
	// together took well past it: the time is each archive's own.
	put_file(tree / "SOME.TGZ", make_tgz_zeros_first(128LL << 20, "In time\r\n"));
	auto start = std::chrono::steady_clock::now();
	ASSERT_EQ(archive_look(tree / "SOME.TGZ").desc, "In time");
	double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	if (once > 0.5)
		GTEST_SKIP() << "this machine takes " << once << " s to read SOME.TGZ, too near the limit";
	for (int i = 0; i < static_cast<int>(3 / once) + 1; i++)
		EXPECT_EQ(archive_read(tree / "SOME.TGZ", "SOME.TGZ").desc, "In time") << i;
}

// 7-Zip is handed the archive's name after "--": a name that begins with
// "-" is no option to it.
TEST_F(DizArchive, SevenZipTakesNoNameForAnOption)
{
	if (proc_find("7zz").empty() && proc_find("7z").empty())
		GTEST_SKIP() << "no 7-Zip here (7zz or 7z on PATH; Debian's package 7zip)";
	put_file(tree / "-SLT.ZIP", make_old_zip({{"FILE_ID.DIZ", "Dash first\r\n"}}, 6));
	std::filesystem::path was = std::filesystem::current_path();
	std::filesystem::current_path(tree.root);
	diz_found r = archive_read("-SLT.ZIP", "-SLT.ZIP");
	std::filesystem::current_path(was);
	EXPECT_EQ(r.desc, "Dash first");
	EXPECT_EQ(r.why, "");
}

// A ZIP's central directory read from its bytes: the description members
// it names, by the reader's rule, and nothing for what is no whole
// directory.
TEST_F(DizArchive, ZipDirectoryFromBytes)
{
	const std::string diz = "A tool\r\n";
	std::string plain = archive_of({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", diz}}, stored);
	std::size_t end = plain.rfind("PK\5\6");
	auto commented = [&](const std::string &comment) {
		std::string zip = plain;
		zip[end + 20] = static_cast<char>(comment.size() & 0xFF);
		zip[end + 21] = static_cast<char>(comment.size() >> 8);
		return zip + comment;
	};
	auto patched = [&](std::size_t at, const std::string &bytes) {
		std::string zip = plain;
		return zip.replace(at, bytes.size(), bytes);
	};
	std::size_t entry = plain.find("PK\1\2");
	std::string locked = plain;
	locked[plain.rfind("PK\1\2") + 8] |= 1;
	std::string diz_first = archive_of({{"FILE_ID.DIZ", diz}, {"PROG.EXE", "MZ"}}, stored);
	std::string two = archive_of({{"FILE_ID.DIZ", diz}, {"file_id.diz", diz}}, stored);
	two[two.find("PK\1\2") + 10] = '\6';
	struct {
		const char *name;
		std::string bytes;
		bool known;
		int diz_method, sdi_method;   // -1 for no such member
		bool encrypted = false;
	} cases[] = {
		{"stored", plain, true, 0, -1},
		{"deflated", archive_of({{"FILE_ID.DIZ", diz}}, deflated), true, 8, -1},
		{"shrunk", make_old_zip({{"FILE_ID.DIZ", diz}, {"DESC.SDI", diz}}, 1), true, 1, 1},
		{"imploded", make_old_zip({{"file_id.diz", diz}}, 6), true, 6, -1},
		{"only a DESC.SDI", make_old_zip({{"Desc.Sdi", diz}}, 6), true, -1, 6},
		{"in a folder", archive_of({{"SUB/", ""}, {"SUB/FILE_ID.DIZ", diz}}, stored), true, -1, -1},
		{"a folder of that name", archive_of({{"FILE_ID.DIZ/", ""}}, stored), true, -1, -1},
		{"the first of two", two, true, 6, -1},
		{"a name after ./", make_old_zip({{"./FILE_ID.DIZ", diz}}, 6), true, 6, -1},
		{"encrypted", locked, true, 0, -1, true},
		{"a comment at the end", commented("Call our board!\r\n"), true, 0, -1},
		{"the longest comment", commented(std::string(65535, 'c')), true, 0, -1},
		{"a stub before it", "MZ" + std::string(70000, '\x90') + plain, true, 0, -1},
		{"cut short", plain.substr(0, plain.size() / 2), false, -1, -1},
		{"only an end record", plain.substr(end), false, -1, -1},
		{"an entry's signature gone", patched(entry, "PK\1\1"), false, -1, -1},
		{"a damaged entry after it", diz_first.replace(diz_first.rfind("PK\1\2"), 4, "PK\1\1"), false, -1, -1},
		{"a name past the directory", patched(entry + 28, "\xff\xff"), false, -1, -1},
		{"more entries counted", patched(end + 8, "\3\0\3\0"), false, -1, -1},
		{"a second volume", patched(end + 4, "\1\0"), false, -1, -1},
		{"ZIP64", patched(end + 16, "\xff\xff\xff\xff"), false, -1, -1},
		{"no ZIP", "FILE_ID.DIZ PK\5\6", false, -1, -1},
		{"empty", "", false, -1, -1},
	};
	for (const auto &c : cases) {
		std::string path = tree / "DIR.ZIP";
		put_file(path, c.bytes);
		std::FILE *f = std::fopen(path.c_str(), "rb");
		ASSERT_TRUE(f);
		zip_directory dir = zip_directory_of(f);
		std::fclose(f);
		EXPECT_EQ(dir.known, c.known) << c.name;
		EXPECT_EQ(dir.diz.there ? dir.diz.method : -1, c.diz_method) << c.name;
		EXPECT_EQ(dir.sdi.there ? dir.sdi.method : -1, c.sdi_method) << c.name;
		EXPECT_EQ(dir.diz.encrypted, c.encrypted) << c.name;
	}
}

// PKZIP 1's methods are told by the directory alone: libarchive is not
// asked, so local headers it would stop at change nothing; its words are
// still read where the directory cannot be.
TEST_F(DizArchive, PkzipMethodsToldByTheDirectory)
{
	std::string zip = make_old_zip({{"FILE_ID.DIZ", "Old tool\r\n"}}, 6);
	std::string no_local = zip;
	no_local[no_local.find("PK\3\4") + 3] = '\3';
	// Counts that ask for a ZIP64 end record, which libarchive passes by.
	std::string zip64 = zip;
	zip64.replace(zip64.rfind("PK\5\6") + 8, 4, "\xff\xff\xff\xff");
	for (const std::string &bytes : {no_local, zip64}) {
		put_file(tree / "OLD.ZIP", bytes);
		diz_found r = archive_look(tree / "OLD.ZIP");
		EXPECT_EQ(r.why, "FILE_ID.DIZ is compressed with PKZIP 1's implode");
		EXPECT_TRUE(r.seven);
	}
}

TEST_F(DizArchive, SelfExtractingZip)
{
	// The file does not start as a ZIP, so all readers are offered it, and the offsets in the
	// central directory are 30002 bytes short of the real places.
	std::string stub = "MZ" + std::string(30000, '\x90');
	std::string zip = archive_of({{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", "Unpacks itself\r\n"}}, deflated);
	EXPECT_EQ(desc(stub + zip, "SETUP.EXE"), "Unpacks itself");
}

}   // namespace
