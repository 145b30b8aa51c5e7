#include "hostfile.h"
#include "hostfolder.h"
#include "hostpath.h"
#include "iofault.h"

#include "fixture.h"
#include "testkit.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The new content replaces the old file whole, over a leftover of an
// interrupted run; on Windows this is the rename that must replace.
TEST(HostFile, SafeReplacementOverAnExistingFile)
{
	tmptree t;
	std::string path = t / "USER.LST";
	put_file(path, "old content");
	put_file(path + ".$$$", "leftover of an interrupted run, longer than the new content");
#ifndef _WIN32
	chmod(path.c_str(), 0640);
#endif
	std::string tmp;
	std::FILE *f = safe_create(path, tmp);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(tmp, path + ".$$$");
	ASSERT_TRUE(write_at(f, 0, "new\r\n\x1a", 6));
	EXPECT_EQ(file_length(f), 6);
	ASSERT_TRUE(safe_commit(f, tmp, path));
	EXPECT_EQ(read_file(path), "new\r\n\x1a");
	EXPECT_FALSE(file_exists(tmp));
#ifndef _WIN32
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif

	f = safe_create(path, tmp);
	ASSERT_NE(f, nullptr);
	safe_abandon(f, tmp);
	EXPECT_EQ(read_file(path), "new\r\n\x1a");
	EXPECT_FALSE(file_exists(tmp));
}

// Positions past 2 GB must survive (a 32-bit seek would wrap); the file
// stays sparse where the file system can.
TEST(HostFile, OffsetsBeyondTwoGigabytes)
{
	tmptree t;
	std::string path = t / "BIG.DIR";
	put_file(path, "");
	std::FILE *f = host_open(path, "r+b");
	ASSERT_NE(f, nullptr);
	const long long far = (1LL << 31) + 16;
	ASSERT_TRUE(write_at(f, far, "end", 3));
	EXPECT_EQ(file_length(f), far + 3);
	char back[3];
	ASSERT_TRUE(read_at(f, far, back, 3));
	EXPECT_EQ(std::string(back, 3), "end");
	EXPECT_TRUE(close_written(f));
}

// The seam in the test build makes exactly the chosen call fail.
struct HostFileFault : ::testing::Test {
	~HostFileFault() override { io_fault_arm(""); }
};

TEST_F(HostFileFault, ReplacementThatFailsKeepsTheOldFile)
{
	tmptree t;
	std::string path = t / "QSCAN.LST";
	for (const char *fault : {"sync:QSCAN.LST.$$$", "close:QSCAN.LST.$$$", "rename:QSCAN.LST"}) {
		put_file(path, "old");
		std::string tmp;
		std::FILE *f = safe_create(path, tmp);
		ASSERT_NE(f, nullptr);
		ASSERT_TRUE(write_record(f, "new content", 11));
		io_fault_arm(fault);
		EXPECT_FALSE(safe_commit(f, tmp, path)) << fault;
		io_fault_arm("");
		EXPECT_EQ(read_file(path), "old") << fault;
		EXPECT_FALSE(file_exists(tmp)) << fault;
	}
}

TEST_F(HostFileFault, ChosenCallByNumberKindAndName)
{
	tmptree t;
	put_file(t / "A.DAT", "0123456789");
	put_file(t / "b.dat", "abcdefghij");
	file_ptr a(host_open(t / "A.DAT", "r+b")), b(host_open(t / "b.dat", "r+b"));
	ASSERT_TRUE(a && b);
	char c;
	// The third call of any kind.
	io_fault_arm("3");
	EXPECT_TRUE(read_at(a.get(), 0, &c, 1));
	EXPECT_TRUE(write_at(b.get(), 0, "x", 1));
	EXPECT_FALSE(read_at(a.get(), 1, &c, 1));
	EXPECT_TRUE(read_at(a.get(), 1, &c, 1));
	// The second read of B.DAT, its name in any case; writes and A.DAT
	// do not count.
	io_fault_arm("read:B.DAT:2");
	EXPECT_TRUE(read_at(b.get(), 0, &c, 1));
	EXPECT_TRUE(read_at(a.get(), 0, &c, 1));
	EXPECT_TRUE(write_at(b.get(), 1, "y", 1));
	EXPECT_FALSE(read_at(b.get(), 1, &c, 1));
	EXPECT_TRUE(read_at(b.get(), 1, &c, 1));
	io_fault_arm("remove:A.DAT");
	EXPECT_FALSE(host_remove(t / "A.DAT"));
	EXPECT_TRUE(file_exists(t / "A.DAT"));
	EXPECT_EQ(read_some(a.get(), &c, 1), 1);
	io_fault_arm("*:b.dat");
	EXPECT_EQ(read_some(b.get(), &c, 1), -1);
	EXPECT_EQ(test_setting("no_such_setting", 42), 42);
}

