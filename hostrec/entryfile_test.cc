#include "entryfile.h"

#include "ascii.h"

#include "fixture.h"
#include "testkit.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

uploadsrec up(const char *aligned, uint32_t numbytes = 1, uint32_t daten = 1)
{
	return make_upload(aligned, "a file", numbytes, daten, "01/01/93");
}

const uploadsrec a = up("A       .ZIP", 10, 100), b = up("B       .ARC", 20, 200), c = up("C       .ZIP", 30, 300),
		 d = up("D       .ZIP", 40, 400);

// An entry file with a header other than zero beyond its count, so that a
// replacement that does not carry it shows.
std::string dir_with(const std::vector<uploadsrec> &entries, const std::string &after = "")
{
	std::string bytes = dir_file(entries, 77);
	std::memcpy(&bytes[offsetof(uploadsrec, description)], "header text", 11);
	return bytes + after;
}

uint32_t count_of(const std::string &bytes)
{
	return record_at<uploadsrec>(bytes, 0).numbytes;
}

struct EntryFile : ::testing::Test {
	tmptree t;
	entry_file ef{};
	std::string path() const { return t / "TEST.DIR"; }
	bool open(entry_mode mode = entry_mode::write) { return entry_open(ef, t.root + "/", "TEST", mode); }
};

}   // namespace

// Each kind of file on disk, in each mode: what is in memory, and what is
// on disk after (a missing or too short file is made afresh only by write).
TEST_F(EntryFile, OpenInEachMode)
{
	const std::string header = std::string(uploadsrec_len, '\0');
	const std::string two = dir_with({a, b}), tail = dir_with({a, b}, "xyz");
	struct {
		const char *what;
		bool there;
		std::string bytes;
		entry_mode mode;
		int numf;
		bool exists;
		std::string after;   // on disk; "-": no file
	} cases[] = {
		{"missing, write", false, "", entry_mode::write, 0, false, header},
		{"missing, check", false, "", entry_mode::check, 0, false, "-"},
		{"missing, read", false, "", entry_mode::read, 0, false, "-"},
		{"too short, write", true, "short", entry_mode::write, 0, true, header},
		{"too short, check", true, "short", entry_mode::check, 0, true, "short"},
		{"too short, read", true, "short", entry_mode::read, 0, true, "short"},
		{"two entries, write", true, two, entry_mode::write, 2, true, two},
		{"two entries, read", true, two, entry_mode::read, 2, true, two},
		{"bytes after them, check", true, tail, entry_mode::check, 2, true, tail},
	};
	for (const auto &k : cases) {
		std::remove(path().c_str());
		if (k.there)
			put_file(path(), k.bytes);
		ASSERT_TRUE(open(k.mode)) << k.what;
		EXPECT_EQ(ef.numf, k.numf) << k.what;
		EXPECT_EQ(ef.exists, k.exists) << k.what;
		EXPECT_EQ(ef.name, t.root + "/TEST.DIR") << k.what;
		if (k.after == "-")
			EXPECT_FALSE(file_exists(path())) << k.what;
		else
			EXPECT_EQ(read_file(path()), k.after) << k.what;
		EXPECT_FALSE(file_exists(path() + ".$$$")) << k.what;
	}
}

// A header that counts more entries than the file holds, or more than a
// directory may hold, is refused and the file left as it is.
TEST_F(EntryFile, DamagedCountIsRefused)
{
	std::string more = dir_with({a, b});
	uint32_t three = 3;
	std::memcpy(&more[offsetof(uploadsrec, numbytes)], &three, sizeof three);
	std::string huge = dir_with({a});
	uint32_t big = max_dir_entries + 1;
	std::memcpy(&huge[offsetof(uploadsrec, numbytes)], &big, sizeof big);
	huge += std::string(static_cast<std::size_t>(big) * uploadsrec_len, '\0');
	for (const auto &[bytes, count] : {std::pair{more, 3u}, std::pair{huge, big}}) {
		for (entry_mode mode : {entry_mode::write, entry_mode::read}) {
			put_file(path(), bytes);
			EXPECT_FALSE(open(mode)) << count;
			EXPECT_EQ(ef.bad_count, count);
			EXPECT_EQ(read_file(path()), bytes);
		}
	}
}

// The count a header may hold, for a file of so many bytes.
TEST(EntryCount, FitsTheFile)
{
	const long long rec = uploadsrec_len;
	EXPECT_TRUE(entry_count_fits(0, rec));
	EXPECT_TRUE(entry_count_fits(2, 3 * rec + 100));
	EXPECT_FALSE(entry_count_fits(3, 3 * rec + 100));
	EXPECT_FALSE(entry_count_fits(0, rec - 1));
	EXPECT_TRUE(entry_count_fits(max_dir_entries, (max_dir_entries + 1) * rec));
	EXPECT_FALSE(entry_count_fits(max_dir_entries + 1, (max_dir_entries + 2) * rec));
	EXPECT_FALSE(entry_count_fits(0xFFFFFFFFu, 1ll << 40));
}

