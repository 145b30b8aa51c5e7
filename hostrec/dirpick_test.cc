/*
 * Checks how directory words are read and refused, then how entry files are named and found in a
 * temporary folder. Refusals are compared with the full text on standard error, so a change of
 * wording in dir_pick has to be made here as well.
 */
#include "dirpick.h"

#include "fail.h"
#include "fixture.h"
#include "testkit.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(DirPick, NumbersInOrderEachOnce)
{
	std::vector<int> picked;
	EXPECT_TRUE(dir_pick({"3", "0", "3", "007", "1"}, 8, picked));
	EXPECT_EQ(picked, (std::vector<int>{0, 1, 3, 7}));
	// The vector still holds the four numbers from above, so this also shows that no words means
	// an empty result.
	EXPECT_TRUE(dir_pick({}, 8, picked));
	EXPECT_TRUE(picked.empty());
}

TEST(DirPick, RefusesWhatNamesNoDirectory)
{
	report_tool("dirtidy");
	// A sign is no digit, so "-1" and "+2" are refused as words before any range counts. The last
	// row has two bad words and expects a message for the first alone.
	struct {
		std::vector<std::string> words;
		int num_dirs;
		const char *said;
	} cases[] = {
		{{"1", "8"}, 8, "dirtidy: no directory 8 (DIRS.DAT holds directories 0 to 7)\n"},
		{{"x"}, 8, "dirtidy: no directory x (DIRS.DAT holds directories 0 to 7)\n"},
		{{"-1"}, 8, "dirtidy: no directory -1 (DIRS.DAT holds directories 0 to 7)\n"},
		{{"+2"}, 8, "dirtidy: no directory +2 (DIRS.DAT holds directories 0 to 7)\n"},
		{{""}, 8, "dirtidy: no directory  (DIRS.DAT holds directories 0 to 7)\n"},
		{{"99999999999999999999999"},
	         8,
	         "dirtidy: no directory 99999999999999999999999 (DIRS.DAT holds directories 0 to 7)\n"},
		{{"0"}, 0, "dirtidy: no directory 0 (DIRS.DAT holds no directories)\n"},
		{{"0", "zz", "yy"}, 1, "dirtidy: no directory zz (DIRS.DAT holds directories 0 to 0)\n"},
	};
	for (const auto &c : cases) {
		// The 5 stands for an earlier result: it must be gone after a refusal.
		std::vector<int> picked{5};
		// Each capture is ended by the matching Get call, which must come before the next round
		// starts another.
		testing::internal::CaptureStderr();
		EXPECT_FALSE(dir_pick(c.words, c.num_dirs, picked));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
		EXPECT_TRUE(picked.empty());
	}
}

TEST(DirPick, EntryFilesInAnyCase)
{
	tmptree t;
	std::vector<directoryrec> dirs(4);
	std::memset(dirs.data(), 0, dirs.size() * sizeof(directoryrec));
	std::strcpy(dirs[0].filename, "SYSOP");
	std::strcpy(dirs[1].filename, "GAMES");
	std::strcpy(dirs[2].filename, "UTILS");
	std::strcpy(dirs[3].filename, "NONE");
	put_file(t / "data/SYSOP.DIR", "");
	put_file(t / "data/utils.dir", "");
	std::string datadir = t / "data/";
	EXPECT_EQ(dir_entry_name("DATA\\", dirs[1]), "DATA\\GAMES.DIR");
	// GAMES.DIR is not on disk, yet its path is built, since building it needs no lookup.
	EXPECT_EQ(dir_entry_path(datadir, dirs[1]), datadir + "GAMES.DIR");
	EXPECT_TRUE(dir_has_entry_file(datadir, dirs[2]));
	// Directory 2 counts through its lower-case file; 1 and 3 have none.
	EXPECT_EQ(dirs_with_entry_file(datadir, dirs), (std::vector<int>{0, 2}));
}

TEST(DirPick, CountWords)
{
	EXPECT_EQ(counted(0, "entry", "entries"), "0 entries");
	EXPECT_EQ(counted(1, "entry", "entries"), "1 entry");
	EXPECT_EQ(counted(2, "size corrected", "sizes corrected"), "2 sizes corrected");
}