// Each call that opens, creates, measures or lists asks the seam, and fails
// as the system would: errno is EIO, and nothing is left behind.
TEST_F(HostFileFault, OpenCreateAndStatAskTheSeam)
{
	const struct {
		const char *fault;
		std::function<bool(const tmptree &t)> fails;   // the call, true when it failed
	} cases[] = {
		{"open:USER.LST", [](const tmptree &t) { return !file_ptr(host_open(t / "USER.LST", "rb")); }},
		{"open:user.lst:2",
	         [](const tmptree &t) {
			 file_ptr first(file_open(t / "USER.LST", "rb"));
			 return first && !file_ptr(file_open(t / "USER.LST", "r+b"));
		 }},
		{"open:USER.LST", [](const tmptree &t) { return host_load(t / "USER.LST", "rb", nullptr, 0) < 0; }},
		{"open:DATA", [](const tmptree &t) { return !folder_open(t / "DATA"); }},
		{"open:DATA", [](const tmptree &t) { return !folder_open(t / "DATA/"); }},
		{"create:USER.NEW", [](const tmptree &t) { return !file_ptr(file_open(t / "USER.NEW", "wb")); }},
		{"create:USER.QSC.$$$",
	         [](const tmptree &t) {
			 std::string tmp;
			 std::FILE *f = safe_create(t / "USER.QSC", tmp);
			 safe_abandon(f, tmp);
			 return !f;
		 }},
		{"stat:A.ZIP",
	         [](const tmptree &t) {
			 folder_ptr d = folder_open(t / "DATA");
			 return d && readable_length(d.get(), "B.ZIP") == 2 && readable_length(d.get(), "A.ZIP") < 0;
		 }},
		{"stat:DATA", [](const tmptree &t) { return host_index(t / "DATA/").names.empty(); }},
	};
	for (const auto &c : cases) {
		tmptree t;
		put_file(t / "USER.LST", "rec1");
		put_file(t / "DATA/A.ZIP", "a");
		put_file(t / "DATA/B.ZIP", "bb");
		const std::string before = tree_snapshot(t.root);
		ASSERT_EQ(io_fault_arm(c.fault), "") << c.fault;
		errno = 0;
		EXPECT_TRUE(c.fails(t)) << c.fault;
		EXPECT_EQ(errno, EIO) << c.fault;
		EXPECT_EQ(tree_snapshot(t.root), before) << c.fault;
		io_fault_arm("");
		EXPECT_FALSE(c.fails(t)) << c.fault << ": fails without the seam";
	}
}

// A setting the seam cannot read arms nothing and says what is wrong.
TEST_F(HostFileFault, MalformedFaultsAreNamed)
{
	const struct {
		const char *fault, *wrong;
	} cases[] = {
		{"", ""},
		{"12", ""},
		{"console:-", ""},
		{"stat:FILES/:3", ""},
		{"*:USER.LST", ""},
		{"xyz:USER.LST", "unknown operation 'xyz'"},
		{"Read:USER.LST", "unknown operation 'Read'"},
		{"0", "bad call number '0'"},
		{"3x", "bad call number '3x'"},
		{"-1", "bad call number '-1'"},
		{"read:USER.LST:", "bad call number ''"},
		{"read:USER.LST:two", "bad call number 'two'"},
		{"read:USER.LST:0", "bad call number '0'"},
		{"read:", "no file name in 'read:'"},
		{"read::2", "no file name in 'read::2'"},
	};
	tmptree t;
	put_file(t / "USER.LST", "rec1");
	for (const auto &c : cases) {
		EXPECT_EQ(io_fault_arm(c.fault), c.wrong) << c.fault;
		bool opens = file_ptr(host_open(t / "USER.LST", "rb")) != nullptr;
		EXPECT_TRUE(opens || !*c.wrong) << c.fault << ": armed";
	}
}

