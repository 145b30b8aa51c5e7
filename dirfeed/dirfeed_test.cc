#include "dirfeed.h"

#include "cmdline.h"
#include "cp437.h"
#include "fixture.h"
#include "hostfile.h"
#include "testkit.h"
#include "textfield.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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
		{"foo.zip", "FOO·····.ZIP"},
		{"PKZ204G.EXE", "PKZ204G·.EXE"},
		{"README", "README··.···"},
		{"foo.", "FOO·····.···"},
		{"longfilename.text", "LONGFILE.TEX"},
		{"a.b.c", "A·······.B.C"},
		{"*.*", "????????.???"},
		{"*", "????????.···"},
		{"a*.z*", "A???????.Z??"},
		{"x*y.txt", "X???????.TXT"},
		{"file.*", "FILE····.???"},
		{"x.**a", "X·······.???"},
		{"f?o.zi?", "F?O·····.ZI?"},
		{"a b.c", "A·······.C··"},
		{"ab cd*.e", "AB···???.E··"},
		{"FOO·····.ZIP", "FOO·····.ZIP"},
		{"", "········.···"},
		{".profile", "········.···"},
		{"c:foo.zip", "········.···"},
		{"dir\\f.zip", "········.···"},
		{"<x>.y", "········.···"},
		{"r|s.t", "········.···"},
		{"a/b", "········.···"},
		{"\xe4\xf6.\x81", "\xe4\xf6······.\x81··"},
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
		{"F?O·····.ZIP", "FXO·····.ZIP", 1},  {"????????.ZIP", "FOO·····.ZIP", 1},
		{"FOO·····.ZIP", "FOO·····.ARC", 0},  {"????????.???", "········.···", 1},
		{"FOO·····.ZIP", "FOO·····.ZIPX", 1},   // only 12 characters count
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
	// named: the line names a file without a description.
	struct {
		const char *line;
		int type;
		bool taken;
		const char *desc;
		bool named = false;
	} cases[] = {
		{"FOO.ZIP 1234 08-26-93 A nice program\n", 0, true, "1234 08-26-93 A nice program"},
		{"FOO.ZIP 1234 08-26-93 A nice program\n", 1, true, "08-26-93 A nice program"},
		{"FOO.ZIP 1234 08-26-93 A nice program\n", 2, true, "A nice program"},
		{"FOO.ZIP A nice program\n", 2, true, "program"},
		{"FOO.ZIP Hello\n", 2, false, "", true},
		{"FOO.ZIP\n", 0, false, "", true},
		{"FOO.ZIP", 0, false, "", true},
		{"FOO.ZIP·\n", 0, false, "", true},
		{"FOO.ZIP··\n", 0, true, ""},
		{"FOO.ZIP··", 0, true, ""},
		{"FOO.ZIP\t\tHello\n", 0, true, "Hello"},
		{"FOO.ZIP\t··\tHello·\n", 0, true, "Hello·"},
		{"FOO.ZIP·1234··\t08-26-93··Hi\n", 2, true, "Hi"},
		{"FOO.ZIP·1234·\n", 1, false, "", true},
		{"FOO.ZIP·1234", 1, false, "", true},
		{"·FOO.ZIP Hello\n", 0, false, ""},
		{"\tFOO.ZIP Hello\n", 1, false, ""},
		{"\x01"
	         "FOO.ZIP Hello\n",
	         0, false, ""},
		{"\x80"
	         "FOO.ZIP Hello\n",
	         0, false, ""},
		{"\x7F"
	         "FOO.ZIP Hello\n",
	         0, true, "Hello"},
		{"\n", 0, false, ""},
		{"", 0, false, ""},
	};
	for (const auto &c : cases) {
		std::string fn, desc;
		std::string line = dots(c.line);
		fn = "left from the line before";
		bool taken = split_line(line.c_str(), c.type, fn, desc);
		EXPECT_EQ(taken, c.taken) << c.line << " format " << c.type;
		if (!taken) {
			EXPECT_EQ(fn.empty(), !c.named) << c.line << " format " << c.type;
		}
		if (taken && c.taken) {
			EXPECT_EQ(desc, dots(c.desc)) << c.line << " format " << c.type;
			EXPECT_EQ(fn, line.substr(0, line.find_first_of(" \t\n"))) << c.line;
		}
	}
}

// A stream over text, in a file of t: tmpfile() is not to be had
// everywhere (under Wine it fails after a few calls).
static std::FILE *text_stream(const tmptree &t, const std::string &text)
{
	put_file(t / "list", text);
	return std::fopen((t / "list").c_str(), "rb");
}

enum class read_as { bytes, utf8, utf16le, utf16be, cr_ends };

// The pieces of text read as its bytes are, or converted into CP437, or
// with carriage returns as line ends.
static std::vector<std::string> pieces_of(const std::string &text, read_as as = read_as::bytes)
{
	std::vector<std::string> out;
	tmptree tree;
	std::FILE *f = text_stream(tree, text);
	dos_text t{};
	t.f = f;
	t.utf8 = as == read_as::utf8;
	t.utf16 = as == read_as::utf16le || as == read_as::utf16be;
	t.big_endian = as == read_as::utf16be;
	t.cr_ends = as == read_as::cr_ends;
	char buf[list_piece + 1];
	while (read_piece(t, buf) > 0)
		out.push_back(buf);
	std::fclose(f);
	return out;
}

TEST(DirfeedLines, DosTextRules)
{
	using v = std::vector<std::string>;
	EXPECT_EQ(pieces_of("A x\r\nB\ry\r\n"), (v{"A x\n", "By\n"}));
	EXPECT_EQ(pieces_of("A x\nB y\x1A"
	                    "C z\nD w\n"),
	          (v{"A x\n", "B y"}));
	EXPECT_EQ(pieces_of("\x1A"
	                    "A x\n"),
	          v{});
	EXPECT_EQ(pieces_of("last line"), v{"last line"});
	// A NUL ends the text of its line, but the read goes on to the line
	// feed: what follows it in the line is no line of its own.
	EXPECT_EQ(pieces_of(std::string("A x\0B y\nC z\n", 12)), (v{"A x", "C z\n"}));
	// 248 characters and the line feed fit in one read; of a longer line
	// the first 249 characters count and the rest up to its line feed is
	// passed over. A carriage return does not count.
	std::string l248(248, 'a'), l249(249, 'b'), l250(250, 'd'), l600(600, 'c');
	EXPECT_EQ(pieces_of(l248 + "\r\n"), v{l248 + "\n"});
	EXPECT_EQ(pieces_of(l249 + "\nA x\n"), (v{l249, "A x\n"}));
	EXPECT_EQ(pieces_of(l250 + "\r\nA x\n"), (v{l250.substr(0, 249), "A x\n"}));
	EXPECT_EQ(pieces_of(l600 + "\nA x\nB y"), (v{l600.substr(0, 249), "A x\n", "B y"}));
	EXPECT_EQ(pieces_of(l600), v{l600.substr(0, 249)});
	EXPECT_EQ(pieces_of(l600 + "\x1A"
	                           "A x\n"),
	          v{l600.substr(0, 249)});
}

// text, valid UTF-8, as UTF-16 in both byte orders; false when it is not
// valid UTF-8.
static bool utf16_of(const std::string &text, std::string &le, std::string &be)
{
	le.clear();
	be.clear();
	auto put = [&](char32_t u) {
		le += static_cast<char>(u & 0xFF);
		le += static_cast<char>(u >> 8);
		be += static_cast<char>(u >> 8);
		be += static_cast<char>(u & 0xFF);
	};
	for (std::size_t i = 0; i < text.size();) {
		char32_t c;
		std::size_t n = utf8_decode(std::string_view(text).substr(i), c);
		if (n == 0)
			return false;
		if (c >= 0x10000) {
			put(0xD800 + ((c - 0x10000) >> 10));
			put(0xDC00 + ((c - 0x10000) & 0x3FF));
		} else {
			put(c);
		}
		i += n;
	}
	return true;
}

// A UTF-8 list read a line at a time gives the pieces that the whole list
// converted first would give: characters that straddle a read, a piece's
// end or the list's end, a byte-order mark (only at the start), invalid
// bytes, a Ctrl-Z behind a character.
TEST(DirfeedLines, Utf8ReadAsTheWholeListWouldBe)
{
	const std::string ae = "\xc3\xa4", euro = "\xe2\x82\xac", smile = "\xf0\x9f\x98\x80", bom = "\xef\xbb\xbf";
	std::string long_ae;
	for (int i = 0; i < 300; i++)
		long_ae += ae;
	std::vector<std::string> texts = {
		"A x\r\nB " + ae + "\r\n",
		bom + "A " + euro + "\n",
		"A " + bom + "\n" + bom + "B\n",
		std::string(247, 'a') + ae + ae + "tail\nB y\n",
		std::string(248, 'a') + smile + "tail\nB y\n",
		std::string(248, 'a') + "\r" + ae + "\n",
		long_ae + "\nB y\n",
		long_ae + "\x1a" + "B y\n",
		"A " + ae + "\x1a" + ae + "B\n",
		"A \xc3\nB \xe2\x82\nC \xf0\x9f\x98",
		"A \xff\xfe\x80 x\n\xc0\xaf\n",
		"ends within " + smile.substr(0, 2),
		std::string(246, 'a') + smile + smile + "\n",
		std::string(249 * 3, 'b') + smile + "\nC z",
	};
	for (const std::string &text : texts) {
		EXPECT_EQ(pieces_of(text, read_as::utf8), pieces_of(cp437_from_utf8(text))) << text;
		// The same text in UTF-16 reads the same, where it is valid UTF-8.
		std::string le, be;
		if (!utf16_of(text, le, be))
			continue;
		EXPECT_EQ(pieces_of(le, read_as::utf16le), pieces_of(cp437_from_utf8(text))) << text;
		EXPECT_EQ(pieces_of(be, read_as::utf16be), pieces_of(cp437_from_utf8(text))) << text;
		if (!utf8_bom(text)) {
			EXPECT_EQ(pieces_of("\xff\xfe" + le, read_as::utf16le), pieces_of(cp437_from_utf8(text)))
				<< text;
		}
	}
	// Half a unit at the end, a lone surrogate: "?".
	EXPECT_EQ(pieces_of(std::string("A\0 \0\x00\xd8x\0\n\0B", 11), read_as::utf16le),
	          (std::vector<std::string>{"A ?x\n", "?"}));
}

// A list with carriage returns and no line feed reads as the same list
// with line feeds.
TEST(DirfeedLines, CarriageReturnsAsLineEnds)
{
	const std::string l300(300, 'a');
	const std::vector<std::string> texts = {"A x\rB y\r", std::string("A x\r\rB\x1a") + "C\r", l300 + "\rB y\r",
	                                        "A\r" + l300};
	for (const std::string &text : texts) {
		std::string lf = text;
		std::replace(lf.begin(), lf.end(), '\r', '\n');
		EXPECT_EQ(pieces_of(text, read_as::cr_ends), pieces_of(lf)) << text;
	}
}

// The first pass tells a UTF-16 list by its byte-order mark, a list whose
// lines end in carriage returns alone, and the line of the first byte of a
// list that is UTF-8 in part only.
TEST(DirfeedLines, FirstPassTellsEncodingsAndLineEnds)
{
	using namespace std::string_literals;
	struct {
		std::string text;
		int utf16;
		bool cr_ends, partly;
		long bad_line;
	} cases[] = {
		{"\xff\xfe"
	         "a\0\r\0"s,
	         1, true, false, 0},
		{"\xfe\xff\0a\0\r\0\n"s, 2, false, false, 0},
		{"\xff\xfe"
	         "a\0\n\0\r\0"s,
	         1, false, false, 0},
		{"A x\rB y\r", 0, true, false, 0},
		{"A x\r\nB y\r\n", 0, false, false, 0},
		{"A \xc3\xa9\nB\nC \xe9\n", 0, false, true, 3},
		{"A \xc3\xa9\rC \xe9\r", 0, true, true, 2},
		{"A \xe9\nB \xc3\xa9\n", 0, false, true, 1},
		{"A \xe9\n", 0, false, false, 0},
		{"A \xc3\xa9\x1a\xe9\r", 0, false, false, 0},
	};
	for (const auto &c : cases) {
		tmptree tree;
		std::FILE *f = text_stream(tree, c.text);
		list_look look;
		ASSERT_TRUE(list_first_pass(f, look));
		EXPECT_EQ(look.utf16, c.utf16) << c.text;
		EXPECT_EQ(look.cr_ends, c.cr_ends) << c.text;
		EXPECT_EQ(look.partly_utf8, c.partly) << c.text;
		if (c.partly) {
			EXPECT_EQ(look.bad_line, c.bad_line) << c.text;
		}
		std::fclose(f);
	}
}