// recno searches the entries newest first, those added before those the
// file had; known agrees with it for plain names and wildcards on either
// side, in each mode, whether its first lookup comes before an entry is
// added or after.
TEST_F(EntryFile, NameLookup)
{
	struct {
		const char *name;
		int rec;
		bool known;
	} cases[] = {
		{"D       .ZIP", 1, true}, {"A       .ZIP", 2, true},   {"C       .ZIP", 5, true},
		{"????????.ARC", 3, true}, {"????????.ZIP", 1, true},   {"E       .ZIP", -1, false},
		{"WXYZ    .ZIP", 6, true}, {"WXYZ    .ARC", -1, false}, {"????????.LZH", -1, false},
	};
	for (entry_mode mode : {entry_mode::write, entry_mode::check, entry_mode::read}) {
		for (bool looked_first : {false, true}) {
			put_file(path(), dir_with({a, b, up("A       .ZIP"), c, up("W?????  .ZIP")}));
			ASSERT_TRUE(open(mode));
			ef.commit_ms = 1000000;
			if (looked_first) {
				EXPECT_FALSE(known(ef, "D       .ZIP"));
			}
			ASSERT_TRUE(entry_add(ef, d));
			for (const auto &k : cases) {
				EXPECT_EQ(recno(ef, k.name), k.rec) << k.name << looked_first;
				EXPECT_EQ(known(ef, k.name), k.known) << k.name << looked_first;
			}
			EXPECT_EQ(std::string(entry(ef, 1).filename), "D       .ZIP");
			EXPECT_EQ(std::string(entry(ef, 6).filename), "W?????  .ZIP");
		}
	}
}

// Added entries go in at record 1, newest first; the header gets the
// count and the newest daten and keeps its other bytes; the bytes after the
// entries are carried but for the records the new entries take. A check
// writes nothing.
TEST_F(EntryFile, InsertAndCommit)
{
	struct {
		std::string after;   // bytes after the old entries
		std::string kept;    // of them, what the replaced file ends with
	} cases[] = {
		{"", ""},
		{std::string(uploadsrec_len, 'x'), ""},
		{std::string(uploadsrec_len * 3, 'x') + "yz", std::string(uploadsrec_len, 'x') + "yz"},
	};
	for (const auto &k : cases) {
		put_file(path(), dir_with({a}, k.after));
		ASSERT_TRUE(open());
		ef.commit_ms = 1000000;
		ASSERT_TRUE(entry_add(ef, b));
		ASSERT_TRUE(entry_add(ef, c));
		EXPECT_EQ(read_file(path()), dir_with({a}, k.after)) << "committed too early";
		ASSERT_TRUE(entry_commit(ef));
		std::string want = dir_with({c, b, a}, k.kept);
		std::memcpy(&want[offsetof(uploadsrec, daten)], &c.daten, sizeof c.daten);
		EXPECT_EQ(read_file(path()), want) << k.after.size();
		EXPECT_EQ(ef.saved, 2u);
	}
	put_file(path(), dir_with({a}));
	ASSERT_TRUE(open(entry_mode::check));
	ASSERT_TRUE(entry_add(ef, b));
	ASSERT_TRUE(entry_commit(ef));
	EXPECT_EQ(read_file(path()), dir_with({a}));
	EXPECT_FALSE(file_exists(path() + ".$$$"));
}

// With commit_ms 0, every entry added reaches the disk at once.
TEST_F(EntryFile, GroupCommitInterval)
{
	put_file(path(), dir_with({a}));
	ASSERT_TRUE(open());
	ef.commit_ms = 0;
	ASSERT_TRUE(entry_add(ef, b));
	EXPECT_EQ(count_of(read_file(path())), 2u);
	ASSERT_TRUE(entry_add(ef, c));
	EXPECT_EQ(count_of(read_file(path())), 3u);
}

