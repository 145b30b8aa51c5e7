#include "dirtidy.h"

#include "fixture.h"
#include "hostfile.h"
#include "testkit.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>
#endif

static bool resize_file(const std::string &path, unsigned long long size)
{
	std::error_code ec;
	std::filesystem::resize_file(path, size, ec);
	return !ec;
}

// A BBS with four directories: 0 has no entry file, 1 the small tree of
// the operations, 2 a folder on a disc that is not in its drive, 3 a
// folder of its own.
struct DirtidyRun : testing::Test {
	tmptree t;
	using entries = std::vector<std::pair<std::string, uint32_t>>;   // name, numbytes

	void SetUp() override
	{
		put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Test BBS")));
		put_file(t / "bbs/DATA/DIRS.DAT",
		         records_of(std::vector<directoryrec>{
				 make_dir("Sysop", "SYSOP", ""), make_dir("Uploads", "UPLOADS", "FILES\\"),
				 make_dir("CD-ROM", "CDROM", "CD\\"), make_dir("Other", "OTHER", "OTHER\\")}));
		put_file(t / "bbs/FILES/A.ZIP", std::string(10, 'a'));
		put_file(t / "bbs/FILES/b.zip", std::string(20, 'b'));
		put_file(t / "bbs/FILES/C.ZIP", std::string(10, 'a'));
		put_file(dirpath(), tree());
	}
	// Directory 1: A, GONE (no file), B (a stale size), A again, C (A's bytes).
	static std::string tree(const std::string &after = "")
	{
		std::vector<uploadsrec> e = {up("A       .ZIP", 10, 500, 3), up("GONE    .ZIP", 7, 400, 9),
		                             up("B       .ZIP", 5, 600, 3), up("A       .ZIP", 10, 100, 0),
		                             up("C       .ZIP", 10, 300, 1)};
		std::string b = dir_file(e, 12345);
		std::memcpy(&b[20], "header bytes", 12);   // carried as they are
		return b + after;
	}
	static uploadsrec up(const char *name, uint32_t bytes, uint32_t daten, uint16_t dloads)
	{
		uploadsrec u = make_upload(name, "a file", bytes, daten, "01/02/93");
		u.numdloads = dloads;
		return u;
	}
	std::string dirpath(const char *name = "UPLOADS.DIR") { return t / (std::string("bbs/DATA/") + name); }
	// The entries of an entry file; its header's count agrees with its records.
	entries read_entries(const std::string &path)
	{
		std::string b = read_file(path);
		uploadsrec h = record_at<uploadsrec>(b, 0);
		EXPECT_EQ(b.size(), (h.numbytes + 1) * uploadsrec_len) << path;
		EXPECT_EQ(b.substr(0, 136 - 0).substr(13), tree().substr(13, 123)) << "the header's bytes are carried";
		entries e;
		for (uint32_t k = 1; k <= h.numbytes && (k + 1) * uploadsrec_len <= b.size(); k++) {
			uploadsrec u = record_at<uploadsrec>(b, k * uploadsrec_len);
			e.emplace_back(field_str(u.filename), u.numbytes);
		}
		return e;
	}
	run_result run(std::vector<std::string> args, const run_opts &o = {})
	{
		return run_prog(DIRTIDY_EXE, args, t / "bbs", o);
	}
};

static const std::string head = "Tidying #1 - Uploads\n";
static const std::pair<std::string, uint32_t> A = {"A       .ZIP", 10}, GONE = {"GONE    .ZIP", 7},
					      B = {"B       .ZIP", 5}, B20 = {"B       .ZIP", 20},
					      C = {"C       .ZIP", 10};