// The first pass over a list file tells what reading it whole would, also
// for a character that straddles its blocks, and puts it back at its start.
TEST(DirfeedLines, FirstPassTellsUtf8AsTheWholeText)
{
	const std::string ae = "\xc3\xa4";
	std::vector<std::string> texts = {
		"",
		"plain ASCII\n",
		"A " + ae + "\n",
		"\xef\xbb\xbf"
		"A\n",
		"\xef\xbb",
		"A \x84\n",
		"A x\x1a" + ae,
		ae + "\x1a\xff",
		std::string(65535, 'a') + ae,
		std::string(65534, 'a') + "\xf0\x9f\x98\x80" + "b",
		std::string(65535, 'a') + "\xc3",
	};
	for (const std::string &text : texts) {
		tmptree t;
		std::FILE *f = text_stream(t, text);
		list_look look;
		ASSERT_TRUE(list_first_pass(f, look));
		EXPECT_EQ(look.bom, utf8_bom(text)) << text.substr(0, 20);
		EXPECT_EQ(look.utf8, utf8_text(text)) << text.substr(0, 20) << " " << text.size();
		char c;
		EXPECT_EQ(std::fread(&c, 1, 1, f), text.empty() ? 0u : 1u);
		std::fclose(f);
	}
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
	// Runs the program on a FILES.BBS that is a named pipe, fed a piece at a
	// time: each piece is written once the program's output holds its
	// `after` text ("" at once) and pause_ms more have passed, so that the
	// program waits for the list in between; the pipe stays open until the
	// run has ended. o.kill_signal is sent once stop(output so far) says so.
	struct piece {
		std::string after;
		int pause_ms;
		std::string text;
	};
	run_result run_fed(const std::vector<piece> &pieces, const std::function<bool(const std::string &out)> &stop,
	                   run_opts o, const char *exe = DIRFEED_EXE, const std::vector<std::string> &args = {"1", "0"})
	{
		std::string fifo = t / "bbs/FILES/FILES.BBS";
		std::remove(fifo.c_str());
		EXPECT_TRUE(make_fifo(fifo));
		std::mutex m;
		std::condition_variable cv;
		std::string seen;
		bool ended = false;
		std::atomic<bool> opened{false};
		o.on_output = [&](const std::string &out) {
			std::lock_guard<std::mutex> l(m);
			seen = out;
			cv.notify_all();
		};
		o.kill_when = [&] {
			std::lock_guard<std::mutex> l(m);
			return stop(seen);
		};
		if (o.kill_after_us < 0)
			o.kill_after_us = 30000000;   // a run that never gives its cue fails, never hangs
		std::thread writer([&] {
			std::FILE *f = std::fopen(fifo.c_str(), "wb");
			opened = true;
			std::unique_lock<std::mutex> l(m);
			for (const piece &p : pieces) {
				// Nothing more once the run has ended: nobody would read it.
				cv.wait(l, [&] { return ended || seen.find(p.after) != std::string::npos; });
				if (cv.wait_for(l, std::chrono::milliseconds(p.pause_ms), [&] { return ended; }))
					break;
				std::fwrite(p.text.data(), 1, p.text.size(), f);
				std::fflush(f);
			}
			cv.wait(l, [&] { return ended; });
			std::fclose(f);
		});
		run_result r = run_prog(exe, args, t / "bbs", o);
		// A run that never opened the list leaves the writer waiting for a
		// reader: this one lets it go.
		std::FILE *rescue = opened ? nullptr : std::fopen(fifo.c_str(), "rb");
		{
			std::lock_guard<std::mutex> l(m);
			ended = true;
			cv.notify_all();
		}
		writer.join();
		if (rescue)
			std::fclose(rescue);
		std::remove(fifo.c_str());
		return r;
	}
};

// A stop for run_fed: once the output has held text for ms. (A signal
// that came between the program's last look at its interrupts and its
// read of the list would wait with it for more of the list.)
static std::function<bool(const std::string &)> after_output(const std::string &text, int ms)
{
	auto since = std::make_shared<std::chrono::steady_clock::time_point>();
	return [=](const std::string &out) {
		if (out.find(text) == std::string::npos)
			return false;
		auto now = std::chrono::steady_clock::now();
		if (*since == std::chrono::steady_clock::time_point{})
			*since = now;
		return now - *since >= std::chrono::milliseconds(ms);
	};
}

static const std::string opening = "\nUploading FILES.BBS for #1 - Uploads\n\n";

// The closing count on standard error; more is what follows the four
// counts that are always there.
static std::string counted(int added, int already, int not_found, int bare, const std::string &more = "")
{
	return "dirfeed: " + std::to_string(added) + " added, " + std::to_string(already) +
	       " already in the directory, " + std::to_string(not_found) + " not found, " + std::to_string(bare) +
	       " without a description" + more + "\n";
}

// The line after the count when it has files without a description and
// --diz was not given.
static const std::string diz_hint = "dirfeed: (--diz takes the description of each archive that has one)\n";

// Standard error of a real run as its dry run says it.
static std::string as_dry(const std::string &err)
{
	return std::regex_replace(err, std::regex("^dirfeed: ([0-9]+) added,", std::regex::multiline),
	                          "dirfeed: would add $1,");
}

// An entry file with the dates and times of its records (header included)
// blanked: they differ between runs, everything else must not.
static std::string timeless(std::string b)
{
	for (std::size_t at = 0; at + uploadsrec_len <= b.size(); at += uploadsrec_len) {
		std::memset(&b[at + offsetof(uploadsrec, date)], 0, sizeof(uploadsrec::date));
		std::memset(&b[at + offsetof(uploadsrec, daten)], 0, sizeof(uploadsrec::daten));
	}
	return b;
}

static std::string date_of(std::time_t when)
{
	std::tm t;
	EXPECT_TRUE(local_date(when, t));
	char s[40];
	std::snprintf(s, sizeof s, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
	return s;
}

TEST_F(DirfeedRun, InsertsNewestFirstByteForByte)
{
	list("a.zip First file\r\nb.arc Second\r\n");
	file("A.ZIP", 1025);
	file("B.ARC", 0);
	std::time_t before = std::time(nullptr);
	run_result r = run();
	std::time_t after = std::time(nullptr);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "A       .ZIP:    2k :First file\n"
	                           "B       .ARC:    0k :Second\n");
	std::string b = dir();
	ASSERT_EQ(b.size(), 3u * uploadsrec_len);
	uploadsrec h = record_at<uploadsrec>(b, 0);
	uploadsrec e1 = record_at<uploadsrec>(b, uploadsrec_len);
	uploadsrec e2 = record_at<uploadsrec>(b, 2 * uploadsrec_len);
	EXPECT_GE(+e2.daten, static_cast<uint32_t>(before));
	EXPECT_LE(+e1.daten, static_cast<uint32_t>(after));
	EXPECT_EQ(+h.daten, +e1.daten);   // the time of the last insertion
	// A run across midnight dates its entries with either day.
	std::string day = std::string(e1.date) == date_of(after) ? date_of(after) : date_of(before);
	EXPECT_EQ(bytes_of(h), dir_file(std::vector<uploadsrec>(2), e1.daten).substr(0, uploadsrec_len));
	EXPECT_EQ(bytes_of(e1), bytes_of(make_upload("B       .ARC", "Second", 0, e1.daten, day.c_str())));
	EXPECT_EQ(bytes_of(e2), bytes_of(make_upload("A       .ZIP", "First file", 1025, e2.daten, e2.date)));
	EXPECT_TRUE(std::string(e2.date) == date_of(before) || std::string(e2.date) == date_of(after)) << e2.date;
	EXPECT_EQ(std::string(e1.date, 9), day + std::string(1, '\0'));
	EXPECT_EQ(field_str(e1.upby), "Sysop #1");
}

TEST_F(DirfeedRun, LineOutcomes)
{
	// An entry FOO.ARC is there already; a ZIP is not, until the first line.
	put_file(dirpath(), dir_file({make_upload("FOO     .ARC", "old", 5, 1, "01/01/93")}));
	std::string seventy(70, 'd');
	list("*.ZIP before any zip\n"
	     "new.zip " +
	     seventy +
	     "\n"
	     "foo.arc again\n"
	     "NEW.ZIP twice in one list\n"
	     "*.ZIP now there is one\n"
	     "gone.zip " +
	     seventy +
	     "\n"
	     "gone.zip  \n"
	     "gone.zip\n"
	     "MiXeD.TxT %s%n%d 100%\n"
	     "sub spelled as a folder\n"
	     "fifo is no file\n");
	file("new.zip", 3000);
	file("mixed.txt", 1);
	make_folder(t / "bbs/FILES/SUB");
	// (Where there are no FIFOs, a missing one gives the same message.)
	make_fifo(t / "bbs/FILES/FIFO");
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening +
	                         "????????.ZIP: before any zip\n"
	                         "NEW     .ZIP:    3k :" +
	                         seventy.substr(0, 58) +
	                         "\n"
	                         "FOO     .ARC already in directory.\n"
	                         "NEW     .ZIP already in directory.\n"
	                         "????????.ZIP already in directory.\n"
	                         "GONE    .ZIP: " +
	                         seventy +
	                         "\n"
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

// An existing file with an empty description is reported and passed over,
// wherever it stands in the list; a missing one is not found, as ever.
TEST_F(DirfeedRun, EmptyDescriptionsArePassedOver)
{
	list("one.zip  \ntwo.zip second\nthree.zip\t \ngone.zip  \nfour.zip fourth\nfive.zip  \n");
	for (const char *f : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP", "FIVE.ZIP"})
		file(f, 2048);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "ONE     .ZIP:    2k :\n"
	                           "ONE     .ZIP: no description, not added.\n"
	                           "TWO     .ZIP:    2k :second\n"
	                           "THREE   .ZIP:    2k :\n"
	                           "THREE   .ZIP: no description, not added.\n"
	                           "GONE    .ZIP does not exist!\n"
	                           "FOUR    .ZIP:    2k :fourth\n"
	                           "FIVE    .ZIP:    2k :\n"
	                           "FIVE    .ZIP: no description, not added.\n");
	EXPECT_EQ(names(), (std::vector<std::string>{"FOUR    .ZIP", "TWO     .ZIP"}));
}

// Of a line longer than the host reads, the first 249 characters count; the
// rest is no line of its own, even when it starts with a listed name.
TEST_F(DirfeedRun, LongLines)
{
	auto line = [](const std::string &name, std::size_t len, const std::string &tail = "") {
		std::string l = name + " " + std::string(len - name.size() - 1 - tail.size(), 'x') + tail;
		return l;
	};
	std::string l249 = line("a.zip", 249), l250 = line("b.zip", 250),
		    l600 = line("c.zip", 600, " TAIL.ZIP imported?");
	list(l249 + "\nn1.zip after 249\n" + l250 + "\r\nn2.zip after 250\n" + l600 + "\nn3.zip after 600\n");
	for (const char *f : {"A.ZIP", "B.ZIP", "C.ZIP", "TAIL.ZIP", "N1.ZIP", "N2.ZIP", "N3.ZIP"})
		file(f);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	std::string x58(58, 'x');
	EXPECT_EQ(r.out, opening + "A       .ZIP:    1k :" + x58 +
	                         "\nN1      .ZIP:    1k :after 249\n"
	                         "B       .ZIP:    1k :" +
	                         x58 +
	                         "\nN2      .ZIP:    1k :after 250\n"
	                         "C       .ZIP:    1k :" +
	                         x58 + "\nN3      .ZIP:    1k :after 600\n");
	EXPECT_EQ(names(), (std::vector<std::string>{"N3      .ZIP", "C       .ZIP", "N2      .ZIP", "B       .ZIP",
	                                             "N1      .ZIP", "A       .ZIP"}));
}

// A long list with names listed twice (in another case), wildcard lines
// after the names they match and before any, and an old entry whose name
// holds "?": each line is decided against the entries before it.
TEST_F(DirfeedRun, LongListWithDuplicates)
{
	put_file(dirpath(), dir_file({make_upload("OLD??   .TXT", "a wildcard entry", 5, 1, "01/01/93"),
	                              make_upload("KEEP    .ZIP", "plain", 5, 1, "01/01/93")}));
	file("OLD12.TXT");
	file("KEEP.ZIP");
	std::string text = "X*.ZIP before any\nOLD12.TXT matched by a wildcard entry\nkeep.zip there before\n";
	std::string want = opening + "X???????.ZIP: before any\nOLD12   .TXT already in directory.\n"
	                             "KEEP    .ZIP already in directory.\n";
	std::vector<std::string> added;
	for (int i = 0; i < 1000; i++) {
		char n[16], a[16];
		std::snprintf(n, sizeof n, "N%04d.ZIP", i);
		std::snprintf(a, sizeof a, "N%04d   .ZIP", i);
		file(n, static_cast<std::size_t>(i));
		text += std::string(n) + " file " + std::to_string(i) + "\n";
		want += std::string(a) + ": " + (i > 0 && i <= 1024 ? "   1" : "   0") + "k :file " +
		        std::to_string(i) + "\n";
		added.insert(added.begin(), a);
		if (i % 2 == 1) {
			std::snprintf(n, sizeof n, "n%04d.zip", i - 1);
			std::snprintf(a, sizeof a, "N%04d   .ZIP", i - 1);
			text += std::string(n) + " listed again\n  a comment line\n";
			want += std::string(a) + " already in directory.\n";
		}
		if (i % 100 == 99) {
			std::snprintf(n, sizeof n, "N%02d*.ZIP", i / 100);
			std::snprintf(a, sizeof a, "N%02d?????.ZIP", i / 100);
			text += std::string(n) + " wildcard\n";
			want += std::string(a) + " already in directory.\n";
		}
	}
	list(text);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, want);
	added.push_back("OLD??   .TXT");
	added.push_back("KEEP    .ZIP");
	EXPECT_EQ(names(), added);
}

