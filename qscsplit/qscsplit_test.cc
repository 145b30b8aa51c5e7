#include "qscsplit.h"

#include "cmdline.h"
#include "fixture.h"
#include "testkit.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// The line a failed call on the file stored as path adds on standard error.
static std::string reason(const std::string &path, int err)
{
	return "qscsplit: " + path + ": " + std::strerror(err) + "\n";
}

// The QSCAN.LST record that user record u must give.
static qscanrec expected_split(const olduserrec &u)
{
	qscanrec q;
	std::memset(&q, 0, sizeof q);
	q.qscn[0] = u.qscn;
	q.qscn[1] = u.qscn2;
	for (int w = 2; w < 8; w++)
		q.qscn[w] = 0xFFFFFFFFu;
	for (int k = 0; k < 32; k++) {
		q.qscnptr[k] = u.qscnptr[k];
		q.qscnptr[32 + k] = u.qscnptr2[k];
	}
	for (int k = 64; k < 254; k++)
		q.qscnptr[k] = 1;
	return q;
}

static std::string expected_file(const std::vector<olduserrec> &users)
{
	std::string s;
	for (const olduserrec &u : users)
		s += bytes_of(expected_split(u));
	return s;
}

static std::vector<olduserrec> many_users(int n)
{
	std::vector<olduserrec> users;
	for (int k = 0; k < n; k++)
		users.push_back(make_olduser("USER", static_cast<uint32_t>(k)));
	return users;
}

struct QscsplitRun : testing::Test {
	tmptree t;
	std::string dir = t / "DATA";
	void SetUp() override { make_folder(dir); }
	std::string at(const std::string &name) { return dir + "/" + name; }
	run_result run(run_opts o = {}) { return run_prog(QSCSPLIT_EXE, {}, dir, o); }
};

TEST_F(QscsplitRun, SplitsEveryWholeRecord)
{
	std::vector<olduserrec> users = {make_olduser("FIRST", 1), make_olduser("SECOND", 2)};
	users[0].qscn = 0x00000005;
	users[0].qscn2 = 0x80000000;
	// Entry 32 of the old pointers is carried nowhere; entries 64 to 253
	// are 1 whatever the record holds where they would come from.
	users[0].qscnptr[32] = 0xDEADBEEF;
	users[1].qscnptr[32] = 0xDEADBEEF;
	std::memset(users[1].res2, 0x77, sizeof users[1].res2);
	// 2000 bytes: two whole records and a 166-byte tail that is never read.
	std::string list = records_of(users) + std::string(166, '\x5A');
	put_file(at("USER.LST"), list);
	put_file(at("QSCAN.LST"), std::string(5 * qscanrec_len, '\x11'));

	run_result r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "\rProcessing User 1 of 2...\rProcessing User 2 of 2...\r");
	std::string out = read_file(at("QSCAN.LST"));
	ASSERT_EQ(out.size(), 2 * qscanrec_len);
	EXPECT_EQ(out, expected_file(users));
	qscanrec q = record_at<qscanrec>(out, 0);
	EXPECT_EQ(+q.qscn[0], 0x00000005u);
	EXPECT_EQ(+q.qscn[1], 0x80000000u);
	EXPECT_EQ(+q.qscnptr[32], +users[0].qscnptr2[0]);
	EXPECT_EQ(out.find("\xEF\xBE\xAD\xDE"), std::string::npos);
	EXPECT_EQ(read_file(at("USER.LST")), list);
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));
}

TEST_F(QscsplitRun, ListsWithoutAWholeRecordGiveAnEmptyFile)
{
	for (std::size_t len : {std::size_t{0}, userrec_len - 1}) {
		put_file(at("USER.LST"), std::string(len, '\1'));
		put_file(at("QSCAN.LST"), "old");
		run_result r = run();
		EXPECT_EQ(r.status, 1) << len;
		EXPECT_EQ(r.out, "\r") << len;
		EXPECT_EQ(read_file(at("QSCAN.LST")), "") << len;
	}
}

