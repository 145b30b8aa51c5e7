#include "dirfeed.h"

#include "fixture.h"
#include "testkit.h"
#include "textfield.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

// "·" in the tables below stands for a blank.
static std::string dots(std::string s)
{
	for (std::size_t at; (at = s.find("·")) != std::string::npos;)
		s.replace(at, std::strlen("·"), " ");
	return s;
}

static std::string aligned(const std::string &name)
{
	std::vector<char> buf(name.size() + 13, 0);
	std::memcpy(buf.data(), name.data(), name.size());
	align(buf.data());
	return buf.data();
}

TEST(DirfeedAlign, Table)
{
	struct {
		const char *in, *out;
	} cases[] = {
		{"foo.zip", "FOO·····.ZIP"},    {"PKZ204G.EXE", "PKZ204G·.EXE"},
		{"README", "README··.···"},     {"foo.", "FOO·····.···"},
		{"longfilename.text", "LONGFILE.TEX"}, {"a.b.c", "A·······.B.C"},
		{"*.*", "????????.???"},         {"*", "????????.···"},
		{"a*.z*", "A???????.Z??"},       {"x*y.txt", "X???????.TXT"},
		{"file.*", "FILE····.???"},      {"x.**a", "X·······.???"},
		{"f?o.zi?", "F?O·····.ZI?"},     {"a b.c", "A·······.C··"},
		{"ab cd*.e", "AB···???.E··"},    {"FOO·····.ZIP", "FOO·····.ZIP"},
		{"", "········.···"},            {".profile", "········.···"},
		{"c:foo.zip", "········.···"},   {"dir\\f.zip", "········.···"},
		{"<x>.y", "········.···"},       {"r|s.t", "········.···"},
		{"a/b", "········.···"},         {"\xe4\xf6.\x81", "\xe4\xf6······.\x81··"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(aligned(dots(c.in)), dots(c.out)) << c.in;
	EXPECT_EQ(upcase('a'), 'A');
	EXPECT_EQ(upcase('z'), 'Z');
	EXPECT_EQ(upcase('{'), '{');
	EXPECT_EQ(upcase('\xe4'), '\xe4');
}

// Names as they come from lists: no blanks. Aligning the aligned form again
// changes nothing.
TEST(DirfeedAlign, AlignedNameWithoutBlanksIsAFixedPoint)
{
	std::mt19937 rng(7);
	const std::string alphabet = "abcXYZ09.*?-_~!\xe9";
	for (int i = 0; i < 5000; i++) {
		std::string name;
		for (std::size_t n = rng() % 16; n > 0; n--)
			name += alphabet[rng() % alphabet.size()];
		std::string once = aligned(name);
		ASSERT_EQ(once.size(), 12u) << name;
		EXPECT_EQ(aligned(once), once) << name;
	}
}

TEST(DirfeedCompare, WildcardsOnEitherSideAndSymmetry)
{
	struct {
		const char *a, *b;
		int match;
	} cases[] = {
		{"F?O·····.ZIP", "FXO·····.ZIP", 1}, {"????????.ZIP", "FOO·····.ZIP", 1},
		{"FOO·····.ZIP", "FOO·····.ARC", 0}, {"????????.???", "········.···", 1},
		{"FOO·····.ZIP", "FOO·····.ZIPX", 1},  // only 12 characters count
		{"FOO·····.ZI?", "FOO·····.ARC", 0},
	};
	for (const auto &c : cases) {
		std::string a = dots(c.a), b = dots(c.b);
		EXPECT_EQ(compare(a.c_str(), b.c_str()), c.match) << c.a << " " << c.b;
		EXPECT_EQ(compare(b.c_str(), a.c_str()), c.match) << c.b << " " << c.a;
	}
	std::mt19937 rng(11);
	const char pool[] = "AB?. ";
	for (int i = 0; i < 5000; i++) {
		char a[13] = {}, b[13] = {};
		for (int k = 0; k < 12; k++) {
			a[k] = pool[rng() % 5];
			b[k] = pool[rng() % 5];
		}
		ASSERT_EQ(compare(a, b), compare(b, a)) << a << "|" << b;
	}
}

TEST(DirfeedPieces, DateAndPlainName)
{
	struct {
		int year, mon, mday;
		const char *date;
	} dates[] = {{126, 11, 21, "12/21/26"}, {99, 0, 5, "01/05/99"}, {100, 1, 29, "02/29/00"}};
	for (const auto &d : dates) {
		std::tm t{};
		t.tm_year = d.year;
		t.tm_mon = d.mon;
		t.tm_mday = d.mday;
		char date[9];
		format_date(t, date);
		EXPECT_STREQ(date, d.date);
	}
	EXPECT_EQ(plain_name(dots("FOO·····.ZIP").c_str()), "FOO.ZIP");
	EXPECT_EQ(plain_name(dots("README··.···").c_str()), "README");
	EXPECT_EQ(plain_name(dots("A·······.B.C").c_str()), "A.B.C");
	EXPECT_EQ(plain_name(dots("········.···").c_str()), "");
	EXPECT_EQ(plain_name(dots("F?O·····.ZIP").c_str()), "");
}

TEST(DirfeedLines, DescriptionTable)
{
	struct {
		const char *line;
		int type;
		bool taken;
		const char *desc;
	} cases[] = {
		{"FOO.ZIP 1234 08-26-93 A nice program\n", 0, true, "1234 08-26-93 A nice program"},
		{"FOO.ZIP 1234 08-26-93 A nice program\n", 1, true, "08-26-93 A nice program"},
		{"FOO.ZIP 1234 08-26-93 A nice program\n", 2, true, "A nice program"},
		{"FOO.ZIP A nice program\n", 2, true, "program"},
		{"FOO.ZIP Hello\n", 2, false, ""},
		{"FOO.ZIP\n", 0, false, ""},
		{"FOO.ZIP", 0, false, ""},
		{"FOO.ZIP·\n", 0, false, ""},
		{"FOO.ZIP··\n", 0, true, ""},
		{"FOO.ZIP··", 0, true, ""},
		{"FOO.ZIP\t\tHello\n", 0, true, "Hello"},
		{"FOO.ZIP\t··\tHello·\n", 0, true, "Hello·"},
		{"FOO.ZIP·1234··\t08-26-93··Hi\n", 2, true, "Hi"},
		{"FOO.ZIP·1234·\n", 1, false, ""},
		{"FOO.ZIP·1234", 1, false, ""},
		{"·FOO.ZIP Hello\n", 0, false, ""},
		{"\tFOO.ZIP Hello\n", 1, false, ""},
		{"\x01" "FOO.ZIP Hello\n", 0, false, ""},
		{"\x80" "FOO.ZIP Hello\n", 0, false, ""},
		{"\x7F" "FOO.ZIP Hello\n", 0, true, "Hello"},
		{"\n", 0, false, ""},
		{"", 0, false, ""},
	};
	for (const auto &c : cases) {
		std::string fn, desc;
		std::string line = dots(c.line);
		bool taken = split_line(line.c_str(), c.type, fn, desc);
		EXPECT_EQ(taken, c.taken) << c.line << " format " << c.type;
		if (taken && c.taken) {
			EXPECT_EQ(desc, dots(c.desc)) << c.line << " format " << c.type;
			EXPECT_EQ(fn, line.substr(0, line.find_first_of(" \t\n"))) << c.line;
		}
	}
}

static std::vector<std::string> pieces_of(const std::string &text)
{
	std::vector<std::string> out;
#ifdef _WIN32
	// No memory streams on Windows: a temporary file holds the text.
	std::FILE *f = std::tmpfile();
	std::fwrite(text.data(), 1, text.size(), f);
	std::rewind(f);
#else
	std::FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
#endif
	char buf[list_piece + 1];
	while (read_piece(f, buf))
		out.push_back(buf);
	std::fclose(f);
	return out;
}

TEST(DirfeedLines, DosTextRules)
{
	using v = std::vector<std::string>;
	EXPECT_EQ(pieces_of("A x\r\nB\ry\r\n"), (v{"A x\n", "By\n"}));
	EXPECT_EQ(pieces_of("A x\nB y\x1A" "C z\nD w\n"), (v{"A x\n", "B y"}));
	EXPECT_EQ(pieces_of("\x1A" "A x\n"), v{});
	EXPECT_EQ(pieces_of("last line"), v{"last line"});
	// A NUL ends the text of its line, but the read goes on to the line
	// feed: what follows it in the line is no line of its own.
	EXPECT_EQ(pieces_of(std::string("A x\0B y\nC z\n", 12)), (v{"A x", "C z\n"}));
	// 248 characters and the line feed fit in one read; one more character
	// splits the line, and a carriage return does not count.
	std::string l248(248, 'a'), l249(249, 'b'), l600(600, 'c');
	EXPECT_EQ(pieces_of(l248 + "\r\n"), v{l248 + "\n"});
	EXPECT_EQ(pieces_of(l249 + "\n"), (v{l249, "\n"}));
	EXPECT_EQ(pieces_of(l600 + "\n"), (v{l600.substr(0, 249), l600.substr(0, 249), l600.substr(0, 102) + "\n"}));
}

// Runs the real program in a temporary BBS: CONFIG.DAT in bbs/, data in
// bbs/DATA, directory 1 ("Uploads", UPLOADS.DIR) keeps its files in bbs/FILES.
struct DirfeedRun : testing::Test {
	tmptree t;
	void SetUp() override
	{
		put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Test BBS")));
		dirs(2);
		make_folder(t / "bbs/FILES");
	}
	void dirs(int n)
	{
		std::vector<directoryrec> d = {make_dir("Sysop", "SYSOP", "")};
		d.push_back(make_dir("Uploads", "UPLOADS", "FILES\\"));
		for (int i = 2; i < n; i++)
			d.push_back(make_dir(("Area " + std::to_string(i)).c_str(), "AREA", "FILES\\"));
		put_file(t / "bbs/DATA/DIRS.DAT", records_of(d));
	}
	void list(const std::string &text) { put_file(t / "bbs/FILES/FILES.BBS", text); }
	void file(const std::string &name, std::size_t size = 10)
	{
		put_file(t / ("bbs/FILES/" + name), std::string(size, 'z'));
	}
	std::string dirpath() { return t / "bbs/DATA/UPLOADS.DIR"; }
	std::string dir() { return read_file(dirpath()); }
	run_result run(std::vector<std::string> args = {"1", "0"}, const run_opts &o = {})
	{
		return run_prog(DIRFEED_EXE, args, t / "bbs", o);
	}
	// Names of the entries, record 1 first; the header's count must agree
	// with the file's records.
	std::vector<std::string> names()
	{
		std::string b = dir();
		std::vector<std::string> n;
		uploadsrec h = record_at<uploadsrec>(b, 0);
		EXPECT_EQ(b.size() % uploadsrec_len, 0u);
		EXPECT_EQ(+h.numbytes, b.size() / uploadsrec_len - 1);
		for (uint32_t k = 1; k <= h.numbytes; k++)
			n.push_back(field_str(record_at<uploadsrec>(b, k * uploadsrec_len).filename));
		return n;
	}
};

static const std::string opening = "\nUploading FILES.BBS for #1 - Uploads\n\n";

static std::string today()
{
	std::time_t now = std::time(nullptr);
	std::tm t;
#ifdef _WIN32
	localtime_s(&t, &now);
#else
	localtime_r(&now, &t);
#endif
	char s[40];
	std::snprintf(s, sizeof s, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
	return s;
}

TEST_F(DirfeedRun, InsertsNewestFirstByteForByte)
{
	list("a.zip First file\r\nb.arc Second\r\n");
	file("A.ZIP", 1025);
	file("B.ARC", 0);
	uint32_t before = static_cast<uint32_t>(std::time(nullptr));
	run_result r = run();
	uint32_t after = static_cast<uint32_t>(std::time(nullptr));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "A       .ZIP:    2k :First file\n"
	                           "B       .ARC:    0k :Second\n");
	std::string b = dir();
	ASSERT_EQ(b.size(), 3u * uploadsrec_len);
	uploadsrec h = record_at<uploadsrec>(b, 0);
	uploadsrec e1 = record_at<uploadsrec>(b, uploadsrec_len);
	uploadsrec e2 = record_at<uploadsrec>(b, 2 * uploadsrec_len);
	EXPECT_GE(+e2.daten, before);
	EXPECT_LE(+e1.daten, after);
	EXPECT_EQ(+h.daten, +e1.daten);   // the time of the last insertion
	EXPECT_EQ(bytes_of(h), dir_file(std::vector<uploadsrec>(2), e1.daten).substr(0, uploadsrec_len));
	EXPECT_EQ(bytes_of(e1), bytes_of(make_upload("B       .ARC", "Second", 0, e1.daten, today().c_str())));
	EXPECT_EQ(bytes_of(e2), bytes_of(make_upload("A       .ZIP", "First file", 1025, e2.daten, today().c_str())));
	EXPECT_EQ(std::string(e1.date, 9), today() + std::string(1, '\0'));
	EXPECT_EQ(field_str(e1.upby), "Sysop #1");
}

TEST_F(DirfeedRun, LineOutcomes)
{
	// An entry FOO.ARC is there already; a ZIP is not, until the first line.
	put_file(dirpath(), dir_file({make_upload("FOO     .ARC", "old", 5, 1, "01/01/93")}));
	std::string seventy(70, 'd');
	list("*.ZIP before any zip\n"
	     "new.zip " + seventy + "\n"
	     "foo.arc again\n"
	     "NEW.ZIP twice in one list\n"
	     "*.ZIP now there is one\n"
	     "gone.zip " + seventy + "\n"
	     "gone.zip  \n"
	     "gone.zip\n"
	     "MiXeD.TxT %s%n%d 100%\n"
	     "sub spelled as a folder\n"
	     "fifo is no file\n");
	file("new.zip", 3000);
	file("mixed.txt", 1);
	make_folder(t / "bbs/FILES/SUB");
#ifndef _WIN32
	// (Windows has no FIFOs; a missing FIFO gives the same message.)
	ASSERT_EQ(mkfifo((t / "bbs/FILES/FIFO").c_str(), 0666), 0);
#endif
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "????????.ZIP: before any zip\n"
	                           "NEW     .ZIP:    3k :" + seventy.substr(0, 58) + "\n"
	                           "FOO     .ARC already in directory.\n"
	                           "NEW     .ZIP already in directory.\n"
	                           "????????.ZIP already in directory.\n"
	                           "GONE    .ZIP: " + seventy + "\n"
	                           "GONE    .ZIP does not exist!\n"
	                           "MIXED   .TXT:    1k :%s%n%d 100%\n"
	                           "SUB     .   : spelled as a folder\n"
	                           "FIFO    .   : is no file\n");
	EXPECT_EQ(names(), (std::vector<std::string>{"MIXED   .TXT", "NEW     .ZIP", "FOO     .ARC"}));
	std::string b = dir();
	EXPECT_EQ(field_str(record_at<uploadsrec>(b, uploadsrec_len).description), "%s%n%d 100%");
	EXPECT_EQ(field_str(record_at<uploadsrec>(b, 2 * uploadsrec_len).description), seventy.substr(0, 58));
	// The old entry moved down unchanged.
	EXPECT_EQ(b.substr(3 * uploadsrec_len), bytes_of(make_upload("FOO     .ARC", "old", 5, 1, "01/01/93")));

	// A second run over the same list inserts nothing.
	r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(dir(), b);
}

TEST_F(DirfeedRun, EmptyDescriptionEndsTheImport)
{
	list("one.zip first\ntwo.zip second\nthree.zip  \nfour.zip never read\n");
	for (const char *f : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP"})
		file(f, 2048);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "ONE     .ZIP:    2k :first\n"
	                           "TWO     .ZIP:    2k :second\n"
	                           "THREE   .ZIP:    2k :\n");
	EXPECT_EQ(names(), (std::vector<std::string>{"TWO     .ZIP", "ONE     .ZIP"}));
}

TEST_F(DirfeedRun, ListFormats)
{
	list("FOO.ZIP 1234 08-26-93 A nice program\n");
	file("FOO.ZIP");
	struct {
		const char *format, *desc;
	} cases[] = {{"1", "08-26-93 A nice program"}, {"2", "A nice program"},
	             {"0", "1234 08-26-93 A nice program"}, {"3", "1234 08-26-93 A nice program"},
	             {"x", "1234 08-26-93 A nice program"}, {"65537", "1234 08-26-93 A nice program"}};
	for (const auto &c : cases) {
		std::remove(dirpath().c_str());
		run_result r = run({"1", c.format});
		EXPECT_EQ(r.status, 0) << c.format;
		EXPECT_EQ(field_str(record_at<uploadsrec>(dir(), uploadsrec_len).description), c.desc) << c.format;
	}
}

TEST_F(DirfeedRun, CommandLine)
{
	dirs(26);
	list("");
	std::string usage =
		"\nUsage:  DIRFEED [directory] [format]\n\n"
		"[directory] - Corvane directory number from the directory editor\n"
		"[format]    - FILES.BBS format:\n"
		"              1. <filename> <size> <date> <description>\n"
		"              2. <filename> <description>\n\n"
		"Example:  DIRFEED 25 2\n";
	for (const char *dn : {"0", "26", "-1", "word", "65537", "4294967297"}) {
		run_result r = run({dn, "1"});
		EXPECT_EQ(r.out, usage) << dn;
		EXPECT_EQ(r.status, 1) << dn;
	}
	run_result r = run({"1"});
	EXPECT_EQ(r.out, usage);
	EXPECT_EQ(r.status, 1);
	r = run({"25", "1", "ignored"});
	EXPECT_EQ(r.out, "\nUploading FILES.BBS for #25 - Area 25\n\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(run({" +1", "1"}).status, 0);

	// The configuration and the directories are loaded before the command
	// line is looked at.
	std::remove((t / "bbs/DATA/DIRS.DAT").c_str());
	r = run({});
	EXPECT_EQ(r.out, "DATA\\DIRS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.status, 1);
	std::remove((t / "bbs/CONFIG.DAT").c_str());
	r = run({});
	EXPECT_EQ(r.out, "CONFIG.DAT NOT FOUND.\nRun from your BBS main directory!\n\n");
	EXPECT_EQ(r.status, 1);
}

TEST_F(DirfeedRun, FindsFilesInAnyLetterCase)
{
	SKIP_WITHOUT(posix_files);
	std::rename((t / "bbs/FILES").c_str(), (t / "bbs/files").c_str());
	std::rename((t / "bbs/DATA").c_str(), (t / "bbs/data").c_str());
	put_file(t / "bbs/data/uploads.dir", dir_file({}));
	put_file(t / "bbs/files/Files.Bbs", "Alpha.Zip one\nbeta.zip two\n");
	put_file(t / "bbs/files/aLPHA.zIP", "x");
	put_file(t / "bbs/files/BETA.ZIP", "yy");
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "ALPHA   .ZIP:    1k :one\nBETA    .ZIP:    1k :two\n");
	EXPECT_EQ(+record_at<uploadsrec>(read_file(t / "bbs/data/uploads.dir"), uploadsrec_len).numbytes, 2u);
	EXPECT_FALSE(file_exists(t / "bbs/data/UPLOADS.DIR"));
}

TEST_F(DirfeedRun, EntryFileStates)
{
	list("new.zip fresh\n");
	file("NEW.ZIP");
	// Missing: created with a header of count 0, even when the list is missing.
	std::remove((t / "bbs/FILES/FILES.BBS").c_str());
	run_result r = run();
	EXPECT_EQ(r.out, opening + "FILES\\FILES.BBS not found!\n\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(dir(), std::string(uploadsrec_len, '\0'));

	// 100 bytes: too short for a header, so it starts afresh.
	list("new.zip fresh\n");
	put_file(dirpath(), std::string(100, '\x55'));
	EXPECT_EQ(run().status, 0);
	EXPECT_EQ(names(), std::vector<std::string>{"NEW     .ZIP"});

	// Header 3 with 10 records and a part record: records 4 to 10 are no
	// entries; the fourth slot takes the oldest entry, the rest stay.
	std::vector<uploadsrec> recs;
	for (int i = 0; i < 10; i++)
		recs.push_back(make_upload(("OLD" + std::to_string(i) + "    .ZIP").c_str(), "x", 1, 1, "01/01/93"));
	std::string old = dir_file(recs);
	for (int i = 0; i < 136; i++)
		old[i] = static_cast<char>(0x40 + i % 61);   // the host's, never ours
	old[140] = 3;
	old += "tail";
	put_file(dirpath(), old);
	EXPECT_EQ(run().status, 0);
	std::string b = dir();
	ASSERT_EQ(b.size(), old.size());
	EXPECT_EQ(+record_at<uploadsrec>(b, 0).numbytes, 4u);
	EXPECT_EQ(b.substr(0, 136), old.substr(0, 136));
	EXPECT_EQ(field_str(record_at<uploadsrec>(b, uploadsrec_len).filename), "NEW     .ZIP");
	EXPECT_EQ(b.substr(2 * uploadsrec_len, 3 * uploadsrec_len), old.substr(uploadsrec_len, 3 * uploadsrec_len));
	EXPECT_EQ(b.substr(5 * uploadsrec_len), old.substr(5 * uploadsrec_len));
}

TEST_F(DirfeedRun, DamagedOrUnusableEntryFile)
{
	list("new.zip fresh\n");
	file("NEW.ZIP");
	struct {
		uint32_t count;
		std::size_t records;
		const char *msg;
	} cases[] = {{3, 2, "DATA\\UPLOADS.DIR: bad entry count 3.\n"},
	             {32768, 40000, "DATA\\UPLOADS.DIR: bad entry count 32768.\n"},
	             {65537, 1, "DATA\\UPLOADS.DIR: bad entry count 65537.\n"}};
	for (const auto &c : cases) {
		std::string old = dir_file(std::vector<uploadsrec>(c.records, make_upload("X       .Y  ", "d", 1, 1, "01/01/93")));
		std::memcpy(&old[140], &c.count, 4);
		put_file(dirpath(), old);
		run_result r = run();
		EXPECT_EQ(r.out, opening + c.msg);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(dir(), old);
	}
	std::remove(dirpath().c_str());
	make_folder(dirpath());
	run_result r = run();
	EXPECT_EQ(r.out, opening + "Cannot open DATA\\UPLOADS.DIR\n");
	EXPECT_EQ(r.status, 1);
}

TEST_F(DirfeedRun, ReadOnlyEntryFileCannotBeOpened)
{
	SKIP_WITHOUT(drop_privileges);
	list("new.zip fresh\n");
	file("NEW.ZIP");
	put_file(dirpath(), dir_file({}));
	chmod(dirpath().c_str(), 0444);
	run_opts nobody;
	nobody.as_nobody = true;
	run_result r = run({"1", "0"}, nobody);
	EXPECT_EQ(r.out, opening + "Cannot open DATA\\UPLOADS.DIR\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(dir(), dir_file({}));
}

TEST_F(DirfeedRun, DirectoryFullAndHugeFiles)
{
	std::vector<uploadsrec> recs(max_entries - 1, make_upload("OLD     .ZIP", "x", 1, 1, "01/01/93"));
	put_file(dirpath(), dir_file(recs));
	list("huge.iso four gigabytes\nlast.zip fits\nmore.zip does not\nnever.zip read\n");
	file("LAST.ZIP");
	file("MORE.ZIP");
	file("NEVER.ZIP");
	{
		std::FILE *f = std::fopen((t / "bbs/FILES/HUGE.ISO").c_str(), "wb");
		ASSERT_TRUE(f);
#ifdef _WIN32
		ASSERT_EQ(_chsize_s(fileno(f), 0x100000000LL), 0);
#else
		ASSERT_EQ(ftruncate(fileno(f), 0x100000000LL), 0);
#endif
		std::fclose(f);
	}
	run_result r = run();
	EXPECT_EQ(r.out, opening + "HUGE    .ISO: too large.\n"
	                           "LAST    .ZIP:    1k :fits\n"
	                           "MORE    .ZIP:    1k :does not\n"
	                           "Directory full: MORE    .ZIP not added.\n");
	EXPECT_EQ(r.status, 1);
	std::string b = dir();
	EXPECT_EQ(b.size(), (max_entries + 1u) * uploadsrec_len);
	EXPECT_EQ(+record_at<uploadsrec>(b, 0).numbytes, +max_entries);
	EXPECT_EQ(field_str(record_at<uploadsrec>(b, uploadsrec_len).filename), "LAST    .ZIP");
}

// Names that point elsewhere never leave the directory's folder: they all
// end as the blank name, which stands for no file.
TEST_F(DirfeedRun, HostileNamesOpenNothingOutsideTheFolder)
{
	put_file(t / "bbs/x", "outside");
	put_file(t / "bbs/FILES/x", "inside, but not named");
	list("../x up\n/etc/passwd root\nC:X drive\nFILES\\x back\n.. parent\n..\\x both\n");
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "        .   : up\n"
	                           "        .   : root\n"
	                           "        .   : drive\n"
	                           "        .   : back\n"
	                           "        .   : parent\n"
	                           "        .   : both\n");
	EXPECT_EQ(dir(), dir_file({}));
}

TEST_F(DirfeedRun, KeepsPermissionsAndReplacesALeftover)
{
	SKIP_WITHOUT(posix_files);
	list("new.zip fresh\n");
	file("NEW.ZIP");
	put_file(dirpath(), dir_file({}));
	chmod(dirpath().c_str(), 0640);
	put_file(dirpath() + ".$$$", "leftover of a killed run, never to be read");
	EXPECT_EQ(run().status, 0);
	struct stat st;
	ASSERT_EQ(stat(dirpath().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	EXPECT_FALSE(file_exists(dirpath() + ".$$$"));
	EXPECT_EQ(names(), std::vector<std::string>{"NEW     .ZIP"});
}

// Interrupted at every kind of instant, the entry file holds the state
// before or after one line, and a rerun completes the import.
TEST_F(DirfeedRun, InterruptedRunsLoseNothing)
{
	std::vector<uploadsrec> old;
	for (int i = 0; i < 3; i++)
		old.push_back(make_upload(("OLD" + std::to_string(i) + "    .ZIP").c_str(), "x", 1, 1, "01/01/93"));
	std::string text;
	for (int i = 0; i < 8; i++) {
		std::string n = "NEW" + std::to_string(i) + ".ZIP";
		file(n, 100 + i);
		text += n + " file " + std::to_string(i) + "\n";
		if (i == 4)
			text += "NEW1.ZIP again\nABSENT.ZIP missing\n";
	}
	list(text);
	put_file(dirpath(), dir_file(old));
	ASSERT_EQ(run().status, 0);
	std::vector<std::string> full = names();
	ASSERT_EQ(full.size(), 11u);
	// Dates and times differ between runs; everything else must not.
	auto timeless = [](std::string b) {
		for (std::size_t at = 0; at + uploadsrec_len <= b.size(); at += uploadsrec_len) {
			std::memset(&b[at + 72], 0, 9);
			std::memset(&b[at + 136], 0, 4);
		}
		return b;
	};
	std::string want = timeless(dir());

	auto check = [&](const std::string &what, const run_result &r) {
		std::vector<std::string> got = names();
		ASSERT_LE(got.size(), full.size()) << what;
		ASSERT_GE(got.size(), old.size()) << what;
		EXPECT_TRUE(std::equal(got.begin(), got.end(), full.end() - static_cast<long>(got.size())))
			<< what << ": not a state between two lines";
		if (r.status == 1) {
			EXPECT_NE(r.out.find("Error writing DATA\\UPLOADS.DIR\n"), std::string::npos) << what;
		}
		ASSERT_EQ(run().status, 0) << what;
		EXPECT_EQ(timeless(dir()), want) << what;
		EXPECT_FALSE(file_exists(dirpath() + ".$$$")) << what;
	};
	for (long delay : {300L, 2000L, 5000L, 8000L, 12000L, 16000L, 20000L, 30000L}) {
		put_file(dirpath(), dir_file(old));
		run_opts o;
		o.kill_after_us = delay;
		check("kill after " + std::to_string(delay) + " us", run({"1", "0"}, o));
	}
	// The kills run everywhere; the limits need a file-size limit.
	SKIP_WITHOUT(file_size_limit);
	// Limits from the old file's size on cut each insertion's write at
	// another byte; 0 stops the first write of all.
	std::vector<long long> limits = {0};
	for (long long limit = static_cast<long long>(dir_file(old).size()); limit < static_cast<long long>(want.size());
	     limit += 37)
		limits.push_back(limit);
	for (long long limit : limits) {
		put_file(dirpath(), dir_file(old));
		run_opts o;
		o.fsize_limit = limit;
		check("limit " + std::to_string(limit), run({"1", "0"}, o));
	}
}

// In-process: recno searches the entries newest first.
TEST(DirfeedSearch, RecnoNewestFirst)
{
	tmptree t;
	dirfeed_reset();
	field_put(syscfg.datadir, t.root + "/");
	directoryrec d[1] = {make_dir("Test", "TEST", "")};
	directories = d;
	num_dirs = 1;
	put_file(t / "TEST.DIR",
	         dir_file({make_upload("A       .ZIP", "", 1, 1, ""), make_upload("B       .ARC", "", 1, 1, ""),
	                   make_upload("A       .ZIP", "", 1, 1, ""), make_upload("C       .ZIP", "", 1, 1, "")}));
	ASSERT_TRUE(dliscan1(0));
	EXPECT_GT(dlf, 0);
	EXPECT_EQ(numf, 4);
	EXPECT_EQ(recno("A       .ZIP"), 1);
	EXPECT_EQ(recno("C       .ZIP"), 4);
	EXPECT_EQ(recno("????????.ARC"), 2);
	EXPECT_EQ(recno("????????.ZIP"), 1);
	EXPECT_EQ(recno("D       .ZIP"), -1);
	closedl();
	closedl();
	EXPECT_EQ(dlf, -1);

	put_file(t / "TEST.DIR", "");
	ASSERT_TRUE(dliscan1(0));
	EXPECT_EQ(numf, 0);
	EXPECT_EQ(recno("????????.???"), -1);
	closedl();
	directories = nullptr;
	dirfeed_reset();
}