TEST_F(DirfeedRun, ListFormats)
{
	list("FOO.ZIP 1234 08-26-93 A nice program\n");
	file("FOO.ZIP");
	struct {
		const char *format, *desc;
	} cases[] = {{"1", "08-26-93 A nice program"},      {"2", "A nice program"},
	             {"0", "1234 08-26-93 A nice program"}, {"3", "1234 08-26-93 A nice program"},
	             {"x", "1234 08-26-93 A nice program"}, {"65537", "1234 08-26-93 A nice program"}};
	for (const auto &c : cases) {
		std::remove(dirpath().c_str());
		run_result r = run({"1", c.format});
		EXPECT_EQ(r.status, 0) << c.format;
		EXPECT_EQ(r.err,
		          (c.format == std::string("x") ? "(format 'x' is taken as 0)\n" : "") + counted(1, 0, 0, 0))
			<< c.format;
		EXPECT_EQ(field_str(record_at<uploadsrec>(dir(), uploadsrec_len).description), c.desc) << c.format;
	}
}

// Lists of the layouts that CD-ROMs and BBS file areas carry, read with
// auto: the entries stored, byte for byte, and the screen's lines.
TEST_F(DirfeedRun, DialectLists)
{
	struct stored {
		const char *name, *desc;
	};
	struct {
		const char *what, *list;
		std::vector<stored> entries;   // in the list's order
		int bare = 0;                  // files that are there, listed without a description
	} cases[] = {
		{"sizes, dates and a marker",
	         "PKZ204G.EXE   202,574  02-01-93 | PKZip 2.04g, the archiver\r\n"
	         "QEDIT30.ZIP 1.234.567 12/24/1994 |QEdit 3.0,  an editor\r\n"
	         "TINY.COM      12K  3/7/95  10:15 PM  |  Tiny   tool  \r\n"
	         "ZMODEM.LZH    5,120 12-Jan-89* : ZModem for the host\r\n"
	         "QEMM.ZIP 386 memory manager\r\n",
	         {{"PKZ204G .EXE", "PKZip 2.04g, the archiver"},
	          {"QEDIT30 .ZIP", "QEdit 3.0, an editor"},
	          {"TINY    .COM", "Tiny tool"},
	          {"ZMODEM  .LZH", "ZModem for the host"},
	          {"QEMM    .ZIP", "memory manager"}}},
		{"names padded to the 8.3 columns",
	         "MXH-DEC .ASM    4K  Decoder for the host\n"
	         "README  .TXT   1,024 Bytes  Read this first\n"
	         "EMPTY   .LBR    12K\n"
	         "LONGNAME.DOC 07/01/86 An 8.3 name that fills its columns\n",
	         {{"MXH-DEC .ASM", "Decoder for the host"},
	          {"README  .TXT", "Read this first"},
	          {"LONGNAME.DOC", "An 8.3 name that fills its columns"}},
	         1},
		{"continuation lines",
	         "GAME.ZIP     12,345 03-15-94  The long game whose description\n"
	         "                              goes on below\n"
	         "   | and on a line led by a bar\n"
	         "BLANK.ZIP    2,000  03-15-94\n"
	         "\tdescribed only below\n"
	         "SHORT.ZIP    1,000  03-15-94  Short one\n"
	         "  indented less than the description: a comment\n"
	         "NEXT.ZIP     1,000  03-15-94  Before a blank line\n"
	         "\n"
	         "                              after it: a comment\n",
	         {{"GAME    .ZIP", "The long game whose description goes on below and on a line led by a bar"},
	          {"BLANK   .ZIP", "described only below"},
	          {"SHORT   .ZIP", "Short one"},
	          {"NEXT    .ZIP", "Before a blank line"}}},
		{"download counters",
	         "FOO.ZIP   12k [3]  A fine tool\n"
	         "BAR.ZIP  34,567 [ 12] 06/01/95  Bar  of  the   month\n"
	         "BAZ.ZIP  [0]\n",
	         {{"FOO     .ZIP", "A fine tool"}, {"BAR     .ZIP", "Bar of the month"}},
	         1},
		{"a flag letter after a date",
	         "OFFLINE.ZIP  22,000 08-26-93 O An offline reader\n"
	         "XRAY.ARC     1,500  082693 X X-ray viewer\n"
	         "NOFLAG.ZIP   1,500  A flag stands after a date only\n"
	         "ONE.ZIP      1,500  08-26-93 A one-letter word after a date is a flag\n",
	         {{"OFFLINE .ZIP", "An offline reader"},
	          {"XRAY    .ARC", "X-ray viewer"},
	          {"NOFLAG  .ZIP", "A flag stands after a date only"},
	          {"ONE     .ZIP", "one-letter word after a date is a flag"}}},
	};
	for (const auto &c : cases) {
		list(c.list);
		std::remove(dirpath().c_str());
		std::vector<uploadsrec> want;
		std::string said = opening;
		for (const stored &e : c.entries) {
			file(plain_name(e.name));
			std::string desc = std::string(e.desc).substr(0, 58);
			want.insert(want.begin(), make_upload(e.name, desc.c_str(), 10, 0, ""));
			said += std::string(e.name) + ":    1k :" + desc + "\n";
		}
		file("EMPTY.LBR");
		file("BAZ.ZIP");
		std::string before = tree_snapshot(t.root);
		run_result dry = run({"--dry-run", "--format", "auto", "1"});
		EXPECT_EQ(tree_snapshot(t.root), before) << c.what;
		run_result r = run({"1", "auto"});
		EXPECT_EQ(r.status, 0) << c.what;
		EXPECT_EQ(r.out, said) << c.what;
		EXPECT_EQ(r.err, counted(static_cast<int>(want.size()), 0, 0, c.bare) + (c.bare ? diz_hint : ""))
			<< c.what;
		EXPECT_EQ(timeless(dir()), timeless(dir_file(want))) << c.what;
		EXPECT_EQ(dry.status, 0) << c.what;
		EXPECT_EQ(dry.out, said + "Dry run: nothing was written.\n") << c.what;
		for (const stored &e : c.entries)
			std::remove((t / ("bbs/FILES/" + plain_name(e.name))).c_str());
	}
}

TEST_F(DirfeedRun, CommandLine)
{
	dirs(26);
	list("");
	std::string usage = "\nUsage:  DIRFEED [directory] [format]\n\n"
			    "[directory] - Corvane directory number from the directory editor\n"
			    "[format]    - FILES.BBS format:\n"
			    "              0. <filename> <description>\n"
			    "              1. <filename> <size> <description>\n"
			    "              2. <filename> <size> <date> <description>\n"
			    "           auto. <filename> <sizes, dates, times...> <description>,\n"
			    "                 the description continued on indented lines\n\n"
			    "Example:  DIRFEED 25 2\n";
	for (const char *dn : {"0", "26", "-1", "word", "65537", "4294967297"}) {
		run_result r = run({dn, "1"});
		EXPECT_EQ(r.out, usage) << dn;
		EXPECT_EQ(r.err, "(DIRS.DAT holds directories 1 to 25)\n") << dn;
		EXPECT_EQ(r.status, 1) << dn;
	}
	run_result r = run({"1"});
	EXPECT_EQ(r.out, usage);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 1);
	put_file(t / "bbs/DATA/DIRS.DAT", bytes_of(make_dir("Sysop", "SYSOP", "")));
	r = run({"1", "1"});
	EXPECT_EQ(r.out, usage);
	EXPECT_EQ(r.err, "(DIRS.DAT holds no directory from 1 on)\n");
	dirs(26);
	r = run({"25", "1", "ignored"});
	EXPECT_EQ(r.out, "\nUploading FILES.BBS for #25 - Area 25\n\n");
	EXPECT_EQ(r.err, counted(0, 0, 0, 0));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(run({" +1", "1"}).status, 0);

	// A short CONFIG.DAT is used as far as it goes, and said to be short.
	std::string config = read_file(t / "bbs/CONFIG.DAT");
	put_file(t / "bbs/CONFIG.DAT", config.substr(0, 300));
	r = run({"25", "1"});
	EXPECT_EQ(r.out, "\nUploading FILES.BBS for #25 - Area 25\n\n");
	EXPECT_EQ(r.err, "(CONFIG.DAT has 300 bytes, not 5660: the rest is taken as zero)\n" + counted(0, 0, 0, 0));
	EXPECT_EQ(r.status, 0);
	put_file(t / "bbs/CONFIG.DAT", config);

	// The configuration and the directories are loaded before the command
	// line is looked at.
	std::remove((t / "bbs/DATA/DIRS.DAT").c_str());
	r = run({});
	EXPECT_EQ(r.out, "DATA\\DIRS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err, std::string("dirfeed: DATA\\DIRS.DAT: ") + std::strerror(ENOENT) + "\n");
	EXPECT_EQ(r.status, 1);
	std::remove((t / "bbs/CONFIG.DAT").c_str());
	r = run({});
	EXPECT_EQ(r.out, "CONFIG.DAT NOT FOUND.\nRun from your BBS main directory!\n\n");
	EXPECT_EQ(r.err, std::string("dirfeed: CONFIG.DAT: ") + std::strerror(ENOENT) + "\n");
	EXPECT_EQ(r.status, 1);
}