TEST_F(QscsplitRun, KeepsTheSpellingOfFilesOnDisk)
{
	SKIP_WITHOUT(posix_files);
	std::vector<olduserrec> users = many_users(3);
	put_file(at("user.lst"), records_of(users));
	put_file(at("qscan.lst"), "old");
	EXPECT_EQ(run().status, 1);
	EXPECT_EQ(read_file(at("qscan.lst")), expected_file(users));
	EXPECT_FALSE(file_exists(at("QSCAN.LST")));
}

TEST_F(QscsplitRun, FailuresLeaveAnOldQscanLstAlone)
{
	put_file(at("QSCAN.LST"), "old");
	run_result r = run();
	EXPECT_EQ(r.out, "USER.LST NOT FOUND.\n");
	EXPECT_EQ(r.err, reason("USER.LST", ENOENT) + "(qscsplit is run in the data folder, where USER.LST lies)\n");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");

	// A full disk part way through.
	SKIP_WITHOUT(file_size_limit);
	put_file(at("USER.LST"), records_of(many_users(40)));
	run_opts full;
	full.fsize_limit = 10 * qscanrec_len + 100;
	r = run(full);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out.substr(r.out.size() - 24), "Error writing QSCAN.LST\n");
	EXPECT_EQ(r.err, reason("QSCAN.LST", EFBIG));
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));

	// A folder of that name is in the way before any record is read.
	std::remove(at("QSCAN.LST").c_str());
	make_folder(at("QSCAN.LST"));
	r = run();
	EXPECT_EQ(r.out, "Couldn't create 'QSCAN.LST'\n");
	EXPECT_EQ(r.err, reason("QSCAN.LST", EISDIR));
	EXPECT_EQ(r.status, 2);
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));
}

// Permission bits do not stop root, so these runs drop to an unprivileged
// user.
TEST_F(QscsplitRun, UnwritableFiles)
{
	SKIP_WITHOUT(drop_privileges);
	run_opts nobody;
	nobody.as_nobody = true;
	put_file(at("USER.LST"), records_of(many_users(2)));
	put_file(at("QSCAN.LST"), "old");
	fs::permissions(at("USER.LST"), fs::perms(0444));
	run_result r = run(nobody);
	EXPECT_EQ(r.out, "USER.LST NOT FOUND.\n");
	EXPECT_EQ(r.err, reason("USER.LST", EACCES) + "(USER.LST is there, but may not be written by this user)\n");
	EXPECT_EQ(r.status, 2);

	fs::permissions(at("USER.LST"), fs::perms(0666));
	fs::permissions(dir, fs::perms(0555));
	r = run(nobody);
	EXPECT_EQ(r.out, "Couldn't create 'QSCAN.LST'\n");
	EXPECT_EQ(r.err, reason("QSCAN.LST", EACCES));
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");

	// A QSCAN.LST that may not be written is kept, though the folder may be.
	fs::permissions(dir, fs::perms(0777));
	fs::permissions(at("QSCAN.LST"), fs::perms(0444));
	r = run(nobody);
	EXPECT_EQ(r.out, "Couldn't create 'QSCAN.LST'\n");
	EXPECT_EQ(r.err, reason("QSCAN.LST", EACCES) + "(QSCAN.LST is there, but may not be written by this user)\n");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));
}

