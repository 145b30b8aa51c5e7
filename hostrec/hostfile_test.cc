#include "hostfile.h"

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