// Removal, a new numbytes and a sort, on old and added entries alike; the
// replacement writes what is left and, without keep_rest, nothing after it.
TEST_F(EntryFile, RemoveRewriteSortReplace)
{
	struct {
		const char *what;
		std::function<void(entry_file &)> edit;
		std::vector<uploadsrec> want;   // record 1 first
		bool edited;
	} cases[] = {
		{"remove 2 and 4",
	         [](entry_file &e) {
			 entry_remove(e, {false, true, false, true});
		 },
	         {d, b},
	         true},
		{"remove none",
	         [](entry_file &e) {
			 entry_remove(e, {false, false});
		 },
	         {d, c, b, a},
	         true},
		{"numbytes of 3",
	         [](entry_file &e) { entry_set_numbytes(e, 3, 999); },
	         {d, c, up("B       .ARC", 999, 200), a},
	         true},
		{"sort by name",
	         [](entry_file &e) {
			 entry_sort(e, [](const uploadsrec &x, const uploadsrec &y) {
				 return std::memcmp(x.filename, y.filename, aligned_len) < 0;
			 });
		 },
	         {a, b, c, d},
	         true},
		{"sort, all tie",
	         [](entry_file &e) { entry_sort(e, [](auto &, auto &) { return false; }); },
	         {d, c, b, a},
	         true},
	};
	for (const auto &k : cases) {
		put_file(path(), dir_with({b, a}, std::string(uploadsrec_len * 5, 'x')));
		ASSERT_TRUE(open());
		ef.commit_ms = 1000000;
		ASSERT_TRUE(entry_add(ef, c));
		ASSERT_TRUE(entry_add(ef, d));
		ef.keep_rest = false;
		k.edit(ef);
		EXPECT_EQ(ef.edited, k.edited) << k.what;
		EXPECT_EQ(ef.numf, static_cast<int>(k.want.size())) << k.what;
		ASSERT_TRUE(entry_replace(ef)) << k.what;
		std::string want = dir_with(k.want);
		std::memcpy(&want[offsetof(uploadsrec, daten)], &d.daten, sizeof d.daten);
		EXPECT_EQ(read_file(path()), want) << k.what;
		EXPECT_FALSE(ef.edited) << k.what;
		EXPECT_EQ(recno(ef, "C       .ZIP") > 0, known(ef, "C       .ZIP")) << k.what;
	}
	// An edit that changes nothing leaves nothing to write.
	put_file(path(), dir_with({b, a}));
	ASSERT_TRUE(open());
	entry_remove(ef, {false, false});
	entry_set_numbytes(ef, 1, b.numbytes);
	entry_sort(ef, [](auto &, auto &) { return false; });
	EXPECT_FALSE(ef.edited);
}

// A file opened for reading is never written.
TEST_F(EntryFile, ReadModeRefusesAReplacement)
{
	put_file(path(), dir_with({a}));
	ASSERT_TRUE(open(entry_mode::read));
	entry_remove(ef, {true});
	errno = 0;
	EXPECT_FALSE(entry_replace(ef));
	EXPECT_EQ(errno, EBADF);
	EXPECT_EQ(read_file(path()), dir_with({a}));
}

// The .BAK lies beside the entry file on disk, its name in the same letter
// case, and replaces an older one in any letter case; it holds the file as
// it was, also after the entry file is replaced.
TEST_F(EntryFile, BackupBesideTheEntryFile)
{
	struct {
		const char *on_disk;
		std::vector<const char *> older;   // .BAKs there before
		const char *bak;
	} cases[] = {
		{"TEST.DIR", {}, "TEST.BAK"},
#ifndef _WIN32
		// Where the file system ignores letter case, so do the names.
		{"test.dir", {"TEST.BAK"}, "test.bak"},
		{"Test.Dir", {"test.bak", "TEST.BAK"}, "Test.Bak"},
#endif
	};
	for (const auto &k : cases) {
		tmptree u;
		put_file(u / k.on_disk, dir_with({a}));
		for (const char *o : k.older)
			put_file(u / o, "older");
		ASSERT_TRUE(entry_open(ef, u.root + "/", "TEST", entry_mode::write)) << k.on_disk;
		EXPECT_EQ(entry_backup_path(ef), u / k.bak);
		EXPECT_EQ(entry_backup_name(ef), u.root + "/TEST.BAK");
		ASSERT_TRUE(entry_backup_possible(ef)) << k.on_disk;
		ASSERT_TRUE(entry_backup(ef)) << k.on_disk;
		ASSERT_TRUE(entry_add(ef, b));
		ASSERT_TRUE(entry_commit(ef));
		EXPECT_EQ(read_file(u / k.bak), dir_with({a})) << k.on_disk;
		for (const char *o : k.older)
			EXPECT_TRUE(std::string(o) == k.bak || !file_exists(u / o)) << o;
		EXPECT_FALSE(file_exists(u / k.bak + ".$$$"));
		EXPECT_EQ(count_of(read_file(u / k.on_disk)), 2u);
	}
}