// Killed at any write or at any instant, a run leaves QSCAN.LST either as
// it was or complete, and a second run ends in the complete one.
TEST_F(QscsplitRun, InterruptedRunsLeaveOldOrComplete)
{
	std::vector<olduserrec> users = many_users(3000);
	put_file(at("USER.LST"), records_of(users));
	std::string want = expected_file(users);
	auto check_then_rerun = [&](const std::string &how) {
		std::string now = read_file(at("QSCAN.LST"));
		EXPECT_TRUE(now == "old" || now == want) << how << ": " << now.size() << " bytes";
		run_result r = run();
		EXPECT_EQ(r.status, 1) << how;
		EXPECT_NE(r.out.find("\rProcessing User 999 of 3000...\rProcessing User 1000 of 3000...\r"),
		          std::string::npos)
			<< how;
		EXPECT_TRUE(r.out.ends_with("\rProcessing User 3000 of 3000...\r")) << how;
		EXPECT_EQ(read_file(at("QSCAN.LST")), want) << how;
		EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$"))) << how;
	};
	for (long us : {0L, 300L, 1000L, 3000L, 8000L, 20000L}) {
		put_file(at("QSCAN.LST"), "old");
		run_opts o;
		o.kill_after_us = us;
		run(o);
		check_then_rerun("kill after " + std::to_string(us) + "us");
	}
	// The kills run everywhere; the limits need a file-size limit.
	SKIP_WITHOUT(file_size_limit);
	for (long long limit = 0; limit <= static_cast<long long>(want.size()); limit += want.size() / 7 + 4093) {
		put_file(at("QSCAN.LST"), "old");
		run_opts o;
		o.fsize_limit = limit;
		EXPECT_EQ(run(o).status, 2) << limit;
		check_then_rerun("limit " + std::to_string(limit));
	}
}

// ---- the console -------------------------------------------------------------

// A console that fails or goes away does not stop the split, nor change
// its status; the run says once on standard error that it could not write
// it.
TEST_F(QscsplitRun, SplitsWhateverBecomesOfStandardOutput)
{
	SKIP_WITHOUT(interrupt);
	std::vector<olduserrec> users = many_users(30);
	// The console line names the system's reason where the C library
	// kept it (for a write that failed before the last, it keeps none).
	const std::string console = "qscsplit: standard output could not be written (";
	for (const char *where : {"full", "gone"}) {
		put_file(at("USER.LST"), records_of(users));
		put_file(at("QSCAN.LST"), "old");
		run_result r = run_with_stdout(QSCSPLIT_EXE, dir, where, t / "fifo");
		EXPECT_EQ(r.status, 1) << where;
		EXPECT_TRUE(r.err.starts_with(console) && r.err.ends_with("); the run went on\n") &&
		            r.err.find('\n') + 1 == r.err.size())
			<< where << ": " << r.err;
		EXPECT_EQ(read_file(at("QSCAN.LST")), expected_file(users)) << where;
		// A run that fails keeps its own status and messages.
		std::remove(at("USER.LST").c_str());
		r = run_with_stdout(QSCSPLIT_EXE, dir, where, t / "fifo");
		EXPECT_EQ(r.status, 2) << where;
		EXPECT_EQ(r.err.substr(0, r.err.rfind('(') + 1),
		          reason("USER.LST", ENOENT) + "(qscsplit is run in the data folder, where USER.LST lies)\n" +
		                  console)
			<< where;
		EXPECT_TRUE(r.err.ends_with("); the run went on\n")) << where;
	}
}

// Ctrl-C or a kill stops the run before the next record and keeps the old
// QSCAN.LST; a rerun writes the new one.
TEST_F(QscsplitRun, AnInterruptKeepsTheOldQscanLst)
{
	SKIP_WITHOUT(interrupt);
	std::vector<olduserrec> users = many_users(40000);
	put_file(at("USER.LST"), records_of(users));
	std::string want = expected_file(users);
	for (int sig : {SIGINT, SIGTERM}) {
		put_file(at("QSCAN.LST"), "old");
		bool sent;
		run_result r = run_interrupted(QSCSPLIT_EXE, dir, sig, "Processing User 1 of 40000...\r", sent);
		EXPECT_TRUE(sent) << r.out;
		if (r.status == 2) {
			EXPECT_TRUE(r.out.ends_with("...\rInterrupted: nothing was written.\n"))
				<< sig << ": " << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
			EXPECT_EQ(read_file(at("QSCAN.LST")), "old") << sig;
		} else {
			EXPECT_EQ(r.status, 1) << sig << ": the signal came after the last record";
			EXPECT_EQ(read_file(at("QSCAN.LST")), want) << sig;
		}
		EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$"))) << sig;
		EXPECT_EQ(run().status, 1) << sig;
		EXPECT_EQ(read_file(at("QSCAN.LST")), want) << sig;
	}
}

