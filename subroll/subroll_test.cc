#include "subroll.h"

#include "cmdline.h"
#include "fixture.h"
#include "testkit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

static const std::string head1 = "Base  ReadSL  PostSL AR Name                                      Age  Max C\r\r\n";
static const std::string head2 = "----  ------  ------ -- ----------------------------------------- ---  --- -\r\r\n";

TEST(SubrollRow, ColumnsLineUpWithTheHeader)
{
	subboardrec s = make_sub("General", 10, 20, 0, 0, 200, 0);
	EXPECT_EQ(base_row(0, s), "  1     10      20      General                                    0   200 A\r\n");
	s = make_sub("Sysops", 255, 255, 0x0006, 21, 999, 2);
	EXPECT_EQ(base_row(98, s), " 99    255     255   C  Sysops                                    21   999 C\r\n");
	// A three-digit base number and wide values push the rest to the right.
	s = make_sub("Wide", 1, 2, 0x8000, 100, 65535, -1);
	EXPECT_EQ(base_row(99, s), " 100      1       2   P  Wide" + std::string(38, ' ') + "100   65535 @\r\n");
}

TEST(SubrollRow, ArLetterIsTheHighestSetBit)
{
	struct {
		uint16_t ar;
		const char *text;
	} cases[] = {{0, ""}, {0x0001, "A"}, {0x0006, "C"}, {0x8000, "P"}, {0xFFFF, "P"}};
	for (const auto &c : cases) {
		char s2[3] = {'x', 'x', 'x'};
		ar_text(c.ar, s2);
		EXPECT_STREQ(s2, c.text) << c.ar;
	}
}

TEST(SubrollRow, NamesShortFullAndUnterminated)
{
	// Two bytes of value 3 widen the name column by two blanks; the bytes
	// themselves are printed as they are.
	subboardrec s = make_sub("A\3B\3", 1, 1, 0, 0, 1, 0);
	EXPECT_EQ(spaces(s.name), 2);
	EXPECT_EQ(base_row(0, s),
	          "  1      1       1      A\3B\3" + std::string(36 + 2 + 2 + 1, ' ') + "0     1 A\r\n");
	std::string forty(40, 'N');
	s = make_sub(forty.c_str(), 1, 1, 0, 0, 1, 0);
	EXPECT_EQ(base_row(0, s), "  1      1       1      " + forty + "   0     1 A\r\n");
	// 41 bytes without a NUL: the name is its first 40 characters.
	std::memset(s.name, 'Q', sizeof s.name);
	EXPECT_EQ(base_row(0, s), "  1      1       1      " + std::string(40, 'Q') + "   0     1 A\r\n");
}

// Runs the real subroll in a temporary BBS tree whose print command saves
// the page to PRINTED in the main folder.
struct SubrollRun : testing::Test {
	tmptree t;
	std::string bin;
	void SetUp() override
	{
		bin = t / "bin";
		printer("cat > PRINTED\n");
		put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Test BBS")));
	}
	void printer(const std::string &script)
	{
		put_file(bin + "/lp", "#!/bin/sh\n" + script);
		fs::permissions(bin + "/lp", fs::perms(0755));
	}
	void subs(const std::vector<subboardrec> &recs, std::size_t extra = 0)
	{
		put_file(t / "bbs/DATA/SUBS.DAT", records_of(recs) + std::string(extra, '\x55'));
	}
	run_result run(run_opts o = {}) { return run_args({}, o); }
	run_result run_args(const std::vector<std::string> &args, run_opts o = {}, const std::string &exe = SUBROLL_EXE)
	{
		if (o.path_set.empty())
			o.path_set = bin + ":/usr/bin:/bin";
		return run_prog(exe, args, t / "bbs", o);
	}
	std::string printed() { return read_file(t / "bbs/PRINTED"); }
};

// The page of sample_subs() as the printer gets it.
static std::string sample_page()
{
	std::string page = "Message base listing for Test BBS\r\n\r\n" + head1 + head2;
	std::vector<subboardrec> subs = sample_subs();
	for (std::size_t i = 0; i < subs.size(); i++) {
		std::string row = base_row(static_cast<int>(i), subs[i]);
		page += row.insert(row.size() - 1, "\r");
	}
	return page + "\f";
}