static std::string first_line(const std::string &out)
{
	std::size_t at = out.find_first_not_of('\n');
	return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// Options anywhere, help and version that touch nothing, refusals before
// anything is opened, and the two operands read as ever.
TEST_F(DirfeedRun, Options)
{
	list("new.zip fresh\n");
	file("NEW.ZIP");
	const std::string empty = dir_file({});
	put_file(dirpath(), empty);
	const std::string help = "Usage: dirfeed [OPTION]... DIRECTORY FORMAT",
			  version = std::string("dirfeed ") + hosttools_version(),
			  importing = "Uploading FILES.BBS for #1 - Uploads";
	struct {
		std::vector<std::string> args;
		int status;
		std::string first;
		bool writes;   // the run imports NEW.ZIP
	} cases[] = {
		{{"--help"}, 0, help, false},
		{{"-h"}, 0, help, false},
		{{"-?"}, 0, help, false},
		{{"/?"}, 0, help, false},
		{{"1", "0", "--help"}, 0, help, false},
		{{"--version"}, 0, version, false},
		{{"--bogus", "1", "0"}, 1, "dirfeed: unknown option '--bogus'", false},
		{{"1", "0", "-x"}, 1, "dirfeed: unknown option '-x'", false},
		{{"--drive", "C=/x", "1", "0"}, 1, "dirfeed: bad value for --drive: 'C=/x'", false},
		{{"--drive", "1:=/x", "1", "0"}, 1, "dirfeed: bad value for --drive: '1:=/x'", false},
		{{"1", "0", "--drive", "C:="}, 1, "dirfeed: bad value for --drive: 'C:='", false},
		{{"1", "0", "--drive"}, 1, "dirfeed: bad value for --drive: ''", false},
		{{"-n"}, 1, "Usage:  DIRFEED [directory] [format]", false},
		{{"1", "0", "--dry-run"}, 0, importing, false},
		{{"-n", "1", "0"}, 0, importing, false},
		{{"1", "-n", "0"}, 0, importing, false},
		{{"--", "1", "0"}, 0, importing, true},
		{{"1", "--", "-n"}, 0, importing, true},   // after "--" a format, read as 0
		{{"1", "-1"}, 0, importing, true},         // a number, not an option
		{{"1", "0", "extra"}, 0, importing, true},
		{{"--drive", "c:=/nowhere", "1", "0"}, 0, importing, true},
		{{"1", "auto"}, 0, importing, true},
		{{"--format", "auto", "1"}, 0, importing, true},
		{{"1", "--format=0"}, 0, importing, true},
		{{"--format", "auto"}, 1, "Usage:  DIRFEED [directory] [format]", false},
		{{"--format", "x", "1"}, 1, "dirfeed: bad value for --format: 'x'", false},
		{{"--format", "3", "1"}, 1, "dirfeed: bad value for --format: '3'", false},
		{{"1", "--format"}, 1, "dirfeed: bad value for --format: ''", false},
		{{"--format", "auto", "1", "0"},
	         1,
	         "dirfeed: give the format as FORMAT or with --format, not both",
	         false},
	};
	for (const auto &c : cases) {
		std::string what = testing::PrintToString(c.args);
		put_file(dirpath(), empty);
		std::string before = tree_snapshot(t.root);
		run_result r = run(c.args);
		EXPECT_EQ(r.status, c.status) << what << "\n" << r.out;
		// Our refusals go to standard error; the host's usage stays on standard output.
		EXPECT_EQ(first_line(c.first.starts_with("dirfeed: ") ? r.err : r.out), c.first) << what;
		if (c.writes)
			EXPECT_EQ(names(), std::vector<std::string>{"NEW     .ZIP"}) << what;
		else
			EXPECT_EQ(tree_snapshot(t.root), before) << what;
	}
	// The help shows one usage, and what the two numbers mean.
	std::string out = run({"--help"}).out;
	EXPECT_EQ(out.find("sage:"), out.rfind("sage:")) << out;
	EXPECT_NE(out.find("[format]    - FILES.BBS format:\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Example:  DIRFEED 25 2\n"), std::string::npos) << out;
}

// A dry run says line for line what the real run then does, and its
// status, and changes nothing; it needs no write permission at all.
TEST_F(DirfeedRun, DryRunShowsTheRealRun)
{
	std::string seventy(70, 'd');
	list("*.ZIP before any zip\nnew.zip " + seventy +
	     "\nold.arc again\nNEW.ZIP twice\n*.ZIP now one\n"
	     "gone.zip missing\nempty.zip  \nlast.zip the last\n");
	file("NEW.ZIP", 3000);
	file("EMPTY.ZIP");
	file("LAST.ZIP");
	struct {
		const char *what;
		std::vector<uploadsrec> old;   // the entry file before
		bool missing;                  // no entry file
		int status;
	} cases[] = {
		{"an entry file", {make_upload("OLD     .ARC", "old", 5, 1, "01/01/93")}, false, 0},
		{"no entry file", {}, true, 0},
		{"a full directory",
	         std::vector<uploadsrec>(max_dir_entries, make_upload("OLD     .ARC", "x", 1, 1, "01/01/93")), false,
	         1},
	};
	for (const auto &c : cases) {
		put_file(dirpath(), dir_file(c.old));
		if (c.missing)
			std::remove(dirpath().c_str());
		std::string before = tree_snapshot(t.root);
		run_result dry = run({"-n", "1", "0"});
		EXPECT_EQ(tree_snapshot(t.root), before) << c.what;
		run_result real = run({"1", "0"});
		EXPECT_EQ(dry.status, c.status) << c.what;
		EXPECT_EQ(real.status, c.status) << c.what;
		EXPECT_EQ(dry.out, real.out + "Dry run: nothing was written.\n") << c.what;
		EXPECT_EQ(dry.err, as_dry(real.err)) << c.what;
		EXPECT_NE(real.out.find("NEW     .ZIP"), std::string::npos) << c.what << real.out;
	}
	// As a user who may not write what the real run would write or create,
	// the dry run fails where the real run fails, with its message, reason
	// and status; neither run changes anything.
	SKIP_WITHOUT(drop_privileges);
	run_opts nobody;
	nobody.as_nobody = true;
	const std::string denied = std::strerror(EACCES);
	struct {
		const char *ro;           // made read-only for the runs
		bool missing;             // no entry file
		std::string fails, err;   // the real run's failure message, standard error
	} ro_cases[] = {
		{"bbs/DATA/UPLOADS.DIR", false, opening + "Cannot open DATA\\UPLOADS.DIR\n",
	         "dirfeed: DATA\\UPLOADS.DIR: " + denied + "\n"},
		// The entry file as it was cannot be kept as its .BAK: the import
	        // ends before its first new entry.
		{"bbs/DATA", false, "NEW     .ZIP:    3k :" + seventy.substr(0, 58) + "\n",
	         "dirfeed: DATA\\UPLOADS.BAK: " + denied + "\n" + counted(0, 0, 1, 0)},
		{"bbs/DATA", true, opening + "Cannot open DATA\\UPLOADS.DIR\n",
	         "dirfeed: DATA\\UPLOADS.DIR: " + denied + "\n"},
		{"bbs/DATA/UPLOADS.DIR.$$$", false,
	         "Error writing DATA\\UPLOADS.DIR\n2 of the entries shown above were not added.\n",
	         "dirfeed: DATA\\UPLOADS.DIR: " + denied + "\n" + counted(0, 2, 3, 1) + diz_hint},
		{"bbs/CONFIG.DAT", false, "CONFIG.DAT NOT FOUND.\nRun from your BBS main directory!\n\n",
	         "dirfeed: CONFIG.DAT: " + denied + "\n(CONFIG.DAT is there, but may not be written by this user)\n"},
		{"bbs/DATA/DIRS.DAT", false, "DATA\\DIRS.DAT NOT FOUND.\n",
	         "dirfeed: DATA\\DIRS.DAT: " + denied +
	                 "\n(DATA\\DIRS.DAT is there, but may not be written by this user)\n"},
	};
	for (const auto &c : ro_cases) {
		std::string ro = t / c.ro, what = c.ro + std::string(c.missing ? ", no entry file" : "");
		put_file(dirpath(), dir_file({}));
		std::remove((dirpath().substr(0, dirpath().size() - 3) + "BAK").c_str());
		if (c.missing)
			std::remove(dirpath().c_str());
		if (!file_exists(ro))
			put_file(ro, "left by a killed run");
		bool folder = fs::is_directory(ro);
		fs::permissions(ro, fs::perms(folder ? 0555 : 0444));
		std::string before = tree_snapshot(t.root);
		run_result real = run({"1", "0"}, nobody);
		// A .BAK made before the replacement failed holds the file as it is.
		if (ro.ends_with(".$$$")) {
			EXPECT_EQ(read_file(dirpath().substr(0, dirpath().size() - 3) + "BAK"), dir_file({})) << what;
			std::remove((dirpath().substr(0, dirpath().size() - 3) + "BAK").c_str());
		}
		EXPECT_EQ(tree_snapshot(t.root), before) << what;
		run_result dry = run({"--dry-run", "1", "0"}, nobody);
		EXPECT_EQ(tree_snapshot(t.root), before) << what;
		fs::permissions(ro, fs::perms(folder ? 0777 : 0666));
		if (ro.ends_with(".$$$"))
			std::remove(ro.c_str());
		EXPECT_EQ(real.status, 1) << what;
		EXPECT_TRUE(real.out.ends_with(c.fails)) << what << "\n" << real.out;
		EXPECT_EQ(real.err, c.err) << what;
		EXPECT_EQ(dry.status, real.status) << what;
		EXPECT_EQ(dry.out, real.out + "Dry run: nothing was written.\n") << what;
		EXPECT_EQ(dry.err, as_dry(real.err)) << what;
	}
}

// Folders stored with a drive letter: read through --drive, or found below
// the main folder, or reported with a hint.
TEST_F(DirfeedRun, DriveLetters)
{
	put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("C:\\BBS\\DATA\\", "Test BBS")));
	std::vector<directoryrec> d = {make_dir("Sysop", "SYSOP", ""),
	                               make_dir("Uploads", "UPLOADS", "C:\\BBS\\FILES\\")};
	put_file(t / "dos/BBS/DATA/DIRS.DAT", records_of(d));
	put_file(t / "dos/BBS/FILES/FILES.BBS", "new.zip fresh\n");
	put_file(t / "dos/BBS/FILES/NEW.ZIP", "x");
	std::string line = opening + "NEW     .ZIP:    1k :fresh\n";
	run_result r = run({"--drive", "c:=" + t / "dos", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, line);
	EXPECT_EQ(+record_at<uploadsrec>(read_file(t / "dos/BBS/DATA/UPLOADS.DIR"), 0).numbytes, 1u);

	SKIP_WITHOUT(posix_files);   // Windows takes C: as a drive of its own
	fs::remove_all(t / "bbs/DATA");
	r = run({"1", "0"});
	EXPECT_EQ(r.out, "C:\\BBS\\DATA\\DIRS.DAT NOT FOUND.\n");
	EXPECT_NE(r.err.find("(a drive letter: give its folder with --drive C:=FOLDER)\n"), std::string::npos);
	EXPECT_EQ(r.status, 1);
	// Without --drive, C:\BBS\DATA\ is DATA/ below the main folder, and the
	// directory's C:\BBS\FILES\ is FILES/.
	put_file(t / "bbs/DATA/DIRS.DAT", records_of(d));
	list("new.zip fresh\n");
	file("NEW.ZIP");
	r = run({"1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, line);
	EXPECT_EQ(names(), std::vector<std::string>{"NEW     .ZIP"});
	std::remove((t / "bbs/FILES/FILES.BBS").c_str());
	std::remove((t / "bbs/FILES/NEW.ZIP").c_str());
	fs::remove(t / "bbs/FILES");
	r = run({"1", "0"});
	EXPECT_EQ(r.out, opening + "C:\\BBS\\FILES\\FILES.BBS not found!\n\n");
	EXPECT_NE(r.err.find("(a drive letter: give its folder with --drive C:=FOLDER)\n"), std::string::npos);
	EXPECT_EQ(r.status, 1);
}

// A linked entry file stays a link, and its target is replaced; a replaced
// entry file keeps its owner, a new one takes its folder's.
TEST_F(DirfeedRun, LinksAndOwners)
{
	SKIP_WITHOUT(posix_files);
	list("new.zip fresh\n");
	file("NEW.ZIP");
	put_file(t / "store/UPLOADS.DIR", dir_file({make_upload("OLD     .ZIP", "old", 1, 1, "01/01/93")}));
	fs::create_symlink("../../store/UPLOADS.DIR", dirpath());
	EXPECT_EQ(run().status, 0);
	EXPECT_TRUE(fs::is_symlink(dirpath()));
	EXPECT_EQ(+record_at<uploadsrec>(read_file(t / "store/UPLOADS.DIR"), 0).numbytes, 2u);
	EXPECT_FALSE(file_exists(t / "store/UPLOADS.DIR.$$$"));
	EXPECT_FALSE(file_exists(dirpath() + ".$$$"));

	SKIP_WITHOUT(change_owner);
	fs::remove(dirpath());
	put_file(dirpath(), dir_file({}));
	ASSERT_TRUE(set_owner(dirpath(), {4321, 4322}));
	ASSERT_TRUE(set_owner(t / "bbs/DATA", {5432, 5433}));
	EXPECT_EQ(run().status, 0);
	EXPECT_EQ(owner_of(dirpath()), (owner_ids{4321, 4322}));
	std::remove(dirpath().c_str());
	EXPECT_EQ(run().status, 0);
	EXPECT_EQ(owner_of(dirpath()), (owner_ids{5432, 5433}));
	EXPECT_EQ(names(), std::vector<std::string>{"NEW     .ZIP"});
}

TEST_F(DirfeedRun, FindsFilesInAnyLetterCase)
{
	SKIP_WITHOUT(posix_files);
	std::rename((t / "bbs/FILES").c_str(), (t / "bbs/files").c_str());
	std::rename((t / "bbs/DATA").c_str(), (t / "bbs/data").c_str());
	put_file(t / "bbs/data/uploads.dir", dir_file({}));
	// BETA.ZIP is found as spelled; aLPHA.zIP only in the folder's listing,
	// read once a name is not found as spelled, and then used for GAMMA.ZIP.
	put_file(t / "bbs/files/Files.Bbs", "beta.zip two\nAlpha.Zip one\ngamma.zip three\n");
	put_file(t / "bbs/files/aLPHA.zIP", "x");
	put_file(t / "bbs/files/BETA.ZIP", "yy");
	put_file(t / "bbs/files/Gamma.zip", "zzz");
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "BETA    .ZIP:    1k :two\nALPHA   .ZIP:    1k :one\nGAMMA   .ZIP:    1k :three\n");
	EXPECT_EQ(+record_at<uploadsrec>(read_file(t / "bbs/data/uploads.dir"), uploadsrec_len).numbytes, 3u);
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
	for (std::size_t i = 0; i < offsetof(uploadsrec, daten); i++)
		old[i] = static_cast<char>(0x40 + i % 61);   // the host's, never ours
	old[offsetof(uploadsrec, numbytes)] = 3;
	old += "tail";
	put_file(dirpath(), old);
	EXPECT_EQ(run().status, 0);
	std::string b = dir();
	ASSERT_EQ(b.size(), old.size());
	EXPECT_EQ(+record_at<uploadsrec>(b, 0).numbytes, 4u);
	EXPECT_EQ(b.substr(0, offsetof(uploadsrec, daten)), old.substr(0, offsetof(uploadsrec, daten)));
	EXPECT_EQ(field_str(record_at<uploadsrec>(b, uploadsrec_len).filename), "NEW     .ZIP");
	EXPECT_EQ(b.substr(2 * uploadsrec_len, 3 * uploadsrec_len), old.substr(uploadsrec_len, 3 * uploadsrec_len));
	EXPECT_EQ(b.substr(5 * uploadsrec_len), old.substr(5 * uploadsrec_len));
}

// Before its first replacement of the entry file, a run keeps the file as
// it was as its .BAK, in the entry file's letter case; a dry run, a run
// that adds nothing, and a run that creates the entry file keep none.
TEST_F(DirfeedRun, KeepsTheEntryFileAsItWasAsBak)
{
	const std::string bak = t / "bbs/DATA/UPLOADS.BAK";
	const std::string before = dir_file({make_upload("OLD     .ZIP", "old", 5, 1, "01/01/93")});
	list("new.zip fresh\nnewer.zip fresher\n");
	file("NEW.ZIP");
	std::remove(dirpath().c_str());
	ASSERT_EQ(run().status, 0);
	EXPECT_FALSE(file_exists(bak)) << "a new entry file keeps none";

	put_file(dirpath(), before);
	ASSERT_EQ(run({"-n", "1", "0"}).status, 0);
	EXPECT_FALSE(file_exists(bak)) << "a dry run keeps none";
	ASSERT_EQ(run().status, 0);
	EXPECT_EQ(read_file(bak), before);
	std::string after = dir();
	ASSERT_EQ(run().status, 0);   // adds nothing
	EXPECT_EQ(read_file(bak), before);
	EXPECT_EQ(dir(), after);

	// In the letter case of the entry file, replacing one in another case.
	if (!missing_feature(test_feature::posix_files)) {
		std::remove(bak.c_str());
		put_file(t / "bbs/DATA/uploads.bak", "older");
		std::rename(dirpath().c_str(), (t / "bbs/DATA/uploads.dir").c_str());
		file("NEWER.ZIP");
		ASSERT_EQ(run().status, 0);
		EXPECT_EQ(read_file(t / "bbs/DATA/uploads.bak"), after);
		EXPECT_FALSE(file_exists(bak));
		std::rename((t / "bbs/DATA/uploads.dir").c_str(), dirpath().c_str());
		std::remove((t / "bbs/DATA/uploads.bak").c_str());
	}

	// --scan of the data folder offers no entry file and no .BAK.
	put_file(t / "bbs/DATA/DIRS.DAT", records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                                                       make_dir("Here", "UPLOADS", "DATA\\")}));
	put_file(dirpath(), before);
	put_file(bak, "an older one");
	put_file(t / "bbs/DATA/SYSOP.DIR", dir_file({}));
	put_file(t / "bbs/DATA/SYSOP.BAK", dir_file({}));
	put_file(t / "bbs/DATA/HERE.ZIP", "an upload");
	run_result r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_NE(r.out.find("HERE    .ZIP"), std::string::npos) << r.out;
	for (const char *host : {"UPLOADS .DIR", "UPLOADS .BAK", "SYSOP   .DIR", "SYSOP   .BAK"})
		EXPECT_EQ(r.out.find(host), std::string::npos) << host << r.out;
	EXPECT_EQ(read_file(bak), "an older one");   // HERE.ZIP has no description: nothing was added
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
		std::string old = dir_file(
			std::vector<uploadsrec>(c.records, make_upload("X       .Y  ", "d", 1, 1, "01/01/93")));
		std::memcpy(&old[offsetof(uploadsrec, numbytes)], &c.count, sizeof c.count);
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