// Each operation, its lines, and the entries it leaves.
TEST_F(DirtidyRun, EachOperationAndItsLine)
{
	struct {
		std::vector<std::string> args;
		std::string lines;   // between the directory's first line and its last
		std::string last;
		entries after;
	} cases[] = {
		{{"--missing"},
	         "GONE    .ZIP: not in FILES\\, removed.\n",
	         "#1: 4 entries, 1 removed, 0 sizes corrected.\n",
	         {A, B, A, C}},
		{{"--dupes"},
	         "A       .ZIP: listed again (record 4), removed.\n",
	         "#1: 4 entries, 1 removed, 0 sizes corrected.\n",
	         {A, GONE, B, C}},
		{{"--sizes"},
	         "B       .ZIP: 20 bytes, was 5.\n",
	         "#1: 5 entries, 0 removed, 1 size corrected.\n",
	         {A, GONE, B20, A, C}},
		// Ties keep their order: the two A's, and A, A, C of 10 bytes.
		{{"--sort", "name"},
	         "",
	         "#1: 5 entries, 0 removed, 0 sizes corrected, sorted by name.\n",
	         {A, A, B, C, GONE}},
		{{"--sort", "date"},
	         "",
	         "#1: 5 entries, 0 removed, 0 sizes corrected, sorted by date.\n",
	         {B, A, GONE, C, A}},
		{{"--sort=size"},
	         "",
	         "#1: 5 entries, 0 removed, 0 sizes corrected, sorted by size.\n",
	         {A, A, C, GONE, B}},
		{{"--sort", "downloads"},
	         "",
	         "#1: 5 entries, 0 removed, 0 sizes corrected, sorted by downloads.\n",
	         {GONE, A, B, C, A}},
		// In their order, each on what the one before left.
		{{"--sort", "size", "--sizes", "--dupes", "--missing"},
	         "GONE    .ZIP: not in FILES\\, removed.\n"
	         "A       .ZIP: listed again (record 4), removed.\n"
	         "B       .ZIP: 20 bytes, was 5.\n",
	         "#1: 3 entries, 2 removed, 1 size corrected, sorted by size.\n",
	         {B20, A, C}},
		{{"--same-content"},
	         "",
	         "#1: 5 entries, 0 removed, 0 sizes corrected.\nSame content: #1 A       .ZIP, #1 C       .ZIP\n",
	         {A, GONE, B, A, C}},
	};
	for (const auto &c : cases) {
		put_file(dirpath(), tree("bytes after the entries"));
		std::remove(dirpath("UPLOADS.BAK").c_str());
		std::vector<std::string> args = c.args;
		args.push_back("1");
		run_result r = run(args);
		std::string what = c.args[0];
		EXPECT_EQ(r.status, 0) << what << r.err;
		EXPECT_EQ(r.out, head + c.lines + c.last) << what;
		EXPECT_EQ(r.err, "") << what;
		// The file as it was is kept, unless nothing changed.
		if (c.args[0] == "--same-content") {
			EXPECT_EQ(read_file(dirpath()), tree("bytes after the entries")) << what;
			EXPECT_FALSE(file_exists(dirpath("UPLOADS.BAK"))) << what;
		} else {
			EXPECT_EQ(read_entries(dirpath()), c.after) << what;
			EXPECT_EQ(read_file(dirpath("UPLOADS.BAK")), tree("bytes after the entries")) << what;
		}
	}
}