TEST_F(SubrollRun, EmptyListGivesTitleHeaderAndFormFeed)
{
	SKIP_WITHOUT(print_command);
	subs({});
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(printed(), "Message base listing for Test BBS\r\n\r\n" + head1 + head2 + "\f");
}

TEST_F(SubrollRun, WholePageByteForByte)
{
	SKIP_WITHOUT(print_command);
	subs({make_sub("General", 10, 20, 0, 0, 200, 0), make_sub("Games", 5, 6, 0x0001, 13, 50, 1)});
	ASSERT_EQ(run().status, 0);
	EXPECT_EQ(printed(),
	          "Message base listing for Test BBS\r\n\r\n" + head1 + head2 +
	                  "  1     10      20      General                                    0   200 A\r\r\n"
	                  "  2      5       6   A  Games                                     13    50 B\r\r\n"
	                  "\f");
}

TEST_F(SubrollRun, RecordCounts)
{
	SKIP_WITHOUT(print_command);
	struct {
		std::size_t records, extra, rows;
	} cases[] = {{1, 37, 1}, {300, 0, 254}};
	for (const auto &c : cases) {
		subs(std::vector<subboardrec>(c.records, make_sub("Base", 1, 1, 0, 0, 1, 0)), c.extra);
		ASSERT_EQ(run().status, 0);
		std::string page = printed();
		std::size_t rows = 0;
		for (std::size_t at = 0; (at = page.find("Base        ", at)) != std::string::npos; at++)
			rows++;
		EXPECT_EQ(rows, c.rows) << c.records;
	}
	EXPECT_NE(printed().find(" 254      1       1      Base"), std::string::npos);
	EXPECT_EQ(printed().find(" 255 "), std::string::npos);
}

TEST_F(SubrollRun, ShortConfigWithEmptyDataDirUsesTheMainFolder)
{
	SKIP_WITHOUT(print_command);
	configrec c;
	std::memset(&c, 0, sizeof c);
	put_file(t / "bbs/CONFIG.DAT", bytes_of(c).substr(0, 1000));
	put_file(t / "bbs/subs.dat", records_of(std::vector<subboardrec>{make_sub("X", 1, 1, 0, 0, 1, 0)}));
	run_result r = run();
	ASSERT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "(CONFIG.DAT has 1000 bytes, not 5660: the rest is taken as zero)\n");
	EXPECT_EQ(printed().substr(0, 29), "Message base listing for \r\n\r\n");
}

TEST_F(SubrollRun, FindsDataFilesInAnyLetterCase)
{
	SKIP_WITHOUT(print_command);
	put_file(t / "bbs/data/subs.dat", records_of(sample_subs()));
	ASSERT_EQ(run().status, 0);
	EXPECT_NE(printed().find("Co-Sysops"), std::string::npos);
}

TEST_F(SubrollRun, PrintCommandFailures)
{
	SKIP_WITHOUT(print_command);
	subs(sample_subs());
	printer("cat > PRINTED; exit 3\n");
	run_result r = run();
	EXPECT_EQ(r.out, "Cannot access printer\n");
	EXPECT_EQ(r.err, "(the print command 'lp' ended with status 3)\n");
	EXPECT_EQ(r.status, 1);

	// No print command at all: nothing is sent.
	std::remove((t / "bbs/PRINTED").c_str());
	run_opts none;
	none.path_set = t / "nowhere";
	r = run(none);
	EXPECT_EQ(r.out, "Cannot access printer\n");
	EXPECT_EQ(r.err,
	          std::string("subroll: lp: ") + std::strerror(ENOENT) +
	                  "\n(the print command 'lp' could not be started; -o FILE writes the page to a file)\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_FALSE(file_exists(t / "bbs/PRINTED"));
}

// What the print command says (its request number) reaches the sysop, on
// standard error, where it cannot be taken for the tool's own words.
TEST_F(SubrollRun, PrintCommandSpeaksOnStandardError)
{
	SKIP_WITHOUT(print_command);
	subs(sample_subs());
	printer("cat > PRINTED; echo 'request id is lp-42 (1 file(s))'\n");
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "request id is lp-42 (1 file(s))\n");
	EXPECT_EQ(printed(), sample_page());
}