// Every listed file is added or counted with its reason: one that is
// there but cannot be read keeps the host's line for a file that will not
// open, and standard error says why; a line without a description says
// nothing on standard output, but is counted as what its file is.
TEST_F(DirfeedRun, EveryListedFileIsCountedWithItsReason)
{
	const std::string denied = std::strerror(EACCES), folder = std::strerror(EISDIR);
	struct {
		const char *what, *line;
		const char *kind;   // the listed file: "file", "none", "old" (an entry), "locked" (mode 0), "folder"
		std::string out, err;
		int added, already, not_found, unreadable, bare;
	} cases[] = {
		{"described", "there.zip A tool\n", "file", "THERE   .ZIP:    1k :A tool\n", "", 1, 0, 0, 0, 0},
		{"bare, there", "there.zip\n", "file", "", "", 0, 0, 0, 0, 1},
		{"bare, padded 8.3 name (auto)", "THERE   .ZIP \n", "file", "", "", 0, 0, 0, 0, 1},
		{"bare, gone", "there.zip\n", "none", "", "", 0, 0, 1, 0, 0},
		{"bare, an entry", "there.zip\n", "old", "", "", 0, 1, 0, 0, 0},
		{"described, a folder", "there.zip A tool\n", "folder", "THERE   .ZIP: A tool\n",
	         "dirfeed: FILES\\THERE.ZIP: " + folder + "\n", 0, 0, 0, 1, 0},
		{"bare, a folder", "there.zip\n", "folder", "", "dirfeed: FILES\\THERE.ZIP: " + folder + "\n", 0, 0, 0,
	         1, 0},
		{"described, may not be read", "there.zip A tool\n", "locked", "THERE   .ZIP: A tool\n",
	         "dirfeed: FILES\\THERE.ZIP: " + denied + "\n", 0, 0, 0, 1, 0},
		{"bare, may not be read", "there.zip\n", "locked", "", "dirfeed: FILES\\THERE.ZIP: " + denied + "\n", 0,
	         0, 0, 1, 0},
	};
	for (const auto &c : cases) {
		run_opts o;
		if (c.kind == std::string("locked")) {
			if (!can_drop_privileges())
				continue;
			o.as_nobody = true;
		}
		fs::remove_all(t / "bbs/FILES/THERE.ZIP");
		std::remove(dirpath().c_str());
		list(c.line);
		std::string kind = c.kind;
		if (kind == "file" || kind == "old" || kind == "locked")
			file("THERE.ZIP");
		if (kind == "locked")
			fs::permissions(t / "bbs/FILES/THERE.ZIP", fs::perms::none);
		if (kind == "folder")
			make_folder(t / "bbs/FILES/THERE.ZIP");
		if (kind == "old")
			put_file(dirpath(), dir_file({make_upload("THERE   .ZIP", "there before", 10, 1, "01/01/93")}));
		if (o.as_nobody)
			fs::permissions(t / "bbs/DATA", fs::perms::all);
		run_result r = run({"1", std::string(c.what).ends_with("(auto)") ? "auto" : "0"}, o);
		EXPECT_EQ(r.status, 0) << c.what;
		EXPECT_EQ(r.out, opening + c.out) << c.what;
		std::string more = c.unreadable ? ", " + std::to_string(c.unreadable) + " unreadable" : "";
		std::string count = "dirfeed: " + std::to_string(c.added) + " added, " + std::to_string(c.already) +
		                    " already in the directory, " + std::to_string(c.not_found) + " not found" + more +
		                    ", " + std::to_string(c.bare) + " without a description\n";
		EXPECT_EQ(r.err, c.err + count + (c.bare ? diz_hint : "")) << c.what;
	}
}

// Under --scan, a file of the folder that cannot be read gets only its
// reason; the list is never offered, whatever the letter case of its name.
TEST_F(DirfeedRun, ScanOfUnreadableFilesAndOfTheList)
{
	// Lists beside each other in each letter case.
	if (missing_feature(test_feature::posix_files))
		GTEST_SKIP() << missing_feature(test_feature::posix_files);
	list("");
	put_file(t / "bbs/FILES/files.bbs", "another list\n");
	put_file(t / "bbs/FILES/Files.Bbs", "and another\n");
	file("NEW.ZIP");
	run_result r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "NEW     .ZIP:    1k :\nNEW     .ZIP: no description, not added.\n");
	// Named as an archive, it is none: the scan says why it gave nothing.
	EXPECT_EQ(r.err, "dirfeed: FILES\\NEW.ZIP: not an archive; no description taken\n" + counted(0, 0, 0, 1));

	SKIP_WITHOUT(drop_privileges);
	std::remove(dirpath().c_str());
	fs::permissions(t / "bbs/FILES/NEW.ZIP", fs::perms::none);
	fs::permissions(t / "bbs/DATA", fs::perms::all);
	run_opts nobody;
	nobody.as_nobody = true;
	r = run({"--scan", "1", "0"}, nobody);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening);
	EXPECT_EQ(r.err, "dirfeed: FILES\\NEW.ZIP: " + std::string(std::strerror(EACCES)) + "\n" +
	                         "dirfeed: 0 added, 0 already in the directory, 0 not found, 1 unreadable, 0 "
	                         "without a description\n");
}