// A directory that nothing changes is not written, and keeps no .BAK.
TEST_F(DirtidyRun, NothingToChangeWritesNothing)
{
	put_file(dirpath(), dir_file({up("A       .ZIP", 10, 2, 0), up("B       .ZIP", 20, 1, 0)}));
	std::string before = tree_snapshot(t.root);
	run_result r = run({"--missing", "--dupes", "--sizes", "--sort", "date", "1"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, head + "#1: 2 entries, 0 removed, 0 sizes corrected, sorted by date.\n");
	EXPECT_TRUE(tree_snapshot(t.root) == before);

	// A file too short for a header holds no entries: it stays as it is,
	// not made afresh.
	put_file(dirpath(), "too short");
	before = tree_snapshot(t.root);
	r = run({"--missing", "--dupes", "--sizes", "--sort", "name", "1"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, head + "#1: 0 entries, 0 removed, 0 sizes corrected, sorted by name.\n");
	EXPECT_TRUE(tree_snapshot(t.root) == before);
}

// A folder that is not there, or holds none of the directory's files (a
// disc of another directory in the drive), leaves the directory as it is.
TEST_F(DirtidyRun, TheGuardForTheDiscNotInTheDrive)
{
	const std::string cd = dir_file({up("X       .ZIP", 1, 1, 0), up("X       .ZIP", 2, 1, 0)});
	put_file(dirpath("CDROM.DIR"), cd);
	const std::string left = "Tidying #2 - CD-ROM\nNothing removed: none of the 2 files is in CD\\.\n"
				 "#2: 2 entries, 0 removed, 0 sizes corrected.\n";
	for (const char *folder : {"", "CD/OTHERDISC.ZIP"}) {
		if (*folder)
			put_file(t / (std::string("bbs/") + folder), "another disc's file");
		for (const char *op : {"--missing", "--sizes", "--same-content"}) {
			run_result r = run({op, "--dupes", "2", "1"});
			EXPECT_EQ(r.status, 1) << folder << op;
			EXPECT_EQ(r.out.substr(0, head.size()), head) << folder << op;
			EXPECT_NE(r.out.find(left), std::string::npos) << folder << op << r.out;
			EXPECT_EQ(read_file(dirpath("CDROM.DIR")), cd) << folder << op;
			EXPECT_FALSE(file_exists(dirpath("CDROM.BAK"))) << folder << op;
			put_file(dirpath(), tree());
		}
	}
	// A folder stored on a drive that no --drive maps: the hint to map it.
	put_file(t / "bbs/DATA/DIRS.DAT",
	         records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                              make_dir("Uploads", "UPLOADS", "FILES\\"),
	                                              make_dir("CD-ROM", "CDROM", "Q:\\CD17\\")}));
	run_result r = run({"--missing", "2"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "Tidying #2 - CD-ROM\nNothing removed: none of the 2 files is in Q:\\CD17\\.\n"
	                 "#2: 2 entries, 0 removed, 0 sizes corrected.\n");
	EXPECT_NE(r.err.find("(a drive letter: give its folder with --drive Q:=FOLDER)\n"), std::string::npos) << r.err;
	make_folder(t / "q/CD17");
	put_file(t / "q/CD17/X.ZIP", "x");
	r = run({"--missing", "--drive", "Q:=" + (t / "q"), "2"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "Tidying #2 - CD-ROM\n#2: 2 entries, 0 removed, 0 sizes corrected.\n");
	EXPECT_EQ(r.err, "");

	// The guard is for the operations that read the folder.
	r = run({"--dupes", "2"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "Tidying #2 - CD-ROM\nX       .ZIP: listed again (record 2), removed.\n"
	                 "#2: 1 entry, 1 removed, 0 sizes corrected.\n");
}

// The directories in number order, each once; one without an entry file,
// or with a bad count, is passed over, the others tidied.
TEST_F(DirtidyRun, DirectoriesInOrderTheBadOnesPassedOver)
{
	put_file(dirpath("OTHER.DIR"), dir_file({up("X       .ZIP", 1, 1, 0)}).replace(140, 1, "\x32"));
	run_result r = run({"3", "1", "--dupes", "0", "1"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "Tidying #0 - Sysop\n#0: no entry file (DATA\\SYSOP.DIR), nothing to tidy.\n" + head +
	                         "A       .ZIP: listed again (record 4), removed.\n"
	                         "#1: 4 entries, 1 removed, 0 sizes corrected.\n"
	                         "Tidying #3 - Other\nDATA\\OTHER.DIR: bad entry count 50.\n");
	EXPECT_EQ(read_entries(dirpath()), (entries{A, GONE, B, C}));

	// --all: those with an entry file.
	put_file(dirpath(), tree());
	r = run({"--all", "--dupes", "-n"});
	EXPECT_EQ(r.out, head + "A       .ZIP: listed again (record 4), removed.\n"
	                        "#1: 4 entries, 1 removed, 0 sizes corrected.\n"
	                        "Tidying #3 - Other\nDATA\\OTHER.DIR: bad entry count 50.\n"
	                        "Dry run: nothing was written.\n");
}

// What is refused is refused before any file is opened (here none is
// there to open), with status 2; a directory out of range once DIRS.DAT
// is read.
TEST_F(DirtidyRun, RefusedCommandLines)
{
	tmptree empty;
	struct {
		std::vector<std::string> args;
		const char *said;
	} cases[] = {
		{{"1"}, "dirtidy: say what to tidy (--missing, --dupes, --sizes, --sort or --same-content)\n"},
		{{"--missing"}, "dirtidy: name the directories (their numbers) or give --all\n"},
		{{"--missing", "--all", "1"}, "dirtidy: name the directories or give --all, not both\n"},
		{{"--undo", "--sizes", "1"}, "dirtidy: --undo goes with no other operation\n"},
		{{"--sort", "colour", "1"}, "dirtidy: "},
		{{"--tidy", "1"}, "dirtidy: "},
	};
	for (const auto &c : cases) {
		run_result r = run_prog(DIRTIDY_EXE, c.args, empty.root);
		EXPECT_EQ(r.status, 2) << c.said;
		EXPECT_EQ((r.out + r.err).rfind(c.said, 0), 0u) << r.out << r.err;
	}
	std::string before = tree_snapshot(t.root);
	for (const char *word : {"4", "x", "-1"}) {
		run_result r = run({"--missing", "1", word});
		EXPECT_EQ(r.status, 2) << word;
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err,
		          std::string("dirtidy: no directory ") + word + " (DIRS.DAT holds directories 0 to 3)\n");
	}
	EXPECT_TRUE(tree_snapshot(t.root) == before);
}

// A dry run prints what the run would, and writes nothing.
TEST_F(DirtidyRun, DryRunWritesNothing)
{
	std::vector<std::string> args = {"--missing", "--dupes", "--sizes", "--sort", "name", "1"};
	std::string before = tree_snapshot(t.root);
	args.push_back("--dry-run");
	run_result dry = run(args);
	EXPECT_TRUE(tree_snapshot(t.root) == before);
	args.pop_back();
	run_result real = run(args);
	EXPECT_EQ(dry.status, real.status);
	EXPECT_EQ(dry.out, real.out + "Dry run: nothing was written.\n");

	before = tree_snapshot(t.root);
	run_result undo = run({"--undo", "1", "-n"});
	EXPECT_EQ(undo.status, 0);
	EXPECT_EQ(undo.out, "#1: entry file put back from DATA\\UPLOADS.BAK (5 entries, was 3).\n"
	                    "Dry run: nothing was written.\n");
	EXPECT_TRUE(tree_snapshot(t.root) == before);
}

// An undo puts the .BAK back and keeps what it replaced, so that a second
// undo takes the first back.
TEST_F(DirtidyRun, UndoTwice)
{
	ASSERT_EQ(run({"--missing", "1"}).status, 0);
	std::string after = read_file(dirpath());
	run_result r = run({"--undo", "1"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "#1: entry file put back from DATA\\UPLOADS.BAK (5 entries, was 4).\n");
	EXPECT_EQ(read_file(dirpath()), tree());
	EXPECT_EQ(read_file(dirpath("UPLOADS.BAK")), after);
	r = run({"--undo", "--all"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "#1: entry file put back from DATA\\UPLOADS.BAK (4 entries, was 5).\n");
	EXPECT_EQ(read_file(dirpath()), after);
	EXPECT_EQ(read_file(dirpath("UPLOADS.BAK")), tree());

	// Nothing to put back; a damaged .BAK is refused.
	r = run({"--undo", "0", "3"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "#0: no earlier entry file (DATA\\SYSOP.BAK) to put back.\n"
	                 "#3: no earlier entry file (DATA\\OTHER.BAK) to put back.\n");
	put_file(dirpath("UPLOADS.BAK"), dir_file({up("X       .ZIP", 1, 1, 0)}).replace(140, 1, "\x09"));
	r = run({"--undo", "1"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "#1: DATA\\UPLOADS.BAK is damaged (bad entry count 9); nothing put back.\n");
	EXPECT_EQ(read_file(dirpath()), after);

	// Without an entry file the .BAK becomes it, and none is kept.
	put_file(dirpath("cdrom.bak"), tree());
	r = run({"--undo", "2"});
	EXPECT_EQ(r.out, "#2: entry file put back from DATA\\CDROM.BAK (5 entries, was 0).\n");
	EXPECT_EQ(read_file(dirpath("CDROM.DIR")), tree());
	EXPECT_FALSE(file_exists(dirpath("cdrom.bak")));
}

// The .BAK after a dirfeed import: an undo takes the import back.
TEST_F(DirtidyRun, UndoOfAnImport)
{
	put_file(t / "bbs/FILES/FILES.BBS", "new.zip a new file\n");
	put_file(t / "bbs/FILES/NEW.ZIP", "new");
	ASSERT_EQ(run_prog(DIRFEED_EXE, {"1", "0"}, t / "bbs").status, 0);
	std::string imported = read_file(dirpath());
	EXPECT_EQ(read_file(dirpath("UPLOADS.BAK")), tree());
	run_result r = run({"--undo", "1"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "#1: entry file put back from DATA\\UPLOADS.BAK (5 entries, was 6).\n");
	EXPECT_EQ(read_file(dirpath()), tree());
	EXPECT_EQ(read_file(dirpath("UPLOADS.BAK")), imported);
}

// The .BAK takes the entry file's letter case, and replaces an older one
// in any case.
TEST_F(DirtidyRun, BackupInTheEntryFilesCase)
{
	if (missing_feature(test_feature::posix_files))
		GTEST_SKIP() << missing_feature(test_feature::posix_files);
	std::rename(dirpath().c_str(), dirpath("uploads.dir").c_str());
	put_file(dirpath("UPLOADS.BAK"), "an older one");
	ASSERT_EQ(run({"--dupes", "1"}).status, 0);
	EXPECT_EQ(read_file(dirpath("uploads.bak")), tree());
	EXPECT_FALSE(file_exists(dirpath("UPLOADS.BAK")));
	EXPECT_FALSE(file_exists(dirpath("UPLOADS.DIR")));
}

#ifndef _WIN32
// Ctrl-C ends the run before the next directory is written: those written
// stay written, the others are as before, and the run says how many.
TEST_F(DirtidyRun, InterruptKeepsWhatWasWritten)
{
	SKIP_WITHOUT(interrupt);
	std::vector<uploadsrec> many;
	for (int i = 0; i < 30000; i++)
		many.push_back(up(("F" + std::to_string(i % 20000) + ".ZIP").c_str(), 1, static_cast<uint32_t>(i), 0));
	const std::string before = dir_file(many);
	std::vector<directoryrec> dirs;
	for (int n = 0; n < 4; n++)
		dirs.push_back(
			make_dir(("Area " + std::to_string(n)).c_str(), ("AREA" + std::to_string(n)).c_str(), ""));
	put_file(t / "bbs/DATA/DIRS.DAT", records_of(dirs));
	auto path = [&](int n) { return t / ("bbs/DATA/AREA" + std::to_string(n) + ".DIR"); };
	for (int n = 0; n < 4; n++)
		put_file(path(n), before);
	const std::vector<std::string> args = {"--dupes", "--sort", "name", "--all"};
	ASSERT_EQ(run(args).status, 0);
	const std::string after = read_file(path(0));
	for (int n = 0; n < 4; n++)
		put_file(path(n), before);

	// The shell says its number, then becomes the program.
	run_opts o;
	bool sent = false;
	o.on_output = [&](const std::string &out) {
		std::size_t nl = out.find('\n');
		if (!sent && nl != std::string::npos && out.find("#0: ", nl) != std::string::npos)
			sent = kill(static_cast<pid_t>(std::atol(out.substr(0, nl).c_str())), SIGINT) == 0;
	};
	std::vector<std::string> sh = {"-c", "echo $$; exec \"$0\" \"$@\"", DIRTIDY_EXE};
	sh.insert(sh.end(), args.begin(), args.end());
	run_result r = run_prog("/bin/sh", sh, t / "bbs", o);
	ASSERT_TRUE(sent);
	int written = 0;
	for (int n = 0; n < 4; n++) {
		std::string e = read_file(path(n));
		EXPECT_TRUE(e == before || e == after) << n;
		written += e == after;
	}
	EXPECT_GE(written, 1);
	if (written < 4) {
		EXPECT_EQ(r.status, 1);
		EXPECT_NE(r.out.find("Interrupted: " + std::to_string(written) + " entry file" +
		                     (written == 1 ? "" : "s") + " written.\n"),
		          std::string::npos)
			<< r.out;
	}
}
#endif

// An entry file that is a symbolic link is replaced at its target, and its
// .BAK lies beside the target; the link stays, through an undo too.
TEST_F(DirtidyRun, LinkedEntryFile)
{
	SKIP_WITHOUT(posix_files);
	put_file(t / "store/UPLOADS.DIR", tree());
	std::remove(dirpath().c_str());
	std::error_code ec;
	std::filesystem::create_symlink("../../store/UPLOADS.DIR", dirpath(), ec);
	if (ec)
		GTEST_SKIP() << "no symbolic links here";
	ASSERT_EQ(run({"--dupes", "1"}).status, 0);
	EXPECT_TRUE(std::filesystem::is_symlink(dirpath()));
	EXPECT_EQ(read_entries(dirpath()), (entries{A, GONE, B, C}));
	EXPECT_EQ(read_file(t / "store/UPLOADS.BAK"), tree());
	EXPECT_FALSE(file_exists(dirpath("UPLOADS.BAK")));
	ASSERT_EQ(run({"--undo", "1"}).status, 0);
	EXPECT_TRUE(std::filesystem::is_symlink(dirpath()));
	EXPECT_EQ(read_file(t / "store/UPLOADS.DIR"), tree());
	EXPECT_EQ(read_entries(t / "store/UPLOADS.BAK"), (entries{A, GONE, B, C}));
}

// In-process: the sort keys and the groups of the same bytes.
TEST(DirtidyParts, SameContentGroups)
{
	tmptree t;
	put_file(t / "a", "same");
	put_file(t / "b", "same");
	put_file(t / "c", "diff");
	put_file(t / "d", "same");
	put_file(t / "e", "other length");
	bool linked = file_link(t / "a", t / "hard");   // a second name of a
	std::vector<content_file> files = {
		{1, "A", "A", t / "a", 4},
		{1, "C", "C", t / "c", 4},
		{1, "E", "E", t / "e", 12},
		{2, "A", "A", t / "a", 4},   // the same file through another directory
		{2, "B", "B", t / "b", 4},
		{3, "D", "D", t / "d", 4},
		{3, "H", "H", t / (linked ? "hard" : "a"), 4},
		{3, "X", "X", t / "missing", 4},   // cannot be read: left out, with its reason
	};
	testing::internal::CaptureStderr();
	auto groups = same_content_groups(files);
	std::string err = testing::internal::GetCapturedStderr();
	ASSERT_EQ(groups.size(), 1u);
	EXPECT_EQ(groups[0], (std::vector<std::size_t>{0, 4, 5}));
	EXPECT_NE(err.find("X: "), std::string::npos) << err;
}

// A file that is there but cannot be examined is kept, with its reason; a
// file of 4 GiB or more keeps its entry's size.
TEST_F(DirtidyRun, FilesThatCannotBeMeasured)
{
	make_folder(t / "bbs/FILES/GONE.ZIP");
	run_result r = run({"--missing", "1"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, head + "#1: 5 entries, 0 removed, 0 sizes corrected.\n");
	EXPECT_EQ(r.err.rfind("dirtidy: FILES\\GONE.ZIP: ", 0), 0u) << r.err;
	std::filesystem::remove(t / "bbs/FILES/GONE.ZIP");

	std::string big = t / "bbs/FILES/b.zip";
	if (!resize_file(big, (1ll << 32) + 20))
		GTEST_SKIP() << "no file of 4 GiB here";
	r = run({"--sizes", "1"});
	resize_file(big, 0);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, head + "#1: 5 entries, 0 removed, 0 sizes corrected.\n");
	EXPECT_EQ(r.err, "dirtidy: B       .ZIP: 4 GiB or more; its size is left as it is\n");
}

// A file is found as dirfeed finds a listed one: a CP437 name by its UTF-8
// spelling too (a CD-ROM copied by Linux), for --missing and --sizes alike.
TEST_F(DirtidyRun, FileFoundByItsUtf8Spelling)
{
	SKIP_WITHOUT(posix_files);
	put_file(t / "bbs/FILES/Telen\xc3\x84t.zip", "1234");
	put_file(dirpath(), dir_file({up("TELEN\x8eT .ZIP", 1, 1, 0), up("GONE\x8e   .ZIP", 1, 1, 0)}, 7));
	run_result r = run({"--missing", "--sizes", "1"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, head + "GONE\x8e   .ZIP: not in FILES\\, removed.\n"
	                        "TELEN\x8eT .ZIP: 4 bytes, was 1.\n"
	                        "#1: 1 entry, 1 removed, 1 size corrected.\n");
	EXPECT_EQ(read_file(dirpath()), dir_file({up("TELEN\x8eT .ZIP", 4, 1, 0)}, 7));
}

// The faulty build fails the I/O call that fault names; the log tells
// whether the run reached it.
struct DirtidyFault : DirtidyRun {
	run_result faulty(const std::string &fault, std::string &failed, const std::vector<std::string> &args)
	{
		std::string log = t / "fault.log";
		std::remove(log.c_str());
		run_opts o;
		o.env = {"HOSTTOOLS_FAULT=" + fault, "HOSTTOOLS_FAULT_LOG=" + log};
		run_result r = run_prog(DIRTIDY_FAULTY_EXE, args, t / "bbs", o);
		failed = read_file(log);
		std::remove(log.c_str());
		return r;
	}
};

// The .BAK is a link, else a copy: a failed link is made up for by a copy.
// A .BAK that cannot be made keeps its directory from being written.
TEST_F(DirtidyFault, NoBackupNoWrite)
{
	for (const char *fault : {"rename:UPLOADS.BAK"}) {
		std::remove(dirpath("UPLOADS.BAK").c_str());
		put_file(dirpath(), tree());
		std::string failed;
		run_result r = faulty(fault, failed, {"--dupes", "1"});
		EXPECT_NE(failed, "") << fault;
		EXPECT_EQ(r.status, 0) << fault;
		EXPECT_EQ(read_file(dirpath("UPLOADS.BAK")), tree()) << fault;
		EXPECT_EQ(read_entries(dirpath()), (entries{A, GONE, B, C})) << fault;
		EXPECT_FALSE(file_exists(dirpath("UPLOADS.BAK.$$$"))) << fault;
	}
	std::remove(dirpath("UPLOADS.BAK").c_str());
	put_file(dirpath(), tree());
	put_file(dirpath("UPLOADS.BAK/in the way"), "");
	run_result r = run({"--dupes", "1"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, head + "A       .ZIP: listed again (record 4), removed.\n");
	EXPECT_EQ(r.err.rfind("dirtidy: DATA\\UPLOADS.BAK: ", 0), 0u) << r.err;
	EXPECT_EQ(read_file(dirpath()), tree());
}

// A folder whose names cannot be listed tells no absent file from one it
// did not see: the guard leaves the directory as it is.
TEST_F(DirtidyFault, FolderThatCannotBeListed)
{
	std::string failed;
	run_result r = faulty("stat:FILES", failed, {"--missing", "1"});
	ASSERT_NE(failed, "");
	EXPECT_EQ(r.status, 1) << failed;
	EXPECT_EQ(r.out, head + "Nothing removed: none of the 5 files is in FILES\\.\n"
	                        "#1: 5 entries, 0 removed, 0 sizes corrected.\n")
		<< failed;
	EXPECT_NE(r.err.find("dirtidy: FILES\\: " + std::string(std::strerror(EIO))), std::string::npos) << r.err;
	EXPECT_EQ(read_file(dirpath()), tree());
}

// Every I/O call of a run fails in turn. Each run ends with status 0 or 1
// and leaves every entry file before or after the run, and its .BAK absent
// or the file before the run; nothing else is left.
TEST_F(DirtidyFault, WalkOverEveryCall)
{
	put_file(dirpath("OTHER.DIR"), dir_file({up("X       .ZIP", 1, 1, 0), up("X       .ZIP", 2, 1, 0)}));
	put_file(t / "bbs/OTHER/X.ZIP", "x");
	struct {
		std::vector<std::string> args;
		bool undo;
	} runs[] = {
		{{"--missing", "--dupes", "--sizes", "--sort", "name", "--same-content", "1", "3"}, false},
		{{"--undo", "1", "3"}, true},
	};
	const std::vector<std::string> names = {"UPLOADS", "OTHER"};
	std::vector<std::string> before(2), bak_before(2), after(2), bak_after(2);
	auto dir = [&](std::size_t i, const char *ext) { return dirpath((names[i] + ext).c_str()); };
	auto state = [&](std::size_t i, const char *ext) {
		return file_exists(dir(i, ext)) ? read_file(dir(i, ext)) : std::string("(absent)");
	};
	for (std::size_t i = 0; i < 2; i++)
		before[i] = read_file(dir(i, ".DIR"));
	ASSERT_EQ(run(runs[0].args).status, 0);
	for (std::size_t i = 0; i < 2; i++) {
		after[i] = read_file(dir(i, ".DIR"));
		bak_after[i] = read_file(dir(i, ".BAK"));
	}
	for (const auto &walk : runs) {
		int n = 1;
		for (;; n++) {
			ASSERT_LT(n, 500) << "the log never came back empty";
			// The undo starts from the state after a run, the run from before.
			for (std::size_t i = 0; i < 2; i++) {
				put_file(dir(i, ".DIR"), walk.undo ? after[i] : before[i]);
				if (walk.undo)
					put_file(dir(i, ".BAK"), bak_after[i]);
				else
					std::remove(dir(i, ".BAK").c_str());
			}
			std::string failed;
			run_result r = faulty(std::to_string(n), failed, walk.args);
			std::string what = walk.args[0] + ", call " + std::to_string(n) + ": " + failed;
			EXPECT_TRUE(r.status == 0 || r.status == 1) << what << r.status;
			for (std::size_t i = 0; i < 2; i++) {
				std::string e = state(i, ".DIR"), b = state(i, ".BAK");
				const std::string &from = walk.undo ? after[i] : before[i];
				const std::string &to = walk.undo ? bak_after[i] : after[i];
				// A file that cannot be measured is one the run cannot
				// judge: it goes on without it, to an end of its own.
				bool unmeasured = failed.starts_with("stat ");
				EXPECT_TRUE(e == from || e == to || unmeasured) << what << " " << names[i];
				EXPECT_TRUE(b == "(absent)" || b == from || (walk.undo && b == to))
					<< what << " " << names[i];
				EXPECT_FALSE(file_exists(dir(i, ".DIR.$$$"))) << what;
				EXPECT_FALSE(file_exists(dir(i, ".BAK.$$$"))) << what;
			}
			if (failed.empty()) {
				EXPECT_EQ(r.status, 0) << what;
				break;
			}
		}
		EXPECT_GT(n, 10) << walk.args[0];   // the walk went through the run, not around it
	}
}

// A kill at any instant leaves each entry file before or after the run,
// and its .BAK absent or the file before it.
TEST_F(DirtidyRun, KilledAtAnyInstant)
{
	std::vector<uploadsrec> many;
	for (int i = 0; i < 6000; i++)
		many.push_back(up(("F" + std::to_string(i % 4000) + ".ZIP").c_str(), 1, static_cast<uint32_t>(i), 0));
	const std::string before = dir_file(many);
	put_file(dirpath(), before);
	ASSERT_EQ(run({"--dupes", "--sort", "name", "1"}).status, 0);
	const std::string after = read_file(dirpath());
	for (long delay : {300L, 1000L, 2000L, 4000L, 6000L, 8000L, 12000L, 16000L, 24000L, 40000L}) {
		put_file(dirpath(), before);
		std::remove(dirpath("UPLOADS.BAK").c_str());
		run_opts o;
		o.kill_after_us = delay;
		run({"--dupes", "--sort", "name", "1"}, o);
		std::string e = read_file(dirpath());
		EXPECT_TRUE(e == before || e == after) << delay;
		EXPECT_TRUE(!file_exists(dirpath("UPLOADS.BAK")) || read_file(dirpath("UPLOADS.BAK")) == before)
			<< delay;
		// A rerun finishes the job.
		ASSERT_EQ(run({"--dupes", "--sort", "name", "1"}).status, 0) << delay;
		EXPECT_EQ(read_file(dirpath()), after) << delay;
		EXPECT_FALSE(file_exists(dirpath() + ".$$$")) << delay;
	}
}

// Text from the host's files reaches a terminal with its control bytes as
// "?", and a pipe as it is.
TEST_F(DirtidyRun, ControlBytesReachATerminalAsQuestionMarks)
{
	put_file(t / "bbs/DATA/DIRS.DAT",
	         records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                              make_dir("Up\x1b[5mloads", "UPLOADS", "FILES\\")}));
	const std::string with_bell = dir_file({up("A       .ZIP", 10, 1, 0), up("G\x07NE    .ZIP", 1, 1, 0)});
	put_file(dirpath(), with_bell);
	const std::string lines = "#1: 1 entry, 1 removed, 0 sizes corrected.\n";
	run_result r = run({"--missing", "1"});
	EXPECT_EQ(r.out, "Tidying #1 - Up\x1b[5mloads\nG\x07NE    .ZIP: not in FILES\\, removed.\n" + lines);
#ifdef _WIN32
	GTEST_SKIP() << "Windows has no pseudo-terminal to capture";
#else
	put_file(dirpath(), with_bell);
	r = run_stdout_on_terminal(DIRTIDY_EXE, {"--missing", "1"}, t / "bbs");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "Tidying #1 - Up?[5mloads\nG?NE    .ZIP: not in FILES\\, removed.\n" + lines);
#endif
}
