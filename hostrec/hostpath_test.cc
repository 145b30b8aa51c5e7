#include "hostpath.h"

#include "fixture.h"
#include "testkit.h"

#include <filesystem>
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
		{"C:/DATA/SUBS.DAT", ""},   // drive letters are not ours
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

#ifndef _WIN32
// A file that is a symbolic link is replaced where its target lies, so
// the link stays; relative links are read from the link's folder.
TEST_F(HostPathTree, LinksAreReplacedAtTheirTargets)
{
	put_file("keep/real.lst", "x");
	make_folder("data");
	ASSERT_EQ(symlink("../keep/real.lst", "data/qscan.lst"), 0);
	ASSERT_EQ(symlink("qscan.lst", "data/LINK2"), 0);
	ASSERT_EQ(symlink("../keep/gone.lst", "data/DANGLING"), 0);
	ASSERT_EQ(symlink("LOOP", "data/LOOP"), 0);
	ASSERT_EQ(symlink((t.root + "/keep/real.lst").c_str(), "data/ABSOLUTE"), 0);
	struct {
		const char *asked, *target;
	} cases[] = {
		{"DATA/QSCAN.LST", "data/../keep/real.lst"},
		{"data/LINK2", "data/../keep/real.lst"},      // a chain of links
		{"data/DANGLING", "data/../keep/gone.lst"},   // a missing target is created there
		{"data/LOOP", "data/LOOP"},
		{"keep/real.lst", "keep/real.lst"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(host_new(c.asked), c.target) << c.asked;
	EXPECT_EQ(host_new("data/absolute"), t.root + "/keep/real.lst");
	EXPECT_EQ(host_target("data/qscan.lst"), "data/../keep/real.lst");
	EXPECT_EQ(host_find("DATA/QSCAN.LST"), "data/qscan.lst");   // read through the link as it is
}
#endif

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

// The listing made for many lookups takes the same entry as host_pick over
// the plain listing: the exact spelling, else the first in sorted order.
TEST_F(HostPathTree, IndexedListingPicksAsHostPick)
{
	SKIP_WITHOUT(posix_files);   // names that differ only in case
	for (const char *n : {"foo.zip", "FOO.zip", "Foo.ZIP", "bar.arc", "BAZ", "a.b", "a.c"})
		put_file(n, "x");
	host_listing l = host_index("");
	std::vector<std::string> plain = host_list("");
	for (const char *asked :
	     {"FOO.ZIP", "foo.zip", "Foo.ZIP", "fOO.zIP", "BAR.ARC", "baz", "A.B", "A.C", "A", "ZZZ", ""})
		EXPECT_EQ(host_pick(l, asked), host_pick(plain, asked)) << asked;
	EXPECT_EQ(host_pick(l, "FOO.ZIP"), "FOO.zip");
	EXPECT_EQ(host_pick(l, "fOO.zIP"), "FOO.zip");
}

TEST(HostDrive, ValuesOfDrive)
{
	struct {
		const char *value;
		bool ok;
	} cases[] = {
		{"C:=/srv/dos/c", true}, {"c:=x", true}, {"Z:=C:\\DOS", true}, {"C=/x", false},
		{"1:=/x", false},        {"C:=", false}, {"C:/x", false},      {":=/x", false},
		{"CC:=/x", false},       {"", false},    {"\xc4:=/x", false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(host_drive_ok(c.value), c.ok) << c.value;
}

// Every case starts a fresh mapping: no folder decided before counts.
struct HostDriveTree : HostPathTree {
	void TearDown() override
	{
		host_set_drives({});
		HostPathTree::TearDown();
	}
};

TEST_F(HostDriveTree, MappedLettersTakeTheirFolder)
{
	struct {
		std::vector<std::string> drives;
		const char *dirtext, *name, *path;
		char unmapped;
	} cases[] = {
		{{"C:=/srv/dos/c"}, "C:\\BBS\\DATA\\", "SUBS.DAT", "/srv/dos/c/BBS/DATA/SUBS.DAT", 0},
		{{"c:=/srv/dos/c/"}, "C:\\BBS\\", "X", "/srv/dos/c/BBS/X", 0},
		{{"C:=/srv/dos/c"}, "c:BBS\\", "X", "/srv/dos/c/BBS/X", 0},
		{{"C:=/a", "D:=/d", "C:=/b"}, "C:\\DATA", "X", "/b/DATAX", 0},
		{{"C:=dos"}, "C:\\", "USER.LST", "dos/USER.LST", 0},
		{{"D:=/d"}, "DATA\\", "X", "DATA/X", 0},
		{{"D:=/d"}, "C:\\NOPE\\", "X", "C:/NOPE/X", 'C'},
		{{}, "e:\\NOPE\\", "X", "e:/NOPE/X", 'e'},
	};
	for (const auto &c : cases) {
		host_set_drives(c.drives);
		EXPECT_EQ(host_path(c.dirtext, c.name), c.path) << c.dirtext;
		EXPECT_EQ(host_unmapped_drive(std::string(c.dirtext) + c.name), c.unmapped) << c.dirtext;
	}
	host_set_drives({});
	testing::internal::CaptureStderr();
	host_drive_hint("c:\\BBS\\DATA\\SUBS.DAT");
	host_drive_hint("DATA\\SUBS.DAT");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "(a drive letter: give its folder with --drive c:=FOLDER)\n");
}

#ifndef _WIN32
// An unmapped letter's folder is looked for below the current one, from
// the whole rest down to its last folder, and named once on standard error.
TEST_F(HostDriveTree, UnmappedLettersFallBackToAFolderBelow)
{
	make_folder("data");
	make_folder("files/up");
	put_file("dos/bbs/NOTES", "not a folder");
	struct {
		const char *dirtext, *path, *told;
	} cases[] = {
		{"C:\\BBS\\DATA\\", "data/USER.LST", "Taking C:\\BBS\\DATA\\ as data/ (choose with --drive).\n"},
		{"D:\\DOS\\BBS\\FILES\\UP\\", "files/up/USER.LST",
	         "Taking D:\\DOS\\BBS\\FILES\\UP\\ as files/up/ (choose with --drive).\n"},
		{"C:\\FILES\\UP", "files/UPUSER.LST", "Taking C:\\FILES\\ as files/ (choose with --drive).\n"},
		{"C:\\DOS\\BBS\\", "dos/bbs/USER.LST", "Taking C:\\DOS\\BBS\\ as dos/bbs/ (choose with --drive).\n"},
		{"C:\\BBS\\", "C:/BBS/USER.LST", ""},   // never the current folder itself
		{"C:\\", "C:/USER.LST", ""},
		{"C:\\..\\DATA\\", "C:/../DATA/USER.LST", ""},
		{"C:\\DOS\\BBS\\NOTES\\", "C:/DOS/BBS/NOTES/USER.LST", ""},   // NOTES is a file
	};
	for (const auto &c : cases) {
		host_set_drives({});
		testing::internal::CaptureStderr();
		EXPECT_EQ(host_path(c.dirtext, "USER.LST"), c.path) << c.dirtext;
		EXPECT_EQ(host_path(c.dirtext, "USER.LST"), c.path) << c.dirtext;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told) << c.dirtext;
	}

	// Decided once: a folder made later does not change the run's choice,
	// and a fresh mapping decides again.
	host_set_drives({});
	testing::internal::CaptureStderr();
	EXPECT_EQ(host_path("C:\\BBS\\DATA\\", "A"), "data/A");
	make_folder("bbs/data");
	EXPECT_EQ(host_path("C:\\BBS\\DATA\\", "B"), "data/B");
	host_set_drives({});
	EXPECT_EQ(host_path("C:\\BBS\\DATA\\", "C"), "bbs/data/C");
	testing::internal::GetCapturedStderr();
}
#else
TEST_F(HostDriveTree, WindowsTakesUnmappedLettersAsTheyAre)
{
	make_folder("data");
	host_set_drives({});
	EXPECT_EQ(host_path("C:\\BBS\\DATA\\", "USER.LST"), "C:/BBS/DATA/USER.LST");
}
#endif

TEST_F(HostPathTree, LinksLeadToTheFileTheyPointTo)
{
	SKIP_WITHOUT(posix_files);
	put_file("real/USER.LST", "list");
	std::filesystem::create_directory("DATA");
	const struct {
		const char *link, *to, *target;
	} cases[] = {
		{"DATA/REL.LST", "../real/USER.LST", "DATA/../real/USER.LST"},   // from the link's folder
		{"TWICE.LST", "DATA/REL.LST", "DATA/../real/USER.LST"},          // a link to a link
		{"DANGLING.LST", "real/NONE.LST", "real/NONE.LST"},
		{"LOOP.LST", "LOOP.LST", "LOOP.LST"},
	};
	for (const auto &c : cases)
		std::filesystem::create_symlink(c.to, c.link);
	for (const auto &c : cases)
		EXPECT_EQ(host_target(c.link), c.target) << c.link;
	EXPECT_EQ(host_target("real/USER.LST"), "real/USER.LST");
	EXPECT_EQ(host_target("NOTHING"), "NOTHING");
	std::string abs = t.root + "/real/USER.LST";
	std::filesystem::create_symlink(abs, "ABS.LST");
	EXPECT_EQ(host_target("ABS.LST"), abs);
}