// A folder that may be entered but not read ends the import at the first
// file looked for, with its reason and status 1; one that may not be
// entered makes the list's failure say so.
TEST_F(DirfeedRun, AFolderThatCannotBeLookedInto)
{
	SKIP_WITHOUT(drop_privileges);
	run_opts nobody;
	nobody.as_nobody = true;
	fs::permissions(t / "bbs/DATA", fs::perms::all);
	list("first.zip The first\nlast.zip Never reached\n");
	file("FIRST.ZIP");
	file("LAST.ZIP");
	fs::permissions(t / "bbs/FILES", fs::perms(0711));
	run_result r = run({"1", "0"}, nobody);
	fs::permissions(t / "bbs/FILES", fs::perms(0755));
	const std::string denied = std::strerror(EACCES);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, opening);
	EXPECT_EQ(r.err, "dirfeed: FILES\\: " + denied + "\n" + counted(0, 0, 0, 0));
	EXPECT_EQ(names(), std::vector<std::string>{});
	// The scan of such a folder says the folder's reason, not the list's.
	for (bool with_list : {true, false}) {
		if (!with_list)
			std::remove((t / "bbs/FILES/FILES.BBS").c_str());
		fs::permissions(t / "bbs/FILES", fs::perms(0711));
		r = run({"--scan", "1", "0"}, nobody);
		fs::permissions(t / "bbs/FILES", fs::perms(0755));
		EXPECT_EQ(r.status, 1) << with_list;
		EXPECT_EQ(r.out, opening) << with_list;
		EXPECT_EQ(r.err, "dirfeed: FILES\\: " + denied + "\n" + counted(0, 0, 0, 0)) << with_list;
	}
	list("first.zip The first\n");

	fs::permissions(t / "bbs/FILES", fs::perms(0700));
	r = run({"1", "0"}, nobody);
	fs::permissions(t / "bbs/FILES", fs::perms(0755));
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, opening + "FILES\\FILES.BBS not found!\n\n");
	EXPECT_EQ(r.err, "dirfeed: FILES\\FILES.BBS: " + denied + "\n");

	// So does the data folder for DIRS.DAT.
	fs::permissions(t / "bbs/DATA", fs::perms(0700));
	r = run({"1", "0"}, nobody);
	fs::permissions(t / "bbs/DATA", fs::perms::all);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "DATA\\DIRS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err, "dirfeed: DATA\\DIRS.DAT: " + denied + "\n");
}

// An interrupt ends a list that never ends a line (/dev/zero), and one
// that is a pipe still waiting for its writer, with the outcome of an
// interrupted import.
TEST_F(DirfeedRun, InterruptsAListThatNeverEndsOrNeverComes)
{
	SKIP_WITHOUT(interrupt);
	file("A.ZIP");
	for (const char *kind : {"/dev/zero", "fifo"}) {
		std::string listpath = t / "bbs/FILES/FILES.BBS";
		std::remove(listpath.c_str());
		if (kind == std::string("fifo"))
			ASSERT_TRUE(make_fifo(listpath));
		else
			fs::create_symlink(kind, listpath);
		run_opts o;
		o.kill_signal = SIGINT;
		o.kill_after_us = 300000;
		run_result r = run({"1", "0"}, o);
		EXPECT_EQ(r.status, 1) << kind;
		EXPECT_EQ(r.out, opening + "Interrupted: 0 entries added.\n") << kind;
		EXPECT_EQ(r.err, counted(0, 0, 0, 0)) << kind;
	}
}

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

// Under a limit of its address space: a list larger than the limit is read
// in the memory a small one takes; what does not fit in memory (a DIRS.DAT
// larger than the limit) is a failure with a message, not an abort.
TEST_F(DirfeedRun, BoundedMemoryAndNoAbort)
{
#ifdef UNDER_ASAN
	GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
#ifdef _WIN32
	GTEST_SKIP() << "no ulimit";
#endif
	const long limit_kb = 96 * 1024;
	auto limited = [&](const std::vector<std::string> &args) {
		std::vector<std::string> a = {"-c", "ulimit -v " + std::to_string(limit_kb) + " && exec \"$0\" \"$@\"",
		                              DIRFEED_EXE};
		a.insert(a.end(), args.begin(), args.end());
		return run_prog("/bin/sh", a, t / "bbs");
	};
	file("A.ZIP");
	std::string text = "a.zip The one file\n";
	const std::string comment = "   " + std::string(96, 'c') + "\n";
	while (text.size() < 160u * 1024 * 1024)
		text += comment;
	list(text);
	text.clear();
	text.shrink_to_fit();
	run_result r = limited({"1", "0"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, opening + "A       .ZIP:    1k :The one file\n");
	EXPECT_EQ(r.err, counted(1, 0, 0, 0));

	fs::resize_file(t / "bbs/DATA/DIRS.DAT", 512ull * 1024 * 1024);
	r = limited({"1", "0"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "dirfeed: out of memory\n");
}

TEST_F(DirfeedRun, ReadOnlyEntryFileCannotBeOpened)
{
	SKIP_WITHOUT(drop_privileges);
	list("new.zip fresh\n");
	file("NEW.ZIP");
	put_file(dirpath(), dir_file({}));
	fs::permissions(dirpath(), fs::perms(0444));
	run_opts nobody;
	nobody.as_nobody = true;
	run_result r = run({"1", "0"}, nobody);
	EXPECT_EQ(r.out, opening + "Cannot open DATA\\UPLOADS.DIR\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(dir(), dir_file({}));
}

TEST_F(DirfeedRun, DirectoryFullAndHugeFiles)
{
	std::vector<uploadsrec> recs(max_dir_entries - 1, make_upload("OLD     .ZIP", "x", 1, 1, "01/01/93"));
	put_file(dirpath(), dir_file(recs));
	list("huge.iso four gigabytes\nlast.iso fits\nmore.zip does not\nnever.zip read\n");
	file("LAST.ISO", 0);
	fs::resize_file(t / "bbs/FILES/LAST.ISO", 0xFFFFFFFFULL);
	file("MORE.ZIP");
	file("NEVER.ZIP");
	file("HUGE.ISO", 0);
	fs::resize_file(t / "bbs/FILES/HUGE.ISO", 0x100000000ULL);
	run_result r = run();
	EXPECT_EQ(r.out, opening + "HUGE    .ISO: too large.\n"
	                           "LAST    .ISO: 4194304k :fits\n"
	                           "MORE    .ZIP:    1k :does not\n"
	                           "Directory full: MORE    .ZIP not added.\n");
	EXPECT_EQ(r.err, counted(1, 0, 0, 0, ", 1 too large, 1 not added: directory full") +
	                         "dirfeed: directory #1 now holds " + std::to_string(max_dir_entries) +
	                         " files; its maxfiles is 500\n");
	EXPECT_EQ(r.status, 1);
	std::string b = dir();
	EXPECT_EQ(b.size(), (max_dir_entries + 1u) * uploadsrec_len);
	EXPECT_EQ(+record_at<uploadsrec>(b, 0).numbytes, +max_dir_entries);
	EXPECT_EQ(field_str(record_at<uploadsrec>(b, uploadsrec_len).filename), "LAST    .ISO");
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
	fs::permissions(dirpath(), fs::perms(0640));
	put_file(dirpath() + ".$$$", "leftover of a killed run, never to be read");
	EXPECT_EQ(run().status, 0);
	EXPECT_EQ(fs::status(dirpath()).permissions(), fs::perms(0640));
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
	for (long long limit = static_cast<long long>(dir_file(old).size());
	     limit < static_cast<long long>(want.size()); limit += 37)
		limits.push_back(limit);
	for (long long limit : limits) {
		put_file(dirpath(), dir_file(old));
		run_opts o;
		o.fsize_limit = limit;
		check("limit " + std::to_string(limit), run({"1", "0"}, o));
	}
}

// An interrupt while the run waits for more of the list: the lines handled
// so far are kept, the run says how many it added and fails; a rerun adds
// the rest and nothing twice.
TEST_F(DirfeedRun, InterruptKeepsWhatWasAdded)
{
	SKIP_WITHOUT(interrupt);
	std::vector<uploadsrec> old = {make_upload("OLD     .ZIP", "there before", 7, 1, "01/01/93")};
	std::string first, rest, said;
	for (int i = 0; i < 8; i++) {
		std::string n = "NEW" + std::to_string(i) + ".ZIP";
		file(n, 100);
		(i < 4 ? first : rest) += n + " file " + std::to_string(i) + "\n";
		if (i < 4)
			said += "NEW" + std::to_string(i) + "    .ZIP:    1k :file " + std::to_string(i) + "\n";
	}
	first += "old.zip again\n";
	said += "OLD     .ZIP already in directory.\n";
	for (int sig : {SIGINT, SIGTERM}) {
		put_file(dirpath(), dir_file(old));
		run_opts o;
		o.kill_signal = sig;
		run_result r = run_fed({{"", 0, first}}, after_output(said, 100), o);
		EXPECT_EQ(r.status, 1) << sig;
		EXPECT_EQ(r.out, opening + said + "Interrupted: 4 entries added.\n") << sig;
		EXPECT_EQ(names(), (std::vector<std::string>{"NEW3    .ZIP", "NEW2    .ZIP", "NEW1    .ZIP",
		                                             "NEW0    .ZIP", "OLD     .ZIP"}))
			<< sig;
		EXPECT_FALSE(file_exists(dirpath() + ".$$$"));
		list(first + rest);
		r = run();
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(names().size(), 9u);
		EXPECT_EQ(names().front(), "NEW7    .ZIP");
		EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3 + 5 + 4) << r.out;
	}
	// A dry run says so.
	put_file(dirpath(), dir_file(old));
	run_opts o;
	o.kill_signal = SIGINT;
	std::string before = read_file(dirpath());
	run_result r = run_fed({{"", 0, first}}, after_output(said, 100), o, DIRFEED_EXE, {"-n", "1", "0"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, opening + said + "Interrupted: nothing was written.\n");
	EXPECT_EQ(read_file(dirpath()), before);
	// Read with auto, the last entry of what came is held for the lines
	// that may continue it: the interrupt leaves it to the rerun.
	put_file(dirpath(), dir_file(old));
	r = run_fed({{"", 0, "NEW0.ZIP 100 file 0\nNEW1.ZIP 100 file 1\n"}},
	            after_output("NEW0    .ZIP:    1k :file 0\n", 100), o, DIRFEED_EXE, {"1", "auto"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, opening + "NEW0    .ZIP:    1k :file 0\nInterrupted: 1 entry added.\n");
	EXPECT_EQ(names(), (std::vector<std::string>{"NEW0    .ZIP", "OLD     .ZIP"}));
}

// Into a pipe, each console line arrives when it is printed: the list's
// second line is written only once the first one's size line has been read
// from the program's output. (Held back, the line would never come while
// the program waits for the list, and the writer gives up.)
TEST_F(DirfeedRun, ConsoleLinesReachAPipeAsTheyArePrinted)
{
	SKIP_WITHOUT(interrupt);   // a list that waits: a named pipe
	file("A.ZIP", 10);
	file("B.ZIP", 20);
	std::string fifo = t / "bbs/FILES/FILES.BBS";
	std::remove(fifo.c_str());
	ASSERT_TRUE(make_fifo(fifo));
	std::mutex m;
	std::condition_variable cv;
	bool seen = false, arrived = false;
	std::atomic<bool> opened{false};
	run_opts o;
	o.on_output = [&](const std::string &out) {
		std::lock_guard<std::mutex> l(m);
		seen = out.find("A       .ZIP:    1k :first\n") != std::string::npos;
		cv.notify_all();
	};
	std::thread writer([&] {
		std::FILE *f = std::fopen(fifo.c_str(), "wb");
		opened = true;
		std::fputs("a.zip first\n", f);
		std::fflush(f);
		{
			std::unique_lock<std::mutex> l(m);
			arrived = cv.wait_for(l, std::chrono::seconds(20), [&] { return seen; });
		}
		std::fputs("b.zip second\n", f);
		std::fclose(f);
	});
	run_result r = run_prog(DIRFEED_EXE, {"1", "0"}, t / "bbs", o);
	std::FILE *rescue = opened ? nullptr : std::fopen(fifo.c_str(), "rb");
	writer.join();
	if (rescue)
		std::fclose(rescue);
	EXPECT_TRUE(arrived);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + "A       .ZIP:    1k :first\nB       .ZIP:    1k :second\n");
}

// Standard output that cannot be written does not stop the import: the
// run ends with the job's status and says once that its console was lost.
TEST_F(DirfeedRun, GoesOnWhenStandardOutputFails)
{
#ifdef _WIN32
	GTEST_SKIP() << "Windows has no /dev/full";
#else
	list("a.zip one\nb.zip two\n");
	file("A.ZIP");
	file("B.ZIP");
	run_opts o;
	o.stdout_file = "/dev/full";
	const std::string lost = "dirfeed: standard output could not be written (";
	run_result r = run({"1", "0"}, o);
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.err.starts_with(counted(2, 0, 0, 0) + lost) && r.err.ends_with("); the run went on\n")) << r.err;
	EXPECT_EQ(r.err.find(lost), r.err.rfind(lost)) << r.err;
	EXPECT_EQ(names(), (std::vector<std::string>{"B       .ZIP", "A       .ZIP"}));
	// A run that fails keeps its status.
	std::remove((t / "bbs/FILES/FILES.BBS").c_str());
	r = run({"1", "0"}, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(r.err.starts_with(std::string("dirfeed: FILES\\FILES.BBS: ") + std::strerror(ENOENT) + "\n" + lost))
		<< r.err;
#endif
}

// Control bytes from the host's files (a directory's name, the list's
// names and descriptions) reach a terminal as "?", a pipe and the entry
// file as they are.
TEST_F(DirfeedRun, ControlBytesReachATerminalAsQuestionMarks)
{
	put_file(t / "bbs/DATA/DIRS.DAT",
	         records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                              make_dir("Up\x1b[5mloads", "UPLOADS", "FILES\\")}));
	list("a.zip \x1b[2Jclear\ngone.zip \x07"
	     "bell\x7f\tand a tab\n");
	file("A.ZIP");
	const std::string head = "\nUploading FILES.BBS for #1 - Up\x1b[5mloads\n\n";
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, head + "A       .ZIP:    1k :\x1b[2Jclear\nGONE    .ZIP: \x07"
	                        "bell\x7f\tand a tab\n");
	EXPECT_EQ(field_str(record_at<uploadsrec>(dir(), uploadsrec_len).description), "\x1b[2Jclear");
#ifdef _WIN32
	GTEST_SKIP() << "Windows has no pseudo-terminal to capture";
#else
	std::remove(dirpath().c_str());
	r = run_stdout_on_terminal(DIRFEED_EXE, {"1", "0"}, t / "bbs");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "\nUploading FILES.BBS for #1 - Up?[5mloads\n\n"
	                 "A       .ZIP:    1k :?[2Jclear\nGONE    .ZIP: ?bell?\tand a tab\n");
	EXPECT_EQ(field_str(record_at<uploadsrec>(dir(), uploadsrec_len).description), "\x1b[2Jclear");