// On a terminal (a pseudo-terminal that script(1) gives) the last progress
// line is followed by a line feed, so that the prompt comes below it; a
// pipe gets the progress alone (SplitsEveryWholeRecord).
TEST_F(QscsplitRun, ATerminalGetsALineFeedAfterTheProgress)
{
	SKIP_WITHOUT(interrupt);
	if (run_prog("/bin/sh", {"-c", "command -v script"}, dir).status != 0)
		GTEST_SKIP() << "no script(1) for a pseudo-terminal";
	put_file(at("USER.LST"), records_of(many_users(2)));
	run_result r = run_prog("/bin/sh", {"-c", "exec script -qec \"'$0'\" /dev/null", QSCSPLIT_EXE}, dir);
	EXPECT_EQ(r.status, 1);
	// The terminal shows a line feed as carriage return and line feed.
	EXPECT_TRUE(r.out.ends_with("Processing User 2 of 2...\r\r\n")) << r.out;
}

// Help, version and refusals never touch a file.
TEST_F(QscsplitRun, CommandLines)
{
	put_file(at("USER.LST"), records_of(many_users(2)));
	put_file(at("QSCAN.LST"), "old");
	std::string before = tree_snapshot(t.root);
	const std::string usage = "Usage: qscsplit [OPTION]...\n";
	const std::string version = std::string("qscsplit ") + hosttools_version() + "\n";
	struct {
		std::vector<std::string> args;
		int status;
		std::string first_line;
	} cases[] = {
		{{"--help"}, 0, usage},
		{{"-h"}, 0, usage},
		{{"-?"}, 0, usage},
		{{"/?"}, 0, usage},
		{{"--version"}, 0, version},
		{{"--help", "--bogus"}, 0, usage},
		{{"--bogus"}, 2, "qscsplit: unknown option '--bogus'\n"},
		{{"-x"}, 2, "qscsplit: unknown option '-x'\n"},
		{{"--help=x"}, 2, "qscsplit: unknown option '--help=x'\n"},
		{{"USER.LST"}, 2, "qscsplit: unexpected argument 'USER.LST'\n"},
		{{"--", "--help"}, 2, "qscsplit: unexpected argument '--help'\n"},
	};
	for (const auto &c : cases) {
		run_result r = run_prog(QSCSPLIT_EXE, c.args, dir);
		EXPECT_EQ(r.status, c.status) << c.args[0];
		// A refusal goes to standard error: standard output stays the host's.
		const std::string &shown = c.status == 0 ? r.out : r.err;
		EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), c.first_line) << c.args[0];
		EXPECT_EQ(c.status == 2, r.err.ends_with("Try 'qscsplit --help'.\n")) << c.args[0];
		EXPECT_EQ(c.status == 2, r.out.empty()) << c.args[0];
		EXPECT_EQ(tree_snapshot(t.root), before) << c.args[0];
	}
}

// Run by root in the BBS's folder, QSCAN.LST stays the BBS user's: a
// replaced one keeps its owner, group and bits, and a first one takes
// those of its folder.
TEST_F(QscsplitRun, QscanLstKeepsTheOwnerOfTheBbs)
{
	SKIP_WITHOUT(change_owner);
	const owner_ids bbs = {4321, 4322};
	std::vector<olduserrec> users = many_users(2);
	put_file(at("USER.LST"), records_of(users));
	ASSERT_TRUE(set_owner(dir, bbs));
	ASSERT_EQ(run().status, 1);
	EXPECT_TRUE(owner_of(at("QSCAN.LST")) == bbs);

	ASSERT_TRUE(set_owner(dir, owner_of(t.root)));
	fs::permissions(at("QSCAN.LST"), fs::perms(0604));
	ASSERT_EQ(run().status, 1);
	EXPECT_EQ(read_file(at("QSCAN.LST")), expected_file(users));
	EXPECT_TRUE(owner_of(at("QSCAN.LST")) == bbs);
	struct stat st;
	ASSERT_EQ(stat(at("QSCAN.LST").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0604u);

	// A user who may not give files away replaces it all the same, as its
	// own, and says nothing of it.
	SKIP_WITHOUT(drop_privileges);
	run_opts nobody;
	nobody.as_nobody = true;
	fs::permissions(at("QSCAN.LST"), fs::perms(0666));
	run_result r = run(nobody);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "\rProcessing User 1 of 2...\rProcessing User 2 of 2...\r");
	EXPECT_FALSE(owner_of(at("QSCAN.LST")) == bbs);
	EXPECT_EQ(read_file(at("QSCAN.LST")), expected_file(users));
}

