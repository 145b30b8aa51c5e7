#include "dirlist.h"

#include "fixture.h"
#include "testkit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string dashes = std::string(79, '-') + "\r\n";

uploadsrec upload(const char *aligned, const char *description, uint32_t numbytes, uint32_t daten = 700000000,
                  const char *date = "08/26/93")
{
	return make_upload(aligned, description, numbytes, daten, date);
}

std::string line_of(const uploadsrec &u)
{
	std::string out;
	allfiles_entry(out, u);
	return out;
}

TEST(DirlistLines, AllfilesEntries)
{
	struct {
		uploadsrec u;
		const char *line;
	} cases[] = {
		{upload("PKZ204G .EXE", "PKZip 2.04g", 202574), "PKZ204G .EXE    198k 08/26/93 PKZip 2.04g\r\n"},
		// k as dirfeed's size line counts them: rounded up.
		{upload("A       .ZIP", "x", 1025), "A       .ZIP      2k 08/26/93 x\r\n"},
		{upload("A       .ZIP", "x", 1024), "A       .ZIP      1k 08/26/93 x\r\n"},
		{upload("EMPTY   .TXT", "", 0), "EMPTY   .TXT      0k 08/26/93 \r\n"},
		{upload("HUGE    .ISO", "DVD", 0xFFFFFFFFu), "HUGE    .ISO 4194304k 08/26/93 DVD\r\n"},
		// A short name is padded to the column; a date as it is stored.
		{upload("odd", "short name", 10), "odd               1k 08/26/93 short name\r\n"},
		{upload("B       .ZIP", "y", 10, 0, "1/2/3"), "B       .ZIP      1k 1/2/3 y\r\n"},
		// Control bytes (a tab too, and DEL) as "?"; CP437 as it is.
		{upload("C\x1b      .ZIP", "\x1b[31mred\r\nnext\tcol\x7f end", 1),
	         "C?      .ZIP      1k 08/26/93 ?[31mred??next?col? end\r\n"},
		{upload("CAF\x90    .TXT", "Caf\x82 \xB0\xB1", 1),
	         "CAF\x90    .TXT      1k 08/26/93 Caf\x82 \xB0\xB1\r\n"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(line_of(c.u), c.line);
	// Fields filled to the brim, without their NUL: their first n - 1 bytes.
	uploadsrec full = upload("X", "", 1);
	std::memset(full.filename, 'N', sizeof full.filename);
	std::memset(full.date, 'D', sizeof full.date);
	std::memset(full.description, 'd', sizeof full.description);
	full.description[30] = '\x1b';
	std::string desc(58, 'd');
	desc[30] = '?';
	EXPECT_EQ(line_of(full), std::string(12, 'N') + "      1k " + std::string(8, 'D') + " " + desc + "\r\n");
}

// A control byte is found wherever it lies in a long text.
TEST(DirlistLines, ControlBytesAnywhere)
{
	for (std::size_t at = 0; at < 20; at++)
		for (char c : {'\x00', '\x1f', '\x7f', '\t'}) {
			std::string text(20, '\x80'), out = "x";
			text[at] = c;
			append_shown(out, text);
			std::string expect = "x" + text;
			expect[at + 1] = '?';
			EXPECT_EQ(out, expect) << at;
		}
}

TEST(DirlistLines, AllfilesHeadsAndTotals)
{
	std::string out;
	allfiles_title(out, "Test\x07 BBS", "12/24/26", 0);
	EXPECT_EQ(out, "Test? BBS - all files, 12/24/26\r\n\r\n");
	out.clear();
	allfiles_title(out, "Test BBS", "12/24/26", 7);
	EXPECT_EQ(out, "Test BBS - files of the last 7 days, 12/24/26\r\n\r\n");
	out.clear();
	allfiles_title(out, "Test BBS", "12/24/26", 1);
	EXPECT_EQ(out, "Test BBS - files of the last 1 day, 12/24/26\r\n\r\n");
	struct {
		long files;
		uint64_t k;
		long dirs;
		const char *head, *total;
	} counts[] = {
		{0, 0, 0, "#3 Area: 0 files, 0k\r\n", "0 files, 0k in 0 directories\r\n"},
		{1, 5, 1, "#3 Area: 1 file, 5k\r\n", "1 file, 5k in 1 directory\r\n"},
		{2, 123456789012, 2, "#3 Area: 2 files, 123456789012k\r\n",
	         "2 files, 123456789012k in 2 directories\r\n"},
	};
	for (const auto &c : counts) {
		out.clear();
		allfiles_head(out, 3, "Area", c.files, c.k);
		EXPECT_EQ(out, c.head + dashes);
		out.clear();
		allfiles_total(out, c.files, c.k, c.dirs);
		EXPECT_EQ(out, c.total);
	}
	EXPECT_EQ(to_utf8("Caf\x82 \xB0\r\nnext\r\n"), "Café ░\nnext\n");
}

TEST(DirlistLines, FilesBbsLines)
{
	uploadsrec u = upload("PKZ204G .EXE", "PKZip 2.04g, the archiver", 202574, 0, "02/01/93");
	uploadsrec dateless = upload("README  .   ", "Read me", 12, 0, "");
	uploadsrec wild = upload("FOO?????.Z??", "Wild", 1, 0, "02/01/93");
	uploadsrec blank = upload("        .   ", "Nameless", 1, 0, "02/01/93");
	uploadsrec odd = upload("odd.zip  ", " Not aligned", 1);
	uploadsrec ctl = upload("A       .ZIP", "one\r\ntwo", 1, 0,
	                        "02\x1b"
	                        "01/93");
	struct {
		const uploadsrec *u;
		int format;
		const char *line;
	} cases[] = {
		{&u, 0, "PKZ204G.EXE PKZip 2.04g, the archiver\r\n"},
		{&u, 1, "PKZ204G.EXE 202574 PKZip 2.04g, the archiver\r\n"},
		{&u, 2, "PKZ204G.EXE 202574 02-01-93 PKZip 2.04g, the archiver\r\n"},
		{&dateless, 0, "README Read me\r\n"},
		// An empty date is still a word, so the description keeps its first.
		{&dateless, 2, "README 12 - Read me\r\n"},
		// Names that stand for no file are written all the same.
		{&wild, 0, "FOO?????.Z?? Wild\r\n"},
		{&blank, 1, " 1 Nameless\r\n"},
		{&ctl, 2, "A.ZIP 1 02?01-93 one??two\r\n"},
		{&odd, 0, "odd.zip  Not aligned\r\n"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(([&] {
				  std::string out;
				  files_line(out, *c.u, c.format);
				  return out;
			  })(),
		          c.line)
			<< c.format;
}

TEST(DirlistLines, JsonLine)
{
	uploadsrec u = upload("CAF\x90    .TXT", "Caf\x82 \"quoted\" \\ \x1b[1m", 1025, 1798675200, "12/31/26");
	u.numdloads = 7;
	field_put(u.upby, "Sysop #1");
	std::string out;
	json_line(out, json_head(4, "Area \xB0"), u);
	EXPECT_EQ(out, "{\"dir\":4,\"area\":\"Area ░\",\"file\":\"CAFÉ.TXT\",\"description\":\"Café \\\"quoted\\\" "
	               "\\\\ \\u001b[1m\",\"date\":\"12/31/26\",\"time\":1798675200,\"bytes\":1025,\"downloads\":7,"
	               "\"uploader\":\"Sysop #1\"}\n");
}

TEST(DirlistLines, NewEntries)
{
	EXPECT_EQ(new_since(1000000, 1), 1000000u - 86400);
	EXPECT_EQ(new_since(1000000, 365000), 0u);
	uploadsrec u = upload("A       .ZIP", "x", 1, 500);
	EXPECT_TRUE(is_new(u, 500));
	EXPECT_TRUE(is_new(u, 0));
	EXPECT_FALSE(is_new(u, 501));
}

// Runs the real dirlist in a BBS tree: directory 0 "Sysop" (no entry
// file), 1 "DOS Utilities" (three entries, its files in FILES/DOS/), 2
// "Games" (one entry), 3 "Copies" (no entry file; the folder of 1).
struct DirlistRun : testing::Test {
	tmptree t;
	std::vector<uploadsrec> dos, games;
	void SetUp() override
	{
		put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Test BBS")));
		put_file(t / "bbs/DATA/DIRS.DAT", records_of(std::vector<directoryrec>{
							  make_dir("Sysop", "SYSOP", "FILES\\SYSOP\\"),
							  make_dir("DOS Utilities", "DOS", "FILES\\DOS\\"),
							  make_dir("Games", "GAMES", "FILES\\GAMES\\"),
							  make_dir("Copies", "COPIES", "FILES\\DOS\\"),
						  }));
		dos = {upload("PKZ204G .EXE", "PKZip 2.04g", 202574, 733000000, "03/24/93"),
		       upload("LIST90H .ZIP", "Vernon Buerg's LIST", 95012, 732000000, "03/13/93"),
		       upload("README  .   ", "Read this first", 1025, 731000000, "03/01/93")};
		games = {upload("DOOM    .ZIP", "Doom shareware", 2400000, 760000000, "01/30/94")};
		put_file(t / "bbs/DATA/DOS.DIR", dir_file(dos, 733000000));
		put_file(t / "bbs/DATA/GAMES.DIR", dir_file(games, 760000000));
	}
	run_result run(const std::vector<std::string> &args, const run_opts &o = {}, const char *exe = DIRLIST_EXE)
	{
		return run_prog(exe, args, t / "bbs", o);
	}
	std::string list(const std::vector<std::string> &args, int status = 0)
	{
		std::vector<std::string> a = args;
		a.insert(a.end(), {"-o", "LIST.OUT"});
		run_result r = run(a);
		EXPECT_EQ(r.status, status) << r.err;
		EXPECT_EQ(r.out, "");
		return read_file(t / "bbs/LIST.OUT");
	}
};

std::string today()
{
	std::time_t now = std::time(nullptr);
	char s[16];
	std::strftime(s, sizeof s, "%m/%d/%y", std::localtime(&now));
	return s;
}

std::string lines_of(const std::vector<uploadsrec> &entries)
{
	std::string s;
	for (const uploadsrec &u : entries)
		s += line_of(u);
	return s;
}

TEST_F(DirlistRun, AllFilesOfEveryDirectoryWithAnEntryFile)
{
	std::string expect = "Test BBS - all files, " + today() + "\r\n\r\n" + "#1 DOS Utilities: 3 files, 293k\r\n" +
	                     dashes + lines_of(dos) + "\r\n" + "#2 Games: 1 file, 2344k\r\n" + dashes +
	                     lines_of(games) + "\r\n" + "4 files, 2637k in 2 directories\r\n";
	EXPECT_EQ(list({}), expect);
	EXPECT_EQ(list({"--all"}), expect);
	EXPECT_EQ(list({"--format", "allfiles", "2", "1", "2"}), expect);
	// A directory named that has no entry file is one without entries.
	EXPECT_EQ(list({"3", "2"}), "Test BBS - all files, " + today() + "\r\n\r\n" + "#2 Games: 1 file, 2344k\r\n" +
	                                    dashes + lines_of(games) + "\r\n" + "#3 Copies: 0 files, 0k\r\n" + dashes +
	                                    "\r\n" + "1 file, 2344k in 2 directories\r\n");
	// Standard output gets the same bytes (here in UTF-8, whose LF line
	// ends every system's pipe keeps).
	run_result r = run({"--charset", "utf-8", "2"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.out, to_utf8("Test BBS - all files, " + today() + "\r\n\r\n" + "#2 Games: 1 file, 2344k\r\n" +
	                         dashes + lines_of(games) + "\r\n" + "1 file, 2344k in 1 directory\r\n"));
	EXPECT_EQ(run({"-o", "-", "--charset", "utf-8", "2"}).out, r.out);
	EXPECT_FALSE(file_exists(t / "bbs/-"));
	EXPECT_FALSE(file_exists(t / "bbs/DATA/SYSOP.DIR"));
	EXPECT_FALSE(file_exists(t / "bbs/DATA/COPIES.DIR"));
	// An older list is replaced whole, its permission bits kept.
	put_file(t / "bbs/LIST.OUT", std::string(20000, 'o'));
	std::filesystem::permissions(t / "bbs/LIST.OUT", std::filesystem::perms(0640));
	EXPECT_EQ(list({}), expect);
	if (!missing_feature(test_feature::posix_files)) {
		EXPECT_EQ(std::filesystem::status(t / "bbs/LIST.OUT").permissions(), std::filesystem::perms(0640));
	}
}

TEST_F(DirlistRun, NewEntriesOnly)
{
	auto now = static_cast<uint32_t>(std::time(nullptr));
	std::vector<uploadsrec> mixed = {upload("FUTURE  .ZIP", "Clock ahead", 10, now + 86400),
	                                 upload("RECENT  .ZIP", "Two days old", 2048, now - 2 * 86400),
	                                 upload("OLD     .ZIP", "Ten days old", 10, now - 10 * 86400)};
	put_file(t / "bbs/DATA/DOS.DIR", dir_file(mixed, now));
	EXPECT_EQ(list({"--new", "5"}), "Test BBS - files of the last 5 days, " + today() + "\r\n\r\n" +
	                                        "#1 DOS Utilities: 2 files, 3k\r\n" + dashes + line_of(mixed[0]) +
	                                        line_of(mixed[1]) + "\r\n" + "2 files, 3k in 1 directory\r\n");
	EXPECT_EQ(list({"--new", "1", "--format", "0", "1"}), "FUTURE.ZIP Clock ahead\r\n");
	run_result r = run({"--new", "30", "--format", "json", "1"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
	// Nothing new anywhere: the title and the totals.
	put_file(t / "bbs/DATA/DOS.DIR", dir_file({mixed[2]}, now));
	EXPECT_EQ(list({"--new", "5"}),
	          "Test BBS - files of the last 5 days, " + today() + "\r\n\r\n" + "0 files, 0k in 0 directories\r\n");
}

TEST_F(DirlistRun, Utf8AndControlBytes)
{
	put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Caf\x82\x1b[2J BBS")));
	std::vector<uploadsrec> odd = {upload("CAF\x90    .TXT", "\xDA\xC4\xBF Men\x81 \x1b[5mblink\r\nhack", 10)};
	put_file(t / "bbs/DATA/GAMES.DIR", dir_file(odd, 0));
	std::string cp437 = "Caf\x82?[2J BBS - all files, " + today() + "\r\n\r\n" + "#2 Games: 1 file, 1k\r\n" +
	                    dashes + "CAF\x90    .TXT      1k 08/26/93 \xDA\xC4\xBF Men\x81 ?[5mblink??hack\r\n\r\n" +
	                    "1 file, 1k in 1 directory\r\n";
	EXPECT_EQ(list({"2"}), cp437);
	EXPECT_EQ(list({"2", "--charset", "cp437"}), cp437);
	EXPECT_EQ(list({"2", "--charset", "utf-8"}),
	          "Café?[2J BBS - all files, " + today() + "\n\n" + "#2 Games: 1 file, 1k\n" + std::string(79, '-') +
	                  "\n" + "CAFÉ    .TXT      1k 08/26/93 ┌─┐ Menü ?[5mblink??hack\n\n" +
	                  "1 file, 1k in 1 directory\n");
	EXPECT_EQ(list({"2", "--format", "0"}), "CAF\x90.TXT \xDA\xC4\xBF Men\x81 ?[5mblink??hack\r\n");
	EXPECT_EQ(list({"2", "--format", "json"}),
	          "{\"dir\":2,\"area\":\"Games\",\"file\":\"CAFÉ.TXT\",\"description\":\"┌─┐ Menü "
	          "\\u001b[5mblink\\u000d\\u000ahack\",\"date\":\"08/26/93\",\"time\":700000000,\"bytes\":10,"
	          "\"downloads\":0,\"uploader\":\"Sysop #1\"}\n");
}

// On a terminal whose character set is UTF-8 a CP437 list is shown as the
// BBS shows it, its columns kept; on any other terminal 0x80 to 0x9F are
// "?" too. A pipe gets the bytes of the list.
TEST_F(DirlistRun, Cp437ListOnATerminal)
{
	SKIP_WITHOUT(terminal);
	std::vector<uploadsrec> odd = {upload("CAF\x90    .TXT",
	                                      "Stra\xe1"
	                                      "e \x9b[1m \x1b[2J",
	                                      10)};
	put_file(t / "bbs/DATA/GAMES.DIR", dir_file(odd, 0));
	struct {
		const char *locale;
		std::string line, json;   // the terminal's own LF -> CR LF aside
	} cases[] = {
		{"C",
	         "CAF?    .TXT      1k 08/26/93 Stra\xe1"
	         "e ?[1m ?[2J\r",
	         "\"file\":\"CAFÉ.TXT\""},
		{"C.UTF-8", "CAFÉ    .TXT      1k 08/26/93 Straße ¢[1m ?[2J\r", "\"file\":\"CAFÉ.TXT\""},
	};
	for (const auto &c : cases) {
		if (!locale_exists(c.locale))
			GTEST_SKIP() << "no locale " << c.locale << " here to give a terminal UTF-8";
		run_result r = run_on_terminal(DIRLIST_EXE, {"2"}, t / "bbs", c.locale);
		EXPECT_EQ(r.status, 0) << c.locale;
		EXPECT_NE(r.out.find(c.line), std::string::npos) << c.locale << r.out;
		r = run_on_terminal(DIRLIST_EXE, {"--format", "json", "2"}, t / "bbs", c.locale);
		EXPECT_NE(r.out.find(c.json), std::string::npos) << c.locale << r.out;
	}
	run_result piped = run({"--format", "0", "2"});
	EXPECT_EQ(piped.out, "CAF\x90.TXT Stra\xe1"
	                     "e \x9b[1m ?[2J\r\n");
}

// The entries of the .DIR file at path, as (name, description) pairs.
std::vector<std::pair<std::string, std::string>> names_and_descriptions(const std::string &path)
{
	std::string bytes = read_file(path);
	auto head = record_at<uploadsrec>(bytes, 0);
	std::vector<std::pair<std::string, std::string>> v;
	for (uint32_t k = 1; k <= head.numbytes; k++) {
		auto u = record_at<uploadsrec>(bytes, k * sizeof(uploadsrec));
		v.emplace_back(field_str(u.filename), field_str(u.description));
	}
	return v;
}

// dirlist --format N, then dirfeed N of that list into an empty directory
// of the same folder, gives the same names and descriptions in the same
// order, but for the entries that cannot come back: a name that stands for
// no file, one that begins with a byte above 127 (a comment line to
// dirfeed), an empty description, a file not in the folder.
TEST_F(DirlistRun, RoundTripThroughDirfeed)
{
	std::vector<uploadsrec> entries = {
		upload("PKZ204G .EXE", "PKZip 2.04g, the archiver everybody uses", 202574, 0, "02/01/93"),
		upload("README  .   ", "Read this first: 100% of it, %s %d", 1025),
		upload("4DOS    .ZIP", "4DOS 4.02  two  blanks inside  and after  ", 301221),
		upload("Q-EDIT  .Z_P", std::string(58, 'q').c_str(), 5),
		upload("D\x82J\x85    .TXT", "Accents d\x82j\x85 vus \xB0\xB1\xB2", 7, 0, ""),
		upload("FOO?????.ZIP", "A wildcard name", 1),
		upload("\x80XTRA   .ZIP", "A name that begins above 127", 1),
		upload("NODESC  .ZIP", "", 1),
		upload("GONE    .ZIP", "Its file is not in the folder", 1),
	};
	const int back = 5;   // the first five come back
	for (int i : {0, 1, 2, 3, 4, 7})
		put_file(t / "bbs/FILES/DOS/" + listed_name(entries[i]), std::string(entries[i].numbytes, 'x'));
	put_file(t / "bbs/DATA/DOS.DIR", dir_file(entries, 0));
	auto before = names_and_descriptions(t / "bbs/DATA/DOS.DIR");
	before.resize(back);
	for (const char *format : {"0", "1", "2"}) {
		SCOPED_TRACE(format);
		std::error_code ec;
		std::filesystem::remove(t / "bbs/DATA/COPIES.DIR", ec);
		run_result r = run({"--format", format, "1", "-o", "FILES/DOS/FILES.BBS"});
		ASSERT_EQ(r.status, 0) << r.err;
		r = run_prog(DIRFEED_EXE, {"--charset", "cp437", "3", format}, t / "bbs");
		EXPECT_EQ(r.status, 0) << r.out << r.err;
		EXPECT_EQ(names_and_descriptions(t / "bbs/DATA/COPIES.DIR"), before) << r.out;
	}
}

TEST_F(DirlistRun, BadEntryCountLeavesThatDirectoryOut)
{
	std::string bad = dir_file(dos, 0);
	auto head = record_at<uploadsrec>(bad, 0);
	head.numbytes = 5;
	std::memcpy(bad.data(), &head, sizeof head);
	put_file(t / "bbs/DATA/DOS.DIR", bad);
	std::vector<std::string> args = {"-o", "LIST.OUT"};
	run_result r = run(args);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "DATA\\DOS.DIR: bad entry count 5.\n");
	EXPECT_EQ(read_file(t / "bbs/LIST.OUT"), "Test BBS - all files, " + today() + "\r\n\r\n" +
	                                                 "#2 Games: 1 file, 2344k\r\n" + dashes + lines_of(games) +
	                                                 "\r\n" + "1 file, 2344k in 1 directory\r\n");
	r = run({"--format", "json", "1"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
}

// The list into a file replaces an older one whole, or leaves it as it was.
TEST_F(DirlistRun, OutputThatCannotBeWritten)
{
	make_folder(t / "bbs/FOLDER");
	struct {
		const char *to;
		int err;
	} places[] = {{"NOWHERE/LIST.OUT", ENOENT}, {"FOLDER", EISDIR}};
	for (const auto &p : places) {
		run_result r = run({"-o", p.to});
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, std::string("Couldn't write '") + p.to + "'\ndirlist: " + p.to + ": " +
		                         std::strerror(p.err) + "\n");
		EXPECT_EQ(r.status, 1);
	}
	for (const char *fault : {"create:LIST.OUT.$$$", "write:LIST.OUT.$$$", "sync:LIST.OUT.$$$",
	                          "close:LIST.OUT.$$$", "rename:LIST.OUT"}) {
		put_file(t / "bbs/LIST.OUT", "old");
		std::string before = tree_snapshot(t.root);
		run_opts o;
		o.env = {std::string("HOSTTOOLS_FAULT=") + fault};
		run_result r = run({"-o", "LIST.OUT"}, o, DIRLIST_FAULTY_EXE);
		EXPECT_EQ(r.err,
		          std::string("Couldn't write 'LIST.OUT'\ndirlist: LIST.OUT: ") + std::strerror(EIO) + "\n")
			<< fault;
		EXPECT_EQ(r.status, 1) << fault;
		EXPECT_EQ(tree_snapshot(t.root), before) << fault;
	}
	run_opts o;
	o.env = {"HOSTTOOLS_FAULT=write:-"};
	run_result r = run({}, o, DIRLIST_FAULTY_EXE);
	EXPECT_EQ(r.err, std::string("dirlist: error writing standard output: ") + std::strerror(EIO) + "\n");
	EXPECT_EQ(r.status, 1);
	if (missing_feature(test_feature::posix_files))
		GTEST_SKIP() << "no /dev/full nor a closed pipe for a run's standard output here";
	o = {};
	o.stdout_file = "/dev/full";
	r = run({}, o);
	EXPECT_EQ(r.err, std::string("dirlist: error writing standard output: ") + std::strerror(ENOSPC) + "\n");
	EXPECT_EQ(r.status, 1);
	// A reader that went away (| head) is no error to tell, as for cat.
	o = {};
	o.close_stdout = true;
	r = run({}, o);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 1);
}

// Every I/O call of a run into -o FILE in turn: each failure ends with
// status 1 and its message, leaves FILE as before or whole (an entry file
// that failed is left out of it), no FILE.$$$ beside it, and the BBS's
// files as they were. The walk ends at the first call the run no longer
// reaches, which is a run that lists everything.
TEST_F(DirlistRun, EveryCallOfARunIntoAFile)
{
	std::string want = list({}), log = t / "fault.log", data = tree_snapshot(t / "bbs/DATA");
	std::string title = "Test BBS - all files, " + today() + "\r\n\r\n";
	int n = 1;
	for (;; n++) {
		put_file(t / "bbs/LIST.OUT", "old");
		std::error_code ec;
		std::filesystem::remove(log, ec);
		run_opts o;
		o.env = {"HOSTTOOLS_FAULT=" + std::to_string(n), "HOSTTOOLS_FAULT_LOG=" + log};
		run_result r = run({"-o", "LIST.OUT"}, o, DIRLIST_FAULTY_EXE);
		std::string now = read_file(t / "bbs/LIST.OUT");
		EXPECT_FALSE(file_exists(t / "bbs/LIST.OUT.$$$")) << n;
		EXPECT_EQ(tree_snapshot(t / "bbs/DATA"), data) << n;
		if (!file_exists(log)) {
			EXPECT_EQ(r.status, 0) << n << r.err;
			EXPECT_EQ(now, want) << n;
			break;
		}
		EXPECT_EQ(r.status, 1) << n;
		EXPECT_NE(r.err, "") << n;
		bool whole = now.starts_with(title) &&
		             (now.ends_with(" directories\r\n") || now.ends_with(" directory\r\n"));
		EXPECT_TRUE(now == "old" || whole) << n << ": " << now;
	}
	// CONFIG.DAT, DIRS.DAT, two entry files, the list's create, write, sync,
	// close and rename at least.
	EXPECT_GE(n, 9);
}

// The same calls, each an allocation that fails instead: the run ends
// there, as out of memory, FILE as before and no FILE.$$$ left.
TEST_F(DirlistRun, OutOfMemoryAtEveryCallOfARunIntoAFile)
{
	std::string log = t / "fault.log";
	for (int n = 1;; n++) {
		put_file(t / "bbs/LIST.OUT", "old");
		std::error_code ec;
		std::filesystem::remove(log, ec);
		run_opts o;
		o.env = {"HOSTTOOLS_FAULT=" + std::to_string(n), "HOSTTOOLS_FAULT_NOMEM=1",
		         "HOSTTOOLS_FAULT_LOG=" + log};
		run_result r = run({"-o", "LIST.OUT"}, o, DIRLIST_FAULTY_EXE);
		EXPECT_FALSE(file_exists(t / "bbs/LIST.OUT.$$$")) << n;
		if (!file_exists(log)) {
			EXPECT_EQ(r.status, 0) << n << r.err;
			break;
		}
		EXPECT_EQ(r.err, "dirlist: out of memory\n") << n;
		EXPECT_EQ(read_file(t / "bbs/LIST.OUT"), "old") << n;
	}
}

// A run into -o FILE killed at any moment leaves FILE as before or whole.
TEST_F(DirlistRun, KilledRunIntoAFile)
{
	std::string want = list({});
	for (long delay : {0L, 300L, 1000L, 2000L, 4000L, 8000L}) {
		put_file(t / "bbs/LIST.OUT", "old");
		run_opts o;
		o.kill_after_us = delay;
		run({"-o", "LIST.OUT"}, o);
		std::string now = read_file(t / "bbs/LIST.OUT");
		EXPECT_TRUE(now == "old" || now == want) << delay << ": " << now.size() << " bytes";
	}
}

// Refusals come before any file is opened (here there is none to open),
// but for a directory that DIRS.DAT does not hold.
TEST_F(DirlistRun, CommandLines)
{
	const std::string try_help = "Try 'dirlist --help'.\n";
	struct {
		std::vector<std::string> args;
		const char *err;
	} refused[] = {
		{{"--format", "3"}, "dirlist: bad value for --format: '3'\n"},
		{{"--new", "0"}, "dirlist: bad value for --new: '0'\n"},
		{{"--new", "-1"}, "dirlist: bad value for --new: '-1'\n"},
		{{"--charset", "latin1"}, "dirlist: bad value for --charset: 'latin1'\n"},
		{{"--bogus"}, "dirlist: unknown option '--bogus'\n"},
		{{"--format", "json", "--charset", "utf-8"}, "dirlist: --charset goes with --format allfiles only\n"},
		{{"--all", "1"}, "dirlist: give directory numbers or --all, not both\n"},
		{{"--format", "1"}, "dirlist: --format 1 lists one directory: name it\n"},
		{{"--format", "2", "--all"}, "dirlist: --format 2 lists one directory: name it\n"},
	};
	tmptree empty;
	for (const auto &c : refused) {
		run_result r = run_prog(DIRLIST_EXE, c.args, empty.root);
		EXPECT_EQ(r.status, 2) << c.err;
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, c.err + try_help);
	}
	run_result r = run({"1", "4"});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "dirlist: no directory 4 (DIRS.DAT holds directories 0 to 3)\n");
	r = run({"x"});
	EXPECT_EQ(r.err, "dirlist: no directory x (DIRS.DAT holds directories 0 to 3)\n");
	r = run({"--format", "0", "1", "2"});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "dirlist: --format 0 lists one directory: name only one\n" + try_help);
	// A directory named twice counts once.
	EXPECT_EQ(list({"--format", "0", "2", "2"}), "DOOM.ZIP Doom shareware\r\n");
	r = run_prog(DIRLIST_EXE, {"--help"}, empty.root);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out.rfind("Usage: dirlist", 0), 0u);
	r = run_prog(DIRLIST_EXE, {"1"}, empty.root);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err.rfind("CONFIG.DAT NOT FOUND.\n", 0), 0u);
}

// Everything is opened for reading only: a tree this user may not write
// is listed as any other.
TEST_F(DirlistRun, ReadOnlyTree)
{
	SKIP_WITHOUT(drop_privileges);
	std::string expect = list({"--format", "json"});
	for (const char *f : {"bbs/CONFIG.DAT", "bbs/DATA/DIRS.DAT", "bbs/DATA/DOS.DIR", "bbs/DATA/GAMES.DIR"})
		std::filesystem::permissions(t / f, std::filesystem::perms(0444));
	std::filesystem::permissions(t / "bbs/DATA", std::filesystem::perms(0555));
	run_opts o;
	o.as_nobody = true;
	run_result r = run({"--format", "json"}, o);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, expect);
}

}   // namespace