#endif
}

// On a terminal, the notes on standard error show the host's paths by the
// same rule as the lines on standard output: in UTF-8 the characters
// CP437 gives them, in another character set "?" for every control byte.
TEST_F(DirfeedRun, NotesShowTheStoredPathsAsTheTerminalDoes)
{
	SKIP_WITHOUT(terminal);
	SKIP_WITHOUT(posix_files);   // a folder named by CP437 bytes
	put_file(t / "bbs/DATA/DIRS.DAT",
	         records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                              make_dir("Up\x8e", "UPLOADS", "F\x1b[7m\x8e\\")}));
	const std::string folder = t / "bbs/F\x1b[7m\x8e/";
	put_file(folder + "FILES.BBS", "fake.zip\rgood.zip Caf\x82\r");
	put_file(folder + "FAKE.ZIP", "no archive");
	put_file(folder + "GOOD.ZIP", "z");
	struct {
		const char *locale;
		std::string a_umlaut, e_acute;
	} cases[] = {{"C", "?", "?"}, {"C.UTF-8", "\xc3\x84", "\xc3\xa9"}};
	for (const auto &c : cases) {
		if (!locale_exists(c.locale))
			GTEST_SKIP() << "no locale " << c.locale << " here to give a terminal UTF-8";
		run_result r = run_on_terminal(DIRFEED_EXE, {"--dry-run", "--diz", "1", "0"}, t / "bbs", c.locale);
		std::string seen = r.out;
		seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
		const std::string path = "F?[7m" + c.a_umlaut + "\\";
		EXPECT_EQ(r.status, 0) << c.locale;
		EXPECT_EQ(seen, "\nUploading FILES.BBS for #1 - Up" + c.a_umlaut + "\n\n(" + path +
		                        "FILES.BBS has carriage returns and no line feed: each carriage return ends a "
		                        "line)\ndirfeed: " +
		                        path +
		                        "FAKE.ZIP: not an archive; no description taken\n"
		                        "FAKE    .ZIP:    1k :\nFAKE    .ZIP: no description, not added.\n"
		                        "GOOD    .ZIP:    1k :Caf" +
		                        c.e_acute +
		                        "\ndirfeed: would add 1, 0 already in the directory, 0 not found, 1 without a "
		                        "description\nDry run: nothing was written.\n")
			<< c.locale;
	}
}

// A long run replaces the entry file once its interval has passed since
// the last replacement, at the next insertion: a run killed after that
// keeps those entries, one killed before it keeps none. The list comes
// through a named pipe a line at a time, each once the program has shown
// the one before: B's line once the interval has passed since A's, and
// the kill once the replacement is on disk; or the lines at once and the
// kill after the last of them, well within the interval.
TEST_F(DirfeedRun, GroupCommitsOnALongRun)
{
	SKIP_WITHOUT(interrupt);   // a list that waits: a named pipe
	for (const char *f : {"A.ZIP", "B.ZIP", "C.ZIP"})
		file(f);
	const std::string a = "A       .ZIP:    1k :one\n", b = "B       .ZIP:    1k :two\n",
			  c = "C       .ZIP:    1k :three\n";
	auto on_disk = [path = dirpath()](std::size_t n) {
		return [path, n](const std::string &) {
			std::string d = read_file(path);
			return d.size() >= uploadsrec_len && record_at<uploadsrec>(d, 0).numbytes == n;
		};
	};
	struct {
		const char *interval;
		std::vector<piece> pieces;
		std::function<bool(const std::string &)> stop;
		std::string out;
		std::vector<std::string> kept;
	} cases[] = {
		{"HOSTTOOLS_COMMIT_MS=100",
	         {{"", 0, "a.zip one\n"}, {a, 200, "b.zip two\n"}},
	         on_disk(2),
	         opening + a + b,
	         {"B       .ZIP", "A       .ZIP"}},
		{"HOSTTOOLS_COMMIT_MS=3600000",
	         {{"", 0, "a.zip one\n"}, {a, 0, "b.zip two\n"}, {b, 0, "c.zip three\n"}},
	         after_output(c, 0),
	         opening + a + b + c,
	         {}},
	};
	for (const auto &k : cases) {
		put_file(dirpath(), dir_file({}));
		run_opts o;
		o.env = {k.interval};
		run_result r = run_fed(k.pieces, k.stop, o, DIRFEED_FAULTY_EXE);
		EXPECT_EQ(r.status, 137) << k.interval;
		EXPECT_EQ(names(), k.kept) << k.interval;
		// Every line was out before the program waited: the kill lost none.
		EXPECT_EQ(r.out, k.out) << k.interval;
	}
}

// Ctrl-C while the output pipe is full (nobody reads it for a second): the
// write that waits is finished once the pipe is read, and then the
// interrupt ends the run, so that every entry added has its line and the
// count line counts them.
TEST_F(DirfeedRun, InterruptWhileTheOutputPipeIsFull)
{
	SKIP_WITHOUT(interrupt);
	const int files = 2500;   // their lines, some 200 KB, fill any pipe and the console's batch
	std::string text;
	std::vector<std::string> lines;
	for (int i = 0; i < files; i++) {
		char n[16];
		std::snprintf(n, sizeof n, "F%04d.ZIP", i);
		file(n);
		std::string desc = "file number " + std::to_string(i) + ", with a description long enough to fill";
		text += std::string(n) + " " + desc + "\n";
		lines.push_back(aligned(n) + ":    1k :" + desc.substr(0, 58) + "\n");
	}
	list(text);
	run_opts o;
	o.kill_after_us = 1000000;
	o.kill_signal = SIGINT;
	o.hold_output_us = 1300000;   // the signal finds the write waiting, not already done
	run_result r = run({"1", "0"}, o);
	EXPECT_EQ(r.status, 1);
	std::size_t kept = names().size();
	ASSERT_LT(kept, lines.size()) << "the run ended before the interrupt";
	std::string want = opening;
	for (std::size_t i = 0; i < kept; i++)
		want += lines[i];
	want += "Interrupted: " + std::to_string(kept) + (kept == 1 ? " entry" : " entries") + " added.\n";
	EXPECT_EQ(r.out, want);
	// A write a signal broke into is no failure: only the count follows.
	EXPECT_TRUE(r.err.starts_with(counted(static_cast<int>(kept), 0, 0, 0))) << r.err;
	EXPECT_EQ(r.err.find("standard output"), std::string::npos) << r.err;
}

// A replacement that fails (the file-size limit stops its write) is
// reported; the entry file stays as at the last replacement that worked.
TEST_F(DirfeedRun, FailedReplacementKeepsTheLastOne)
{
	SKIP_WITHOUT(file_size_limit);
	std::string said;
	for (const char *f : {"A", "B", "C", "D"}) {
		file(std::string(f) + ".ZIP");
		said += std::string(f) + "       .ZIP:    1k :file " + f + "\n";
	}
	list("a.zip file A\nb.zip file B\nc.zip file C\nd.zip file D\n");
	struct {
		const char *interval;
		std::string out;
		std::vector<std::string> kept;
	} cases[] = {
		{"HOSTTOOLS_COMMIT_MS=0",
	         opening + said.substr(0, 3 * 28) + "Error writing DATA\\UPLOADS.DIR\n" +
	                 "1 of the entries shown above were not added.\n",
	         {"B       .ZIP", "A       .ZIP"}},
		{"HOSTTOOLS_COMMIT_MS=1000",
	         opening + said + "Error writing DATA\\UPLOADS.DIR\n" +
	                 "4 of the entries shown above were not added.\n",
	         {}},
	};
	for (const auto &c : cases) {
		put_file(dirpath(), dir_file({}));
		run_opts o;
		o.fsize_limit = 3 * uploadsrec_len;
		o.env = {c.interval};
		run_result r = run_prog(DIRFEED_FAULTY_EXE, {"1", "0"}, t / "bbs", o);
		EXPECT_EQ(r.status, 1) << c.interval;
		EXPECT_EQ(r.out, c.out) << c.interval;
		EXPECT_EQ(r.err, std::string("dirfeed: DATA\\UPLOADS.DIR: ") + std::strerror(EFBIG) + "\n" +
		                         counted(static_cast<int>(c.kept.size()), 0, 0, 0))
			<< c.interval;
		EXPECT_EQ(names(), c.kept) << c.interval;
		EXPECT_FALSE(file_exists(dirpath() + ".$$$"));
	}
}