// Where the page goes to the device prn (Windows), Wine gives none.
TEST_F(SubrollRun, PrinterDeviceMissing)
{
	if (!missing_feature(test_feature::print_command))
		GTEST_SKIP() << "the page goes to a print command here";
	if (!running_under_wine())
		GTEST_SKIP() << "on Windows itself prn may be a real printer, which this test would feed";
	subs(sample_subs());
	run_result r = run();
	EXPECT_EQ(r.out, "Cannot access printer\n");
	EXPECT_TRUE(
		r.err.ends_with("(the printer device prn could not be opened; -o FILE writes the page to a file)\n"))
		<< r.err;
	EXPECT_EQ(r.status, 1);
}

TEST_F(SubrollRun, MissingFiles)
{
	const std::string missing = std::strerror(ENOENT);
	run_result r = run();
	EXPECT_EQ(r.out, "DATA\\SUBS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err, "subroll: DATA\\SUBS.DAT: " + missing + "\n");
	EXPECT_EQ(r.status, 1);

	make_folder(t / "bbs/DATA/SUBS.DAT");
	r = run();
	EXPECT_EQ(r.out, "DATA\\SUBS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err, std::string("subroll: DATA\\SUBS.DAT: ") + std::strerror(EISDIR) + "\n");
	EXPECT_EQ(r.status, 1);

	std::remove((t / "bbs/CONFIG.DAT").c_str());
	r = run();
	EXPECT_EQ(r.out, "CONFIG.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err, "subroll: CONFIG.DAT: " + missing + "\n");
	EXPECT_EQ(r.status, 1);
}

// A file that opened but whose read failed is no missing file. Nothing
// reaches the printer.
TEST_F(SubrollRun, ReadThatFails)
{
	subs(sample_subs());
	const std::string eio = std::strerror(EIO);
	struct {
		const char *fault, *file;
	} cases[] = {{"read:SUBS.DAT", "DATA\\SUBS.DAT"}, {"read:CONFIG.DAT", "CONFIG.DAT"}};
	for (const auto &c : cases) {
		run_opts o;
		o.env = {std::string("HOSTTOOLS_FAULT=") + c.fault};
		run_result r = run_args({}, o, SUBROLL_FAULTY_EXE);
		EXPECT_EQ(r.out, std::string("Error reading ") + c.file + "\n") << c.fault;
		EXPECT_EQ(r.err, std::string("subroll: ") + c.file + ": " + eio + "\n") << c.fault;
		EXPECT_EQ(r.status, 1) << c.fault;
		EXPECT_FALSE(file_exists(t / "bbs/PRINTED"));
		// With the page on standard output, the messages go beside it.
		r = run_args({"-o", "-"}, o, SUBROLL_FAULTY_EXE);
		EXPECT_EQ(r.out, "") << c.fault;
		EXPECT_EQ(r.err, std::string("Error reading ") + c.file + "\nsubroll: " + c.file + ": " + eio + "\n")
			<< c.fault;
		EXPECT_EQ(r.status, 1) << c.fault;
	}
}

// CONFIG.DAT and SUBS.DAT are opened for writing too, so a file that may
// not be written counts as missing. Permission bits do not stop root, so
// the run drops to an unprivileged user; on Windows the read-only
// attribute that chmod sets binds every user.
TEST_F(SubrollRun, ReadOnlyFilesCountAsMissing)
{
	run_opts nobody;
	if (!missing_feature(test_feature::posix_files)) {
		SKIP_WITHOUT(drop_privileges);
		nobody.as_nobody = true;
	} else if (running_under_wine()) {
		GTEST_SKIP() << "Wine lets a process of the Unix user root write a read-only file";
	}
	subs(sample_subs());
	const std::string denied = std::strerror(EACCES);
	fs::permissions(t / "bbs/DATA/SUBS.DAT", fs::perms(0444));
	run_result r = run(nobody);
	EXPECT_EQ(r.out, "DATA\\SUBS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err, "subroll: DATA\\SUBS.DAT: " + denied +
	                         "\n(DATA\\SUBS.DAT is there, but may not be written by this user)\n");
	fs::permissions(t / "bbs/CONFIG.DAT", fs::perms(0444));
	r = run(nobody);
	EXPECT_EQ(r.out, "CONFIG.DAT NOT FOUND.\n");
	EXPECT_EQ(r.err,
	          "subroll: CONFIG.DAT: " + denied + "\n(CONFIG.DAT is there, but may not be written by this user)\n");
	EXPECT_EQ(r.status, 1);
}

// Help, version and refusals never touch a file or the printer.
TEST_F(SubrollRun, CommandLines)
{
	subs(sample_subs());
	std::string before = tree_snapshot(t.root);
	const std::string usage = "Usage: subroll [OPTION]...\n";
	const std::string version = std::string("subroll ") + hosttools_version() + "\n";
	struct {
		std::vector<std::string> args;
		int status;
		std::string first_line;
	} cases[] = {
		{{"--help"}, 0, usage},
		{{"-h"}, 0, usage},
		{{"-?"}, 0, usage},
		{{"/?"}, 0, usage},
		{{"-o", "PAGE.PRN", "--version"}, 0, version},
		{{"--bogus"}, 1, "subroll: unknown option '--bogus'\n"},
		{{"-x"}, 1, "subroll: unknown option '-x'\n"},
		{{"-o", "PAGE.PRN", "--bogus"}, 1, "subroll: unknown option '--bogus'\n"},
		{{"-o", "-", "--bogus"}, 1, "subroll: unknown option '--bogus'\n"},
		{{"-o", "-", "extra"}, 1, "subroll: unexpected argument 'extra'\n"},
		{{"extra"}, 1, "subroll: unexpected argument 'extra'\n"},
		{{"--", "-o"}, 1, "subroll: unexpected argument '-o'\n"},
		{{"-o"}, 1, "subroll: bad value for -o: ''\n"},
		{{"--output="}, 1, "subroll: bad value for --output: ''\n"},
		{{"--drive", "C=/x"}, 1, "subroll: bad value for --drive: 'C=/x'\n"},
		{{"--drive", "1:=/x"}, 1, "subroll: bad value for --drive: '1:=/x'\n"},
		{{"--drive=C:="}, 1, "subroll: bad value for --drive: 'C:='\n"},
	};
	for (const auto &c : cases) {
		run_result r = run_args(c.args);
		EXPECT_EQ(r.status, c.status) << c.args[0];
		// A refusal goes to standard error: with -o - nothing but the page
		// may reach standard output.
		const std::string &shown = c.status == 0 ? r.out : r.err;
		EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), c.first_line) << c.args[0];
		EXPECT_EQ(c.status == 1, r.err.ends_with("Try 'subroll --help'.\n")) << c.args[0];
		EXPECT_EQ(c.status == 1, r.out.empty()) << c.args[0];
		EXPECT_EQ(tree_snapshot(t.root), before) << c.args[0];
	}
}

// -o: the printer's bytes in a file, which replaces an old one whole and
// keeps its bits, or on standard output.
TEST_F(SubrollRun, PageIntoAFile)
{
	subs(sample_subs());
	std::string page = sample_page(), out = t / "bbs/PAGE.PRN";
	run_result r = run_args({"-o", "PAGE.PRN"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(read_file(out), page);
	EXPECT_FALSE(file_exists(t / "bbs/PRINTED"));

	put_file(out, std::string(20000, 'o'));
	fs::permissions(out, fs::perms(0640));
	ASSERT_EQ(run_args({"--output=" + out}).status, 0);
	EXPECT_EQ(read_file(out), page);
	struct stat st;
	ASSERT_EQ(stat(out.c_str(), &st), 0);
	if (!missing_feature(test_feature::posix_files)) {
		EXPECT_EQ(st.st_mode & 07777, 0640u);
	}

	r = run_args({"-o", "-"});
	EXPECT_EQ(r.status, 0);
	// Windows: the test's reader takes CR LF back to LF, as for every
	// program's text output; the page itself is written unchanged.
	if (missing_feature(test_feature::print_command)) {
		std::string read_back;
		for (std::size_t i = 0; i < page.size(); i++)
			if (!(page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n'))
				read_back += page[i];
		page = read_back;
	}
	EXPECT_EQ(r.out, page);
	EXPECT_FALSE(file_exists(t / "bbs/-"));
}

// A page that cannot be written leaves no part of itself, and an old file
// as it was.
TEST_F(SubrollRun, PageThatCannotBeWritten)
{
	subs(sample_subs());
	make_folder(t / "bbs/FOLDER");
	struct {
		const char *to;
		int err;
	} places[] = {{"NOWHERE/PAGE.PRN", ENOENT}, {"FOLDER", EISDIR}};
	for (const auto &p : places) {
		run_result r = run_args({"-o", p.to});
		EXPECT_EQ(r.out, std::string("Couldn't write '") + p.to + "'\n");
		EXPECT_EQ(r.err, std::string("subroll: ") + p.to + ": " + std::strerror(p.err) + "\n");
		EXPECT_EQ(r.status, 1);
	}
	const char *faults[] = {"write:PAGE.PRN.$$$", "sync:PAGE.PRN.$$$", "close:PAGE.PRN.$$$", "rename:PAGE.PRN",
	                        "create:PAGE.PRN.$$$"};
	for (const char *fault : faults) {
		put_file(t / "bbs/PAGE.PRN", "old");
		std::string before = tree_snapshot(t.root);
		run_opts o;
		o.env = {std::string("HOSTTOOLS_FAULT=") + fault};
		run_result r = run_args({"-o", "PAGE.PRN"}, o, SUBROLL_FAULTY_EXE);
		EXPECT_EQ(r.out, "Couldn't write 'PAGE.PRN'\n") << fault;
		EXPECT_EQ(r.err, std::string("subroll: PAGE.PRN: ") + std::strerror(EIO) + "\n") << fault;
		EXPECT_EQ(r.status, 1) << fault;
		EXPECT_EQ(tree_snapshot(t.root), before) << fault;
	}
}

// -o -: standard output is the product, and a write of it that fails is
// the run's failure, said on standard error.
TEST_F(SubrollRun, PageOnStandardOutputThatCannotBeWritten)
{
	subs(sample_subs());
	run_opts o;
	o.env = {"HOSTTOOLS_FAULT=write:-"};
	run_result r = run_args({"-o", "-"}, o, SUBROLL_FAULTY_EXE);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, std::string("subroll: error writing standard output: ") + std::strerror(EIO) + "\n");
	EXPECT_EQ(r.status, 1);
	if (missing_feature(test_feature::posix_files))
		GTEST_SKIP() << "no /dev/full nor a closed pipe for a run's standard output here";
	struct {
		bool full;
		int err;
	} cases[] = {{true, ENOSPC}, {false, EPIPE}};
	for (const auto &c : cases) {
		run_opts to;
		if (c.full)
			to.stdout_file = "/dev/full";
		else
			to.close_stdout = true;
		r = run_args({"-o", "-"}, to);
		EXPECT_EQ(r.err, std::string("subroll: error writing standard output: ") + std::strerror(c.err) + "\n");
		EXPECT_EQ(r.status, 1) << c.err;
	}
}

// A name's control bytes reach a terminal as "?"; a pipe gets the bytes.
TEST_F(SubrollRun, ControlBytesToATerminal)
{
	if (missing_feature(test_feature::posix_files) || !file_exists("/usr/bin/script"))
		GTEST_SKIP() << "no script(1) here to give the run a terminal";
	put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Evil\x1b]0;x\x07 BBS")));
	subs({make_sub("Red \x1b[31mText\tTab", 1, 1, 0, 0, 1, 0)});
	run_result r = run_args({"-o", "-"});
	EXPECT_NE(r.out.find("Evil\x1b]0;x\x07 BBS"), std::string::npos);
	EXPECT_NE(r.out.find("Red \x1b[31mText\tTab"), std::string::npos);
	r = run_prog("/usr/bin/script", {"-q", "-e", "-c", std::string("'") + SUBROLL_EXE + "' -o -", "/dev/null"},
	             t / "bbs");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("Evil?]0;x? BBS"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("Red ?[31mText\tTab"), std::string::npos) << r.out;
	// The layout is the printer's, the page's own line ends and form feed kept.
	EXPECT_NE(r.out.find("\f"), std::string::npos);
}

// On a terminal whose character set is UTF-8 the CP437 texts are shown as
// the BBS shows them, the columns kept; on any other terminal 0x80 to 0x9F
// are "?" as the control bytes are. A pipe gets the bytes as stored. The
// data folder named in a message is shown the same way.
TEST_F(SubrollRun, Cp437TextOnATerminal)
{
	SKIP_WITHOUT(terminal);
	const std::string title = "Caf\x82 \x9b[1m BBS",
			  name = "Stra\xe1"
				 "e \x8e\x1b[2J",
			  datadir = "D\x8eTA\x1b[2J\\";
	put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", title.c_str())));
	subs({make_sub(name.c_str(), 1, 1, 0, 0, 1, 0)});
	put_file(t / "bbs/ELSE/CONFIG.DAT", bytes_of(sample_config(datadir.c_str(), title.c_str())));
	run_result piped = run_args({"-o", "-"});
	ASSERT_EQ(piped.status, 0);
	EXPECT_NE(piped.out.find("Message base listing for " + title + "\r\n"), std::string::npos);
	std::size_t at = piped.out.find(name);
	ASSERT_NE(at, std::string::npos) << piped.out;
	std::size_t from = piped.out.rfind('\n', at) + 1;
	const std::string row = piped.out.substr(from, piped.out.find('\r', at) - from);
	struct {
		const char *locale;
		std::string title, name, datadir;
	} cases[] = {
		{"C", "Caf? ?[1m BBS",
	         "Stra\xe1"
	         "e ??[2J",
	         "D?TA?[2J\\"},
		{"C.UTF-8", "Café ¢[1m BBS", "Straße Ä?[2J", "DÄTA?[2J\\"},
	};
	for (const auto &c : cases) {
		// "C" is everywhere, and tried first.
		if (!locale_exists(c.locale))
			GTEST_SKIP() << "no locale " << c.locale << " here to give a terminal UTF-8";
		run_result r = run_on_terminal(SUBROLL_EXE, {"-o", "-"}, t / "bbs", c.locale);
		EXPECT_EQ(r.status, 0) << c.locale;
		EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.locale << r.out;
		EXPECT_NE(r.out.find("Message base listing for " + c.title + "\r"), std::string::npos)
			<< c.locale << r.out;
		// The name padded to its 40 columns before it was shown.
		std::string shown_row = row;
		shown_row.replace(shown_row.find(name), name.size(), c.name);
		EXPECT_NE(r.out.find(shown_row), std::string::npos) << c.locale << "\n" << shown_row << "\n" << r.out;

		r = run_on_terminal(SUBROLL_EXE, {"-o", "PAGE.PRN"}, t / "bbs/ELSE", c.locale);
		EXPECT_EQ(r.status, 1) << c.locale;
		EXPECT_NE(r.out.find(c.datadir + "SUBS.DAT NOT FOUND."), std::string::npos) << c.locale << r.out;
		EXPECT_NE(r.out.find("subroll: " + c.datadir + "SUBS.DAT: " + std::strerror(ENOENT)), std::string::npos)
			<< c.locale << r.out;
		EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.locale << r.out;
	}
	run_result r = run_prog(SUBROLL_EXE, {"-o", "PAGE.PRN"}, t / "bbs/ELSE");
	EXPECT_EQ(r.out, datadir + "SUBS.DAT NOT FOUND.\n");
}

// A data folder stored with a drive letter: read from the folder --drive
// gives it, else from a folder below the main one that ends like it.
TEST_F(SubrollRun, DriveLetters)
{
	put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("C:\\BBS\\DATA\\", "Test BBS")));
	put_file(t / "dos/c/BBS/DATA/SUBS.DAT", records_of(sample_subs()));
	run_result r = run_args({"--drive", "c:=" + t / "dos/c", "-o", "PAGE.PRN"});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(t / "bbs/PAGE.PRN"), sample_page());

	r = run_args({"-o", "PAGE.PRN"});
	EXPECT_EQ(r.out, "C:\\BBS\\DATA\\SUBS.DAT NOT FOUND.\n");
	EXPECT_NE(r.err.find("(a drive letter: give its folder with --drive C:=FOLDER)\n"), std::string::npos);
	EXPECT_EQ(r.status, 1);

	// Windows takes an unmapped letter as a drive of its own.
	if (missing_feature(test_feature::posix_files))
		return;
	subs({make_sub("Below", 1, 1, 0, 0, 1, 0)});
	r = run_args({"-o", "PAGE.PRN"});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 0);
	EXPECT_NE(read_file(t / "bbs/PAGE.PRN").find("Below"), std::string::npos);
}