// A faulty build given a setting that does not read stops before it
// touches a file (here before it looks for CONFIG.DAT), whatever it was asked.
TEST(HostFileSeam, MalformedSettingStopsTheProgram)
{
	const struct {
		const char *fault, *said;
		std::vector<std::string> args;
	} cases[] = {
		{"xyz:CONFIG.DAT", "HOSTTOOLS_FAULT: unknown operation 'xyz'\n", {}},
		{"read:CONFIG.DAT:x", "HOSTTOOLS_FAULT: bad call number 'x'\n", {"-o", "page.txt"}},
		{"open:", "HOSTTOOLS_FAULT: no file name in 'open:'\n", {"--help"}},
	};
	for (const auto &c : cases) {
		tmptree t;
		run_opts o;
		o.env = {std::string("HOSTTOOLS_FAULT=") + c.fault};
		run_result r = run_prog(HOSTTOOLS_FAULTY_EXE, c.args, t.root, o);
		EXPECT_EQ(r.status, 2) << c.fault;
		EXPECT_EQ(r.out, "") << c.fault;
		EXPECT_EQ(r.err, c.said) << c.fault;
		EXPECT_FALSE(file_exists(t / "page.txt")) << c.fault;
	}
	// Well formed, the same program runs and finds no CONFIG.DAT.
	tmptree t;
	run_opts o;
	o.env = {"HOSTTOOLS_FAULT=read:CONFIG.DAT:2"};
	EXPECT_EQ(run_prog(HOSTTOOLS_FAULTY_EXE, {}, t.root, o).status, 1);
}

// After a failed call errno is the failure's reason, also when the
// cleanup on the way out failed itself (here: the temporary file is
// already gone, so its removal fails with ENOENT).
TEST_F(HostFileFault, ErrnoIsTheReasonAfterTheCleanup)
{
	tmptree t;
	std::string path = t / "QSCAN.LST", tmp;
	put_file(path, "old");

	for (const char *fault :
	     {"write:QSCAN.LST.$$$", "sync:QSCAN.LST.$$$", "close:QSCAN.LST.$$$", "rename:QSCAN.LST"}) {
		std::FILE *f = safe_create(path, tmp);
		ASSERT_NE(f, nullptr);
		io_fault_arm(fault);
		bool wrote = write_record(f, "new", 3);
		int err = errno;
		std::remove(tmp.c_str());
		errno = err;
		if (wrote) {
			errno = 0;
			EXPECT_FALSE(safe_commit(f, tmp, path)) << fault;
		} else {
			safe_abandon(f, tmp);
		}
		EXPECT_EQ(errno, EIO) << fault;
		EXPECT_EQ(read_file(path), "old") << fault;
		io_fault_arm("");
	}

	// The system's own reasons: a file that is not there, a folder.
	errno = 0;
	EXPECT_FALSE(host_open(t / "USER.LST", "rb"));
	EXPECT_EQ(errno, ENOENT);
	make_folder(t / "DATA");
	EXPECT_FALSE(host_open(t / "DATA", "rb"));
	EXPECT_EQ(errno, EISDIR);
	std::error_code ec;
	std::filesystem::create_symlink(t / "nowhere", t / "LINK.DAT", ec);
	if (!ec) {
		errno = 0;
		EXPECT_FALSE(host_open(t / "LINK.DAT", "rb"));
		EXPECT_EQ(errno, ENOENT);
	}
	// A read that fails closes the file on its way out.
	io_fault_arm("read:QSCAN.LST");
	char buf[3];
	EXPECT_EQ(host_load(path, "rb", buf, sizeof buf), -1);
	EXPECT_EQ(errno, EIO);
}