// The faulty build fails the I/O call that fault names; the log tells
// whether the run reached it.
struct DirfeedFault : DirfeedRun {
	std::vector<uploadsrec> old = {make_upload("OLD     .ZIP", "there before", 7, 1, "01/01/93")};
	void SetUp() override
	{
		DirfeedRun::SetUp();
		put_file(dirpath(), dir_file(old));
		list("a.zip first\nold.zip again\nb.zip second\n");
		file("A.ZIP", 1500);
		file("B.ZIP", 20);
	}
	run_result faulty(const std::string &fault, std::string &failed, const std::string &setting = "",
	                  const std::vector<std::string> &args = {"1", "0"})
	{
		std::string log = t / "fault.log";
		std::remove(log.c_str());
		run_opts o;
		o.env = {"HOSTTOOLS_FAULT=" + fault, "HOSTTOOLS_FAULT_LOG=" + log};
		if (!setting.empty())
			o.env.push_back(setting);
		run_result r = run_prog(DIRFEED_FAULTY_EXE, args, t / "bbs", o);
		failed = read_file(log);
		return r;
	}
	// The entry file after the first k new entries of full, the complete
	// import (k = 0: before the run).
	static std::string after_lines(const std::string &full, std::size_t k)
	{
		std::size_t all = full.size() / uploadsrec_len - 1, added = all - 1;
		std::string b = full.substr(0, uploadsrec_len) + full.substr((1 + added - k) * uploadsrec_len);
		uint32_t count = static_cast<uint32_t>(all - added + k);
		std::memcpy(&b[offsetof(uploadsrec, numbytes)], &count, sizeof count);
		return timeless(b);
	}
};

static const std::string line_a = "A       .ZIP:    2k :first\n", line_old = "OLD     .ZIP already in directory.\n",
			 line_b = "B       .ZIP:    1k :second\n";

// Each failure names its file on standard output and the system's reason
// on standard error; a replacement that fails says how many of the entries
// shown it lost.
TEST_F(DirfeedFault, EveryReadAndWriteFailureIsReported)
{
	const std::string all = opening + line_a + line_old + line_b;
	const std::string lost1 = "1 of the entries shown above were not added.\n",
			  lost2 = "2 of the entries shown above were not added.\n";
	const std::string dirs = "DATA\\DIRS.DAT", entries = "DATA\\UPLOADS.DIR", list = "FILES\\FILES.BBS";
	struct {
		const char *fault;
		bool missing;   // the entry file does not exist before the run
		bool each;      // the file is replaced after every insertion
		std::string out;
		std::string stored;    // the file the reason names
		int kept;              // new entries the entry file holds after it; -1: no entry file
		int already = 0;       // lines found in the directory (for the closing count)
		bool counted = true;   // the run read its list, and counts on standard error
		const char *charset = nullptr;
	} cases[] = {
		{"read:CONFIG.DAT", false, false, "Error reading CONFIG.DAT\n", "CONFIG.DAT", 0, 0, false},
		{"read:DIRS.DAT", false, false, "Error reading DATA\\DIRS.DAT\n", dirs, 0, 0, false},
		{"read:UPLOADS.DIR", false, false, opening + "Error reading DATA\\UPLOADS.DIR\n", entries, 0, 0, false},
		// A list that is a file is read whole first; one read as it comes
	        // keeps the lines before the failed read.
		{"read:FILES.BBS", false, false, opening + "Error reading FILES\\FILES.BBS\n", list, 0},
		{"read:FILES.BBS:2", false, false, opening + line_a + "Error reading FILES\\FILES.BBS\n", list, 1, 0,
	         true, "cp437"},
		{"write:UPLOADS.DIR.$$$", false, false, all + "Error writing DATA\\UPLOADS.DIR\n" + lost2, entries, 0,
	         1},
		{"sync:UPLOADS.DIR.$$$", false, false, all + "Error writing DATA\\UPLOADS.DIR\n" + lost2, entries, 0,
	         1},
		{"close:UPLOADS.DIR.$$$", false, false, all + "Error writing DATA\\UPLOADS.DIR\n" + lost2, entries, 0,
	         1},
		{"rename:UPLOADS.DIR", false, false, all + "Error writing DATA\\UPLOADS.DIR\n" + lost2, entries, 0, 1},
		{"write:UPLOADS.DIR.$$$", false, true, opening + line_a + "Error writing DATA\\UPLOADS.DIR\n" + lost1,
	         entries, 0},
		{"rename:UPLOADS.DIR:2", false, true, all + "Error writing DATA\\UPLOADS.DIR\n" + lost1, entries, 1, 1},
		// A new entry file's first header goes in as every replacement does.
		{"write:UPLOADS.DIR.$$$", true, false, opening + "Error writing DATA\\UPLOADS.DIR\n", entries, -1, 0,
	         false},
		{"sync:UPLOADS.DIR.$$$", true, false, opening + "Error writing DATA\\UPLOADS.DIR\n", entries, -1, 0,
	         false},
		{"close:UPLOADS.DIR.$$$", true, false, opening + "Error writing DATA\\UPLOADS.DIR\n", entries, -1, 0,
	         false},
		{"rename:UPLOADS.DIR", true, false, opening + "Error writing DATA\\UPLOADS.DIR\n", entries, -1, 0,
	         false},
		// Opening and creating fail as reading and writing do.
		{"open:CONFIG.DAT", false, false, "CONFIG.DAT NOT FOUND.\nRun from your BBS main directory!\n\n",
	         "CONFIG.DAT", 0, 0, false},
		{"open:UPLOADS.DIR", false, false, opening + "Cannot open DATA\\UPLOADS.DIR\n", entries, 0, 0, false},
		{"create:UPLOADS.DIR.$$$", false, false, all + "Error writing DATA\\UPLOADS.DIR\n" + lost2, entries, 0,
	         1},
	};
	ASSERT_EQ(run().status, 0);
	std::string full = dir();
	for (const auto &c : cases) {
		put_file(dirpath(), dir_file(old));
		if (c.missing)
			std::remove(dirpath().c_str());
		std::string failed;
		std::vector<std::string> args = {"1", "0"};
		if (c.charset)
			args.insert(args.begin(), {"--charset", c.charset});
		run_result r = faulty(c.fault, failed, c.each ? "HOSTTOOLS_COMMIT_MS=0" : "", args);
		EXPECT_NE(failed, "") << c.fault << ": the call was never made";
		EXPECT_EQ(r.out, c.out) << c.fault;
		EXPECT_EQ(r.err, "dirfeed: " + c.stored + ": " + std::strerror(EIO) + "\n" +
		                         (c.counted ? counted(std::max(c.kept, 0), c.already, 0, 0) : ""))
			<< c.fault;
		EXPECT_EQ(r.status, 1) << c.fault;
		EXPECT_FALSE(file_exists(dirpath() + ".$$$")) << c.fault;
		if (c.kept >= 0)
			EXPECT_EQ(timeless(dir()), after_lines(full, static_cast<std::size_t>(c.kept))) << c.fault;
		else
			EXPECT_FALSE(file_exists(dirpath())) << c.fault;
	}
}

// Every I/O call of a run fails in turn: each run says which file failed,
// ends with status 1, and leaves the entry file before the run, after it,
// or as after one of its lines; the other files are never changed.
TEST_F(DirfeedFault, WalkOverEveryCall)
{
	ASSERT_EQ(run().status, 0);
	std::string full = dir();
	std::vector<std::string> others = {read_file(t / "bbs/CONFIG.DAT"), read_file(t / "bbs/DATA/DIRS.DAT"),
	                                   read_file(t / "bbs/FILES/FILES.BBS")};
	for (const char *interval : {"HOSTTOOLS_COMMIT_MS=1000", "HOSTTOOLS_COMMIT_MS=0"}) {
		int n = 1;
		for (;; n++) {
			ASSERT_LT(n, 500) << "the log never came back empty";
			put_file(dirpath(), dir_file(old));
			std::string failed;
			run_result r = faulty(std::to_string(n), failed, interval);
			if (failed.empty()) {
				EXPECT_EQ(r.status, 0);
				EXPECT_EQ(timeless(dir()), timeless(full));
				break;
			}
			std::string what = std::string(interval) + ", call " + std::to_string(n) + ": " + failed;
			if (failed.rfind("console ", 0) == 0) {
				// The console is no part of the job: the run goes on, and says so at its end.
				EXPECT_EQ(r.status, 0) << what;
				EXPECT_EQ(timeless(dir()), timeless(full)) << what;
				EXPECT_EQ(r.err, counted(2, 1, 0, 0) + "dirfeed: standard output could not be written "
				                                       "(Input/output error); the run went on\n")
					<< what;
				continue;
			}
			std::string name = failed.substr(failed.find(' ') + 1);   // "op path"
			name = name.substr(0, name.find_first_of("\r\n"));
			// The .BAK's link that fails is made up for by a copy.
			std::string bak = t / "bbs/DATA/UPLOADS.BAK";
			bool backup = name.find("UPLOADS.BAK") != std::string::npos;
			EXPECT_TRUE(!file_exists(bak) || read_file(bak) == dir_file(old)) << what;
			std::remove(bak.c_str());
			if (backup && r.status == 0) {
				EXPECT_EQ(timeless(dir()), timeless(full)) << what;
				continue;
			}
			// A listed file that cannot be measured is counted as unreadable
			// and the import goes on. A failed look into the folder ends it
			// with status 1 and the folder's reason, the entries before it
			// kept; a listing that fails in the seam looks like an empty one
			// (the files are not found) unless the second look fails too.
			bool in_folder = name.ends_with("/");
			bool passed_over = failed.starts_with("stat ") || in_folder;
			if (in_folder && (failed.starts_with("open ") || r.status != 0)) {
				EXPECT_EQ(r.status, 1) << what;
				EXPECT_NE(r.err.find("dirfeed: FILES\\: " + std::string(std::strerror(EIO))),
				          std::string::npos)
					<< what << r.err;
			} else {
				EXPECT_EQ(r.status, passed_over ? 0 : 1) << what;
			}
			name = name.substr(name.find_last_of("/\\") + 1);
			name = name.substr(0, name.find(".$$$"));
			EXPECT_TRUE(passed_over || r.out.find(name) != std::string::npos) << what << r.out;
			std::string got = timeless(dir());
			bool known = passed_over;
			for (std::size_t k = 0; k <= 2; k++)
				known = known || got == after_lines(full, k);
			EXPECT_TRUE(known) << what;
			EXPECT_FALSE(file_exists(dirpath() + ".$$$")) << what;
			EXPECT_EQ((std::vector<std::string>{read_file(t / "bbs/CONFIG.DAT"),
			                                    read_file(t / "bbs/DATA/DIRS.DAT"),
			                                    read_file(t / "bbs/FILES/FILES.BBS")}),
			          others)
				<< what;
		}
		EXPECT_GT(n, 10);   // the walk went through the run, not around it
	}
}

// In-process: recno searches the entries newest first, those of the run
// before those the entry file had.
TEST(DirfeedSearch, RecnoNewestFirst)
{
	tmptree t;
	auto fresh = [&] {
		feed = dirfeed_state{};
		field_put(feed.syscfg.datadir, t.root + "/");
		feed.directories = {make_dir("Test", "TEST", "")};
	};
	fresh();
	put_file(t / "TEST.DIR",
	         dir_file({make_upload("A       .ZIP", "", 1, 1, ""), make_upload("B       .ARC", "", 1, 1, ""),
	                   make_upload("A       .ZIP", "", 1, 1, ""), make_upload("C       .ZIP", "", 1, 1, "")}));
	ASSERT_TRUE(dliscan1(0));
	EXPECT_EQ(feed.dl.numf, 4);
	EXPECT_EQ(recno(feed.dl, "A       .ZIP"), 1);
	EXPECT_EQ(recno(feed.dl, "C       .ZIP"), 4);
	EXPECT_EQ(recno(feed.dl, "????????.ARC"), 2);
	EXPECT_EQ(recno(feed.dl, "????????.ZIP"), 1);
	EXPECT_EQ(recno(feed.dl, "D       .ZIP"), -1);

	put_file(t / "TEST.DIR", "");
	fresh();
	ASSERT_TRUE(dliscan1(0));
	EXPECT_EQ(feed.dl.numf, 0);
	EXPECT_EQ(recno(feed.dl, "????????.???"), -1);
	EXPECT_EQ(read_file(t / "TEST.DIR"), std::string(uploadsrec_len, '\0'));
	feed = dirfeed_state{};
}
