#include "hostfile.h"
#include "iofault.h"

#include "fixture.h"
#include "testkit.h"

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

TEST(HostFile, RecordsRemoveLinkAndDate)
{
	tmptree t;
	std::string path = t / "USER.NEW";
	std::FILE *f = file_open(path, "w+b");
	ASSERT_NE(f, nullptr);
	file_reserve(f, 1 << 20);                     // a hint: the length stays
	EXPECT_EQ(file_length(f), 0);
	ASSERT_TRUE(write_record(f, "rec1", 4));
	ASSERT_TRUE(write_record(f, "rec2", 4));
	EXPECT_TRUE(file_writeback(f));
	EXPECT_EQ(file_length(f), 8);
	ASSERT_TRUE(seek_to(f, 4));
	char r[4];
	ASSERT_TRUE(read_record(f, r, 4));
	EXPECT_EQ(std::string(r, 4), "rec2");
	EXPECT_FALSE(read_record(f, r, 4));           // a short read is a failure
	EXPECT_TRUE(close_written(f));

	// A second name of the same bytes, where links are to be had.
	if (file_link(path, t / "USER.OLD")) {
		EXPECT_EQ(read_file(t / "USER.OLD"), "rec1rec2");
	}
	EXPECT_TRUE(host_remove(path));
	EXPECT_FALSE(file_exists(path));
	EXPECT_TRUE(host_remove(path));               // already gone is fine
	EXPECT_TRUE(file_writable(t / "USER.OLD") || !file_exists(t / "USER.OLD"));
	// A replacement may go where nothing is, or over a file; never over a folder.
	make_folder(t / "QSCAN.LST");
	EXPECT_TRUE(file_replaceable(path));
	EXPECT_FALSE(file_replaceable(t / "QSCAN.LST"));
	put_file(path, "x");
	EXPECT_TRUE(file_replaceable(path));

	std::tm tm{};
	ASSERT_TRUE(local_date(86400 * 365, tm));
	EXPECT_TRUE(tm.tm_year == 70 || tm.tm_year == 71);
	EXPECT_GE(tm.tm_mon, 0);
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