#ifndef _WIN32
// For a linked entry file the .BAK lies beside the link's target; nothing
// there to keep is a failure; a folder that may not be written is one the
// check finds.
TEST_F(EntryFile, BackupOfALinkAndFailures)
{
	make_folder(t / "real");
	put_file(t / "real/TEST.DIR", dir_with({a}));
	ASSERT_EQ(symlink("real/TEST.DIR", path().c_str()), 0);
	ASSERT_TRUE(open());
	EXPECT_EQ(entry_backup_path(ef), t / "real/TEST.BAK");
	ASSERT_TRUE(entry_backup(ef));
	EXPECT_EQ(read_file(t / "real/TEST.BAK"), dir_with({a}));
	EXPECT_FALSE(file_exists(t / "TEST.BAK"));

	std::remove(path().c_str());
	ASSERT_TRUE(open(entry_mode::read));
	EXPECT_FALSE(entry_backup_possible(ef));
	EXPECT_EQ(errno, ENOENT);
	EXPECT_FALSE(entry_backup(ef));
	EXPECT_EQ(errno, ENOENT);

	if (!running_as_root()) {
		put_file(path(), dir_with({a}));
		ASSERT_TRUE(open(entry_mode::read));
		chmod(t.root.c_str(), 0555);
		EXPECT_FALSE(entry_backup_possible(ef));
		EXPECT_FALSE(entry_backup(ef));
		chmod(t.root.c_str(), 0755);
		EXPECT_FALSE(file_exists(t / "TEST.BAK"));
	}
}
#endif

// The spelling a lookup gives, as the file system tells names apart: where
// it ignores letter case, the lookup leaves the case to it.
static std::string same_case(std::string name)
{
#ifdef _WIN32
	for (char &c : name)
		c = ascii_upper(c);
#endif
	return name;
}

// A file is found by its spelling, then in any letter case; the caller can
// tell a file that is not there from one that is but cannot be examined.
TEST(EntryFolder, FindsAFileAsEveryProgramDoes)
{
	tmptree t;
	make_folder(t / "files");
	put_file(t / "files/EXACT.ZIP", "12345");
	put_file(t / "files/lower.zip", "123");
	put_file(t / "files/Telen\xc3\x84t.zip", "1234");
	make_folder(t / "files/DIR.ZIP");
	struct {
		const char *dirtext;
		const char *aligned;
		long long len;
		const char *disk;   // below t; "" for none
		bool absent;        // err is ENOENT
	} cases[] = {
		{"files/", "EXACT   .ZIP", 5, "files/EXACT.ZIP", false},
		{"files/", "LOWER   .ZIP", 3, "files/lower.zip", false},
		{"files/", "GONE    .ZIP", -1, "", true},
		{"files/", "????????.ZIP", -1, "", true},
		{"files/", "DIR     .ZIP", -1, "", false},
		{"nothere/", "EXACT   .ZIP", -1, "", true},
		{"FILES/", "EXACT   .ZIP", 5, "files/EXACT.ZIP", false},
		{"files/", "TELEN\x8eT .ZIP", 4, "files/Telen\xc3\x84t.zip", false},
		{"files/", "TELEN\x84T .ZIP", -1, "", true},   // no case folding beyond ASCII
	};
	for (const auto &k : cases) {
		entry_folder ff{};
		std::string disk;
		int err = 0;
		long long len = folder_find(ff, t.root + "/" + k.dirtext, k.aligned, disk, err);
		EXPECT_EQ(len, k.len) << k.dirtext << k.aligned;
		if (len >= 0)
			EXPECT_EQ(same_case(disk), same_case(t / k.disk)) << k.aligned;
		else
			EXPECT_EQ(err == ENOENT, k.absent) << k.dirtext << k.aligned << " " << err;
	}
}

TEST(EntryNames, AlignedAndPlain)
{
	EXPECT_EQ(aligned_name("foo.zip"), "FOO     .ZIP");
	EXPECT_EQ(aligned_name("f*.z*"), "F???????.Z??");
	EXPECT_EQ(aligned_name(".hidden"), "        .   ");
	EXPECT_EQ(plain_name("FOO     .ZIP"), "FOO.ZIP");
	EXPECT_EQ(plain_name("F???????.ZIP"), "");
	EXPECT_EQ(compare("FOO     .ZIP", "F???????.ZIP"), 1);
	EXPECT_EQ(compare("FOO     .ZIP", "BAR     .ZIP"), 0);
	// Names from the disk in the host's character set.
	EXPECT_EQ(cp437_name("CAF\xc3\x89.ZIP"), "CAF\x90.ZIP");
	EXPECT_EQ(cp437_name("caf\xc3\xa9?.zip"), "caf\x82?.zip");
	EXPECT_EQ(cp437_name("\xe2\x98\xba.ZIP"), "\xe2\x98\xba.ZIP");   // no CP437 form
	EXPECT_EQ(cp437_name("CAF\x90.ZIP"), "CAF\x90.ZIP");             // no UTF-8
	EXPECT_EQ(cp437_name("PLAIN.ZIP"), "PLAIN.ZIP");
}