// A QSCAN.LST that is a symbolic link stays one: the new list is written
// beside the file it points to and replaces that.
TEST_F(QscsplitRun, SymlinkedQscanLstStaysALink)
{
	SKIP_WITHOUT(posix_files);
	std::vector<olduserrec> users = many_users(2);
	put_file(at("USER.LST"), records_of(users));
	put_file(t / "keep/real.lst", "old");
	for (const char *target : {"../keep/real.lst", "../keep/new.lst"}) {
		fs::remove(at("qscan.lst"));
		fs::create_symlink(target, at("qscan.lst"));
		ASSERT_EQ(run().status, 1) << target;
		EXPECT_TRUE(fs::is_symlink(at("qscan.lst"))) << target;
		EXPECT_EQ(read_file(dir + "/" + target), expected_file(users)) << target;
		EXPECT_FALSE(file_exists(at("qscan.lst.$$$")) || file_exists(dir + "/" + target + ".$$$")) << target;
	}
}

TEST(QscsplitUnit, UnsplitPointersAreSetOnceAndKept)
{
	olduserrec user = make_olduser("X", 9);
	std::memset(user.res2, 0xAB, sizeof user.res2);
	qscanrec got = split_user(user, prepared_user2());
	qscanrec want = expected_split(user);
	EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
	// The entries no user record supplies are those of the record passed
	// in: the split never clears them.
	qscanrec before = prepared_user2();
	before.qscnptr[100] = 7;
	EXPECT_EQ(+split_user(user, before).qscnptr[100], 7u);
}

// The run with its file layer failing at a chosen call: QSCAN.LST stays as
// it was and no temporary file is left.
struct QscsplitFault : QscsplitRun {
	std::vector<olduserrec> users = many_users(3);
	std::string list = records_of(users);
	void SetUp() override
	{
		QscsplitRun::SetUp();
		put_file(at("USER.LST"), list);
	}
	run_result run_faulty(const std::vector<std::string> &env)
	{
		run_opts o;
		o.env = env;
		return run_prog(QSCSPLIT_FAULTY_EXE, {}, dir, o);
	}
};

TEST_F(QscsplitFault, EachFailingCallIsReported)
{
	struct {
		const char *fault, *message;
	} cases[] = {
		{"read:USER.LST", "Error reading USER.LST\n"},
		{"read:USER.LST:3", "Error reading USER.LST\n"},
		{"write:QSCAN.LST.$$$", "Error writing QSCAN.LST\n"},
		{"write:QSCAN.LST.$$$:3", "Error writing QSCAN.LST\n"},
		{"flush:QSCAN.LST.$$$:2", "Error writing QSCAN.LST\n"},   // a write-back hint
		{"sync:QSCAN.LST.$$$", "Error writing QSCAN.LST\n"},
		{"close:QSCAN.LST.$$$", "Error writing QSCAN.LST\n"},
		{"rename:QSCAN.LST", "Error writing QSCAN.LST\n"},
		{"open:USER.LST", "USER.LST NOT FOUND.\n"},
		{"create:QSCAN.LST.$$$", "Couldn't create 'QSCAN.LST'\n"},
	};
	for (const auto &c : cases) {
		put_file(at("QSCAN.LST"), "old");
		run_result r = run_faulty({std::string("HOSTTOOLS_FAULT=") + c.fault, "HOSTTOOLS_WRITEBACK_EVERY=1"});
		EXPECT_EQ(r.status, 2) << c.fault;
		EXPECT_TRUE(r.out.ends_with(c.message)) << c.fault << ": " << r.out;
		EXPECT_EQ(r.err,
		          reason(std::string(c.fault).find("USER.LST") != std::string::npos ? "USER.LST" : "QSCAN.LST",
		                 EIO))
			<< c.fault;
		EXPECT_EQ(read_file(at("QSCAN.LST")), "old") << c.fault;
		EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$"))) << c.fault;
		EXPECT_EQ(read_file(at("USER.LST")), list) << c.fault;
	}
}

