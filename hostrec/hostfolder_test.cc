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
