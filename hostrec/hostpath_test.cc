#include "hostpath.h"

#include "fixture.h"
#include "testkit.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(HostPath, StoredTextIsAPrefixWithBackslashesAsSlashes)
{
	EXPECT_EQ(host_path("DATA\\", "USER.LST"), "DATA/USER.LST");
	EXPECT_EQ(host_path("DATA", "USER.LST"), "DATAUSER.LST");
	EXPECT_EQ(host_path("", "SUBS.DAT"), "SUBS.DAT");
	EXPECT_EQ(host_path("\\BBS\\FILES\\UP\\", "A.ZIP"), "/BBS/FILES/UP/A.ZIP");
	EXPECT_EQ(host_path("C:\\BBS\\", "X"), "C:/BBS/X");
}

// Runs in a temporary folder so that relative names resolve inside it.
struct HostPathTree : testing::Test {
	tmptree t;
	std::string old_cwd;
	void SetUp() override
	{
		char buf[4096];
		old_cwd = getcwd(buf, sizeof buf) ? buf : ".";
		ASSERT_EQ(chdir(t.root.c_str()), 0);
	}
	void TearDown() override { EXPECT_EQ(chdir(old_cwd.c_str()), 0); }
};

TEST_F(HostPathTree, FindsExistingFilesWithoutRegardToCase)
{
	SKIP_WITHOUT(posix_files);
	put_file("data/subs.dat", "x");
	put_file("data/Files/up/foo.zip", "x");
	put_file("both/User.Lst", "x");
	put_file("both/user.lst", "x");
	put_file("both/USER.LST", "x");
	put_file("variants/User.Lst", "x");
	put_file("variants/user.lst", "x");

	struct {
		const char *asked, *found;
	} cases[] = {
		{"DATA/SUBS.DAT", "data/subs.dat"},
		{"data/subs.dat", "data/subs.dat"},
		{"DATA/FILES/UP/FOO.ZIP", "data/Files/up/foo.zip"},
		{"./DATA/../DATA/SUBS.DAT", "./data/../data/subs.dat"},
		{"both/USER.LST", "both/USER.LST"},           // exact spelling wins
		{"variants/USER.LST", "variants/User.Lst"},   // else the first in order
		{"DATA/NOPE.DAT", ""},
		{"C:/DATA/SUBS.DAT", ""},                      // drive letters are not ours
		{"", ""},
	};
	for (const auto &c : cases)
		EXPECT_EQ(host_find(c.asked), c.found) << c.asked;
	EXPECT_EQ(host_find(t.root + "/DATA/Subs.DAT"), t.root + "/data/subs.dat");
}

TEST_F(HostPathTree, NewFilesTakeAnExistingVariantsSpelling)
{
	SKIP_WITHOUT(posix_files);
	put_file("data/user.lst", "x");
	EXPECT_EQ(host_new("DATA/USER.LST"), "data/user.lst");
	EXPECT_EQ(host_new("DATA/USER.QSC"), "data/USER.QSC");
	EXPECT_EQ(host_new("USER.QSC"), "USER.QSC");
	EXPECT_EQ(host_new("MISSING/USER.QSC"), "MISSING/USER.QSC");
}

#ifdef _WIN32
// Windows ignores the case of names itself: a file is found, and replaced,
// under the spelling asked for, with either separator.
TEST_F(HostPathTree, WindowsLeavesNamesToTheFileSystem)
{
	put_file("data/subs.dat", "x");
	struct {
		const char *asked, *found;
	} cases[] = {
		{"DATA/SUBS.DAT", "DATA/SUBS.DAT"},
		{"Data\\Subs.Dat", "Data\\Subs.Dat"},
		{"DATA/NOPE.DAT", ""},
		{"", ""},
	};
	for (const auto &c : cases)
		EXPECT_EQ(host_find(c.asked), c.found) << c.asked;
	EXPECT_EQ(host_new("DATA/SUBS.DAT"), "DATA/SUBS.DAT");
	EXPECT_TRUE(host_is_file("DATA/SUBS.DAT"));
}
#endif

TEST_F(HostPathTree, KindsOfEntries)
{
	put_file("f", "x");
	make_folder("d");
	EXPECT_TRUE(host_is_file("f"));
	EXPECT_FALSE(host_is_file("d"));
	EXPECT_TRUE(host_exists("d"));
	EXPECT_FALSE(host_exists("nothing"));
	std::vector<std::string> want = {"d", "f"};
	EXPECT_EQ(host_list(""), want);
	EXPECT_EQ(host_pick(want, "F"), "f");
	EXPECT_EQ(host_pick(want, "g"), "");
}