// The smaller calls, each on a fresh USER.NEW that holds "rec1rec2": what
// the call gives back, and what the folder then holds.
TEST(HostFile, SmallCallsGiveWhatTheySay)
{
	using step = std::function<std::string(const tmptree &t, const std::string &path)>;
	auto opened = [](const std::string &path, const std::function<std::string(std::FILE *)> &use) {
		file_ptr f(host_open(path, "r+b"));
		return f ? use(f.get()) : "not opened";
	};
	const struct {
		const char *what;
		step run;
		std::string want;
	} cases[] = {
		{"a reservation is a hint: the length stays",
	         [&](const tmptree &, const std::string &path) {
			 return opened(path, [](std::FILE *f) {
				 file_reserve(f, 1 << 20);
				 return std::to_string(file_length(f));
			 });
		 },
	         "8"},
		{"a record is read at the stream's position",
	         [&](const tmptree &, const std::string &path) {
			 return opened(path, [](std::FILE *f) {
				 char r[4];
				 return seek_to(f, 4) && read_record(f, r, 4) ? std::string(r, 4) : "failed";
			 });
		 },
	         "rec2"},
		{"a short read is a failure, with no system reason",
	         [&](const tmptree &, const std::string &path) {
			 return opened(path, [](std::FILE *f) {
				 char r[8];
				 errno = EBADF;
				 bool got = seek_to(f, 4) && read_record(f, r, 8);
				 return std::string(got ? "read" : "failed") + ", errno " + std::to_string(errno);
			 });
		 },
	         "failed, errno 0"},
		{"records written at the end reach the file",
	         [&](const tmptree &, const std::string &path) {
			 std::FILE *f = host_open(path, "r+b");
			 bool ok = f && seek_to(f, 8) && write_record(f, "rec3", 4) && file_writeback(f);
			 ok = f && close_written(f) && ok;
			 return std::string(ok ? "" : "failed: ") + read_file(path);
		 },
	         "rec1rec2rec3"},
		{"a removed name is gone; removing it again is no failure",
	         [](const tmptree &, const std::string &path) {
			 bool first = host_remove(path), second = host_remove(path);
			 return std::to_string(first) + std::to_string(second) + std::to_string(file_exists(path));
		 },
	         "110"},
		{"writable: the file, not a name where nothing is",
	         [](const tmptree &t, const std::string &path) {
			 return std::to_string(file_writable(path)) + std::to_string(file_writable(t / "USER.OLD"));
		 },
	         "10"},
		{"a replacement goes where nothing is or over a file, never over a folder",
	         [](const tmptree &t, const std::string &path) {
			 make_folder(t / "QSCAN.LST");
			 return std::to_string(file_replaceable(t / "USER.OLD")) +
		                std::to_string(file_replaceable(path)) +
		                std::to_string(file_replaceable(t / "QSCAN.LST"));
		 },
	         "110"},
		{"the local date of an instant is that instant",
	         [](const tmptree &, const std::string &) {
			 const std::time_t at = 1000000000;   // 2001-09-09 01:46:40 UTC
			 std::tm tm{};
			 if (!local_date(at, tm))
				 return std::string("no date");
			 bool same = std::mktime(&tm) == at;
			 return std::to_string(1900 + tm.tm_year) + (same ? " same instant" : " another instant");
		 },
	         "2001 same instant"},
	};
	for (const auto &c : cases) {
		tmptree t;
		std::string path = t / "USER.NEW";
		put_file(path, "rec1rec2");
		EXPECT_EQ(c.run(t, path), c.want) << c.what;
	}
}

// A second name of the same bytes, where the file system has such links.
TEST(HostFile, LinkGivesASecondName)
{
	tmptree t;
	put_file(t / "USER.LST", "rec1rec2");
	if (!file_link(t / "USER.LST", t / "USER.OLD"))
		GTEST_SKIP() << "no hard links here";
	EXPECT_EQ(read_file(t / "USER.OLD"), "rec1rec2");
	EXPECT_TRUE(host_remove(t / "USER.LST"));
	EXPECT_EQ(read_file(t / "USER.OLD"), "rec1rec2");
}

#ifndef _WIN32
TEST(HostFile, KeepsPermissionBits)
{
	tmptree t;
	put_file(t / "like", "");
	chmod((t / "like").c_str(), 0604);
	file_ptr f(file_open(t / "new", "wb"));
	ASSERT_TRUE(f);
	file_keep_attrs(f.get(), t / "like");
	struct stat st;
	ASSERT_EQ(stat((t / "new").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0604u);
}
#endif

// Run by root on the BBS's files, a replacement keeps the file its user's,
// and a file made where none was takes the owner of its folder.
TEST(HostFile, ReplacedAndCreatedFilesKeepTheirOwners)
{
	SKIP_WITHOUT(change_owner);
	const owner_ids bbs = {4321, 4322};
	tmptree t;
	std::string path = t / "CONFIG.DAT";
	put_file(path, "old");
	ASSERT_TRUE(set_owner(path, bbs));
	chmod(path.c_str(), 0640);
	std::string tmp;
	std::FILE *f = safe_create(path, tmp);
	ASSERT_NE(f, nullptr);
	ASSERT_TRUE(write_record(f, "new", 3));
	ASSERT_TRUE(safe_commit(f, tmp, path));
	EXPECT_EQ(read_file(path), "new");
	EXPECT_TRUE(owner_of(path) == bbs);
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);

	make_folder(t / "DATA");
	ASSERT_TRUE(set_owner(t / "DATA", bbs));
	f = safe_create(t / "DATA/USER.QSC", tmp);
	ASSERT_NE(f, nullptr);
	ASSERT_TRUE(safe_commit(f, tmp, t / "DATA/USER.QSC"));
	EXPECT_TRUE(owner_of(t / "DATA/USER.QSC") == bbs);
	// A file the tool opens itself, with the call that it makes then.
	file_ptr g(file_open(t / "DATA/USER.NEW", "w+b"));
	ASSERT_TRUE(g);
	file_created(g.get(), t / "DATA/USER.NEW");
	EXPECT_TRUE(owner_of(t / "DATA/USER.NEW") == bbs);
}