// A run that runs out of memory ends as a failed call there would: the old
// QSCAN.LST kept, no temporary file left.
TEST_F(QscsplitFault, RunningOutOfMemory)
{
	for (const char *step : {"write:QSCAN.LST.$$$:3", "sync:QSCAN.LST.$$$", "rename:QSCAN.LST"}) {
		put_file(at("QSCAN.LST"), "old");
		run_result r = run_faulty({std::string("HOSTTOOLS_FAULT=") + step, "HOSTTOOLS_FAULT_NOMEM=1"});
		EXPECT_EQ(r.status, 2) << step;
		EXPECT_EQ(r.err, "qscsplit: out of memory\n") << step;
		EXPECT_EQ(read_file(at("QSCAN.LST")), "old") << step;
		EXPECT_EQ(read_file(at("USER.LST")), list) << step;
#ifdef _WIN32
		// A file still open cannot be removed there: the stream that the
		// cut-short sync held stays open until the exit, and the next run
		// empties the temporary file it leaves.
		if (std::string(step).starts_with("sync"))
			continue;
#endif
		EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$"))) << step;
	}
}

// Every I/O call of a run in turn: each failure leaves QSCAN.LST as before
// the run or as after it, says which file failed, and ends with status 2.
// The walk ends at the first N that the run no longer reaches.
TEST_F(QscsplitFault, EveryCallOfARun)
{
	std::string want = expected_file(users), log = t / "fault.log";
	int n = 1;
	for (;; n++) {
		put_file(at("QSCAN.LST"), "old");
		std::remove(log.c_str());
		run_result r = run_faulty({"HOSTTOOLS_FAULT=" + std::to_string(n), "HOSTTOOLS_FAULT_LOG=" + log,
		                           "HOSTTOOLS_WRITEBACK_EVERY=2"});
		if (!file_exists(log)) {
			EXPECT_EQ(r.status, 1) << n;
			EXPECT_EQ(read_file(at("QSCAN.LST")), want) << n;
			break;
		}
		std::string now = read_file(at("QSCAN.LST"));
		if (read_file(log).starts_with("console ")) {
			// The console is no part of the job: the split goes on, and says so at its end.
			EXPECT_EQ(r.status, 1) << n;
			EXPECT_EQ(now, want) << n;
			EXPECT_TRUE(r.err.ends_with("); the run went on\n")) << n << r.err;
			continue;
		}
		EXPECT_TRUE(now == "old" || now == want) << n << ": " << now.size() << " bytes";
		EXPECT_EQ(r.status, 2) << n;
		EXPECT_TRUE(r.out.ends_with("Error reading USER.LST\n") ||
		            r.out.ends_with("Error writing QSCAN.LST\n") || r.out.ends_with("USER.LST NOT FOUND.\n") ||
		            r.out.ends_with("Couldn't create 'QSCAN.LST'\n"))
			<< n << ": " << r.out;
		EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$"))) << n;
		EXPECT_EQ(read_file(at("USER.LST")), list) << n;
	}
	// At least three reads, three writes, the sync, the close and the rename.
	EXPECT_GE(n, 10);
}
