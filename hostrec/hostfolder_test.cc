/*
 * Checks readable_length and folder_files on real temporary trees: a missing name, a folder or a
 * pipe has the length -1, and the listing holds regular files in name order with their times. Each
 * test builds its tree first and opens the folder afterwards. Where the system makes no pipe or
 * symbolic link, the checks that need one are left out.
 */
#include "hostfolder.h"

#include "fixture.h"
#include "testkit.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(HostFolder, ReadableLength)
{
	tmptree t;
	put_file(t / "d/file", "12345");
	put_file(t / "d/empty", "");
	put_file(t / "d/locked", "abc");
	make_folder(t / "d/sub");
	bool fifo = make_fifo(t / "d/pipe");
	fs::permissions(t / "d/locked", fs::perms::none);
	folder_ptr d = folder_open(t / "d");
	ASSERT_TRUE(d);
	EXPECT_EQ(readable_length(d.get(), "file"), 5);
	EXPECT_EQ(readable_length(d.get(), "empty"), 0);
	EXPECT_EQ(readable_length(d.get(), "missing"), -1);
	EXPECT_EQ(readable_length(d.get(), "sub"), -1);
	if (fifo) {
		EXPECT_EQ(readable_length(d.get(), "pipe"), -1);   // and returns at once
	}
	// Root reads whatever the bits say.
	if (!missing_feature(test_feature::posix_files)) {
		EXPECT_EQ(readable_length(d.get(), "locked"), running_as_root() ? 3 : -1);
	}
	EXPECT_FALSE(folder_open(t / "nothing"));
	EXPECT_FALSE(folder_open(t / "d/file"));
}

TEST(HostFolder, RegularFilesWithTheirTimes)
{
	tmptree t;
	put_file(t / "d/b.zip", "12345");
	put_file(t / "d/A.ZIP", "");
	put_file(t / "d/.hidden", "x");
	make_folder(t / "d/sub");
	make_fifo(t / "d/pipe");
	// Sets b.zip back from its own time, so the gap to A.ZIP is known whatever the clock says.
	fs::last_write_time(t / "d/b.zip", fs::last_write_time(t / "d/b.zip") - std::chrono::hours(48));
	bool links = true;
	std::error_code ec;
	fs::create_symlink("b.zip", t / "d/link.zip", ec);
	if (ec)
		links = false;
	else
		fs::create_symlink("sub", t / "d/tosub", ec);
	folder_ptr d = folder_open(t / "d");
	ASSERT_TRUE(d);
	std::vector<folder_file> files = folder_files(d.get());
	std::vector<std::string> names;
	for (const folder_file &f : files)
		names.push_back(f.name);
	// In byte order '.' is 46, 'A' 65 and 'b' 98, so index 1 below is A.ZIP and index 2 b.zip. The
	// folder, the pipe and the link to a folder must not appear.
	std::vector<std::string> want = {".hidden", "A.ZIP", "b.zip"};
	if (links)
		want.push_back("link.zip");
	EXPECT_EQ(names, want);
	// The link takes its target's time; b.zip is two days older.
	ASSERT_GE(files.size(), 3u);
	EXPECT_NEAR(static_cast<double>(files[1].mtime - files[2].mtime), 48 * 3600.0, 2.0);
	if (links) {
		EXPECT_EQ(files[3].mtime, files[2].mtime);
	}
}
