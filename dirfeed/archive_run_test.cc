// dirfeed runs that read descriptions from archives, scan a folder, or
// read a list written as UTF-8, and the count that ends every run.
#include "dirfeed.h"

#include "archives.h"
#include "fixture.h"
#include "hostproc.h"
#include "oldarchives.h"
#include "testkit.h"
#include "textfield.h"

#include <archive.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string opening = "\nUploading FILES.BBS for #1 - Uploads\n\n";

std::string counted(int added, int already, int not_found, int bare, const std::string &more = "",
                    const char *verb = "added")
{
	std::string first = std::string(verb) == "added" ? std::to_string(added) + " added"
	                                                 : "would add " + std::to_string(added);
	return "dirfeed: " + first + ", " + std::to_string(already) + " already in the directory, " +
	       std::to_string(not_found) + " not found, " + std::to_string(bare) + " without a description" + more +
	       "\n";
}

std::string aligned_name(const std::string &name)
{
	std::vector<char> buf(name.size() + 13, 0);
	std::copy(name.begin(), name.end(), buf.begin());
	align(buf.data());
	return buf.data();
}

// A ZIP whose FILE_ID.DIZ says diz; without diz, one holding a program only.
std::string zip_with(const std::string &diz)
{
	std::vector<archive_member> m = {{"PROG.EXE", std::string(300, 'p')}};
	if (!diz.empty())
		m.push_back({"FILE_ID.DIZ", diz});
	std::string bytes = make_archive(m, {"zip", "zip:compression=deflate"});
	EXPECT_NE(bytes, "");
	return bytes;
}

struct DirfeedMass : testing::Test {
	tmptree t;
	// A whole second, from which the files' times are set back.
	fs::file_time_type base = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
	void SetUp() override
	{
		put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Test BBS")));
		dirs("FILES\\");
		make_folder(t / "bbs/FILES");
	}
	void dirs(const char *path, uint16_t maxfiles = 500)
	{
		std::vector<directoryrec> d = {make_dir("Sysop", "SYSOP", ""), make_dir("Uploads", "UPLOADS", path)};
		d[1].maxfiles = maxfiles;
		put_file(t / "bbs/DATA/DIRS.DAT", records_of(d));
	}
	void list(const std::string &text) { put_file(t / "bbs/FILES/FILES.BBS", text); }
	// A file of the folder, its modification time age seconds in the past.
	void file(const std::string &name, const std::string &bytes, int age = 0)
	{
		std::string p = t / ("bbs/FILES/" + name);
		put_file(p, bytes);
		if (age)
			fs::last_write_time(p, base - std::chrono::seconds(age));
	}
	std::string dirpath() { return t / "bbs/DATA/UPLOADS.DIR"; }
	run_result run(std::vector<std::string> args, const run_opts &o = {})
	{
		return run_prog(DIRFEED_EXE, args, t / "bbs", o);
	}
	// The entries, record 1 first: name and description.
	std::vector<std::pair<std::string, std::string>> entries()
	{
		std::string b = read_file(dirpath());
		std::vector<std::pair<std::string, std::string>> e;
		uint32_t n = record_at<uploadsrec>(b, 0).numbytes;
		EXPECT_EQ(b.size(), (n + 1) * uploadsrec_len);
		for (uint32_t k = 1; k <= n; k++) {
			uploadsrec u = record_at<uploadsrec>(b, k * uploadsrec_len);
			e.emplace_back(field_str(u.filename), field_str(u.description));
		}
		return e;
	}
	// The size line of a file of the folder.
	std::string sized(const std::string &aligned, const std::string &name, const std::string &desc)
	{
		auto len = static_cast<long>(fs::file_size(t / ("bbs/FILES/" + name)));
		char s[80];
		std::snprintf(s, sizeof s, "%s: %4ldk :", aligned.c_str(), (len + 1023) / 1024);
		return s + desc + "\n";
	}
	// Every file below root with its bytes and modification time.
	std::map<std::string, std::pair<std::string, fs::file_time_type>> state()
	{
		std::map<std::string, std::pair<std::string, fs::file_time_type>> s;
		for (const auto &e : fs::recursive_directory_iterator(t.root))
			if (e.is_regular_file())
				s[e.path().string()] = {read_file(e.path().string()), e.last_write_time()};
		return s;
	}
};

using entry_list = std::vector<std::pair<std::string, std::string>>;

// --diz fills the lines without a description from the archive; --diz-first
// takes the archive's wherever it gives one. A file that is no archive, or
// whose archive says nothing, keeps the list's description or has none.
TEST_F(DirfeedMass, DizAgainstDizFirst)
{
	list("a.zip  \nb.zip\nc.zip Own words\nd.txt Kept\ne.zip\ngone.zip\n");
	file("A.ZIP", zip_with("Alpha tool v1\r\n"));
	file("B.ZIP", make_archive({{"DESC.SDI", "Beta from the sdi\r\n"}}));
	file("C.ZIP", zip_with("\xdb\xdb\xdb\r\nGamma from the diz\r\n"));
	file("D.TXT", "a text, no archive\r\n");
	file("E.ZIP", zip_with(""));
	struct {
		std::vector<std::string> args;
		std::string out, err;
		entry_list got;
	} cases[] = {
		{{"1", "0"},
	         opening + sized("A       .ZIP", "A.ZIP", "") + "A       .ZIP: no description, not added.\n" +
	                 sized("C       .ZIP", "C.ZIP", "Own words") + sized("D       .TXT", "D.TXT", "Kept"),
	         // The lines without a description are counted all the same.
	         counted(2, 0, 1, 3) + "dirfeed: (--diz takes the description of each archive that has one)\n",
	         {{"D       .TXT", "Kept"}, {"C       .ZIP", "Own words"}}},
		{{"--diz", "1", "0"},
	         opening + sized("A       .ZIP", "A.ZIP", "Alpha tool v1") +
	                 sized("B       .ZIP", "B.ZIP", "Beta from the sdi") +
	                 sized("C       .ZIP", "C.ZIP", "Own words") + sized("D       .TXT", "D.TXT", "Kept") +
	                 sized("E       .ZIP", "E.ZIP", "") + "E       .ZIP: no description, not added.\n" +
	                 "GONE    .ZIP does not exist!\n",
	         counted(4, 0, 1, 1),
	         {{"D       .TXT", "Kept"},
	          {"C       .ZIP", "Own words"},
	          {"B       .ZIP", "Beta from the sdi"},
	          {"A       .ZIP", "Alpha tool v1"}}},
		{{"1", "0", "--diz-first"},
	         opening + sized("A       .ZIP", "A.ZIP", "Alpha tool v1") +
	                 sized("B       .ZIP", "B.ZIP", "Beta from the sdi") +
	                 sized("C       .ZIP", "C.ZIP", "Gamma from the diz") + sized("D       .TXT", "D.TXT", "Kept") +
	                 sized("E       .ZIP", "E.ZIP", "") + "E       .ZIP: no description, not added.\n" +
	                 "GONE    .ZIP does not exist!\n",
	         counted(4, 0, 1, 1),
	         {{"D       .TXT", "Kept"},
	          {"C       .ZIP", "Gamma from the diz"},
	          {"B       .ZIP", "Beta from the sdi"},
	          {"A       .ZIP", "Alpha tool v1"}}},
	};
	for (const auto &c : cases) {
		std::string what = testing::PrintToString(c.args);
		std::remove(dirpath().c_str());
		run_result r = run(c.args);
		EXPECT_EQ(r.status, 0) << what;
		EXPECT_EQ(r.out, c.out) << what;
		EXPECT_EQ(r.err, c.err) << what;
		EXPECT_EQ(entries(), c.got) << what;
	}
	// A second run finds them all in the directory.
	run_result r = run({"--diz", "1", "0"});
	EXPECT_EQ(r.err, counted(0, 4, 1, 1));

	// A list of columns whose line gives nothing behind them is described
	// by the archive too.
	std::remove(dirpath().c_str());
	list("A.ZIP      1,234  08-26-93\nC.ZIP      2,000  08-26-93  Own words\n");
	r = run({"--diz", "1", "auto"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(entries(), (entry_list{{"C       .ZIP", "Own words"}, {"A       .ZIP", "Alpha tool v1"}}));
}

// An archive that gives no description says why, on standard error, under
// each option that reads archives; the count is the same as ever, and a
// file that is no archive, or an archive without a description member,
// says nothing.
TEST_F(DirfeedMass, ArchivesWithoutADescriptionSayWhy)
{
	list("art.zip\ntext.zip\nnone.zip\nnotes.txt\nfine.zip\n");
	file("ART.ZIP", zip_with("\xdb\xdb\xdb\r\n"));
	file("TEXT.ZIP", "no archive at all\r\n");
	file("NONE.ZIP", zip_with(""));
	file("NOTES.TXT", "a text\r\n");
	file("FINE.ZIP", zip_with("Fine tool\r\n"));
	const std::string why = "dirfeed: FILES\\ART.ZIP: FILE_ID.DIZ holds no line of text; no description taken\n"
				"dirfeed: FILES\\TEXT.ZIP: not an archive; no description taken\n";
	for (const char *opt : {"--diz", "--diz-first", "--scan"}) {
		std::remove(dirpath().c_str());
		run_result r = run({opt, "1", "0"});
		EXPECT_EQ(r.status, 0) << opt;
		EXPECT_EQ(r.err, why + counted(1, 0, 0, 4)) << opt;
		EXPECT_EQ(entries(), (entry_list{{"FINE    .ZIP", "Fine tool"}})) << opt;
	}
	std::remove(dirpath().c_str());
	EXPECT_EQ(run({"1", "0"}).err.find("no description taken"), std::string::npos);
	// A file that keeps its line's description has one: nothing to say.
	std::remove(dirpath().c_str());
	list("art.zip Art of its own\ntext.zip\n");
	run_result r = run({"--diz-first", "1", "0"});
	EXPECT_EQ(r.err, "dirfeed: FILES\\TEXT.ZIP: not an archive; no description taken\n" + counted(1, 0, 0, 1));
	EXPECT_EQ(entries(), (entry_list{{"ART     .ZIP", "Art of its own"}}));
}

// An archive past the limits of memory or processor time gives no
// description, with the reason, and the run goes on; an interrupt while
// one is read ends the run at once, its reader with it.
TEST_F(DirfeedMass, ArchivesPastTheLimits)
{
	if (!proc_limits_hold())
		GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a limit of the address space";
	if (running_under_wine())
		GTEST_SKIP() << "under Wine no process is told another's processor time, and a job's memory limit is "
				"not relied on";
	file("DICT.7Z", make_7z_dictionary(0xF0000000u), 30);
	file("ZEROS.TGZ", make_tgz_zeros_first(7LL << 30, "Late words\r\n"), 20);
	file("FINE.ZIP", zip_with("Fine tool\r\n"), 10);
	// A libarchive built without liblzma (the Windows build's) never
	// decompresses DICT.7Z, so never asks for its dictionary.
	std::string dict_why = archive_liblzma_version() ? "needs more than 256 MiB of memory to read"
	                                                 : "a 7-Zip archive compressed with LZMA, which this build of "
	                                                   "libarchive cannot read; install 7-Zip to read it";
	run_result r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "dirfeed: FILES\\DICT.7Z: " + dict_why + "; no description taken\n" +
	                         "dirfeed: FILES\\ZEROS.TGZ: takes more than 2 s to read; no description taken\n" +
	                         counted(1, 0, 0, 2));
	EXPECT_EQ(entries(), (entry_list{{"FINE    .ZIP", "Fine tool"}}));

	SKIP_WITHOUT(interrupt);
	std::remove(dirpath().c_str());
	run_opts o;
	o.kill_after_us = 500000;
	o.kill_signal = SIGINT;
	auto start = std::chrono::steady_clock::now();
	r = run({"--scan", "1", "0"}, o);
	double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.out.find("Interrupted: 0 entries added."), std::string::npos) << r.out;
	EXPECT_EQ(r.err.find("ZEROS.TGZ"), std::string::npos) << r.err;
	EXPECT_LT(took, 1.5);
}

// --scan takes the folder's unlisted files, oldest first, so that the
// newest ends at record 1; names the host cannot hold are said and passed
// over at their place; dot files, sub-folders, the list and the entry file
// are never taken.
TEST_F(DirfeedMass, ScanInModificationTimeOrder)
{
	put_file(dirpath(), dir_file({make_upload("THERE   .ZIP", "there before", 5, 1, "01/01/93")}));
	file("NEWEST.ZIP", zip_with("The newest\r\n"), 10);
	file("b.zip", zip_with("Bee\r\n"), 300);
	file("A.ZIP", zip_with("Ay\r\n"), 300);
	file("Long name.zip", zip_with("Too long\r\n"), 200);
	file("OLDEST.ARJ", "no archive libarchive reads", 900);
	file("there.zip", zip_with("Again\r\n"), 100);
	file(".hidden.zip", zip_with("Hidden\r\n"), 50);
	file("SUB/IN.ZIP", zip_with("Below\r\n"), 50);
	const std::string scanned = sized("OLDEST  .ARJ", "OLDEST.ARJ", "") +
	                            "OLDEST  .ARJ: no description, not added.\n" +
	                            sized("A       .ZIP", "A.ZIP", "Ay") + sized("B       .ZIP", "b.zip", "Bee") +
	                            "Long name.zip: not a DOS file name, not added.\n" +
	                            "THERE   .ZIP already in directory.\n" +
	                            sized("NEWEST  .ZIP", "NEWEST.ZIP", "The newest");
	const entry_list added = {{"NEWEST  .ZIP", "The newest"}, {"B       .ZIP", "Bee"}, {"A       .ZIP", "Ay"}};

	// Without a list, nothing is said about it.
	std::string before = read_file(dirpath());
	run_result r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + scanned);
	const std::string oldest = "dirfeed: FILES\\OLDEST.ARJ: not an archive; no description taken\n";
	EXPECT_EQ(r.err, oldest + counted(3, 1, 0, 1, ", 1 not DOS file names"));
	entry_list want = added;
	want.push_back({"THERE   .ZIP", "there before"});
	EXPECT_EQ(entries(), want);

	// With a list: its lines first, then the files it does not name; a
	// listed name is not scanned again, whatever its line said.
	put_file(dirpath(), before);
	list("newest.zip Listed first\nb.zip\ngone.zip missing\n");
	r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + sized("NEWEST  .ZIP", "NEWEST.ZIP", "Listed first") +
	                         sized("B       .ZIP", "b.zip", "Bee") + "GONE    .ZIP: missing\n" +
	                         sized("OLDEST  .ARJ", "OLDEST.ARJ", "") +
	                         "OLDEST  .ARJ: no description, not added.\n" + sized("A       .ZIP", "A.ZIP", "Ay") +
	                         "Long name.zip: not a DOS file name, not added.\n" +
	                         "THERE   .ZIP already in directory.\n");
	EXPECT_EQ(r.err, oldest + counted(3, 1, 1, 1, ", 1 not DOS file names"));
	EXPECT_EQ(entries(), (entry_list{{"A       .ZIP", "Ay"},
	                                 {"B       .ZIP", "Bee"},
	                                 {"NEWEST  .ZIP", "Listed first"},
	                                 {"THERE   .ZIP", "there before"}}));
}

// The list and the entry file are not taken when they lie in the folder
// scanned; a missing folder is the missing list's failure, with no count.
TEST_F(DirfeedMass, ScanOfTheDataFolderAndOfNoFolder)
{
	dirs("DATA\\");
	put_file(t / "bbs/DATA/FILES.BBS", "");
	put_file(t / "bbs/DATA/NEW.ZIP", zip_with("New one\r\n"));
	run_result r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_NE(r.out.find("DIRS    .DAT:"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("FILES   .BBS"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("UPLOADS .DIR"), std::string::npos) << r.out;
	EXPECT_EQ(entries(), (entry_list{{"NEW     .ZIP", "New one"}}));

	dirs("NOWHERE\\");
	r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, opening + "NOWHERE\\FILES.BBS not found!\n\n");
	EXPECT_EQ(r.err.find("added"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("dirfeed: NOWHERE\\FILES.BBS: "), std::string::npos) << r.err;
}

// A dry run of a scan says what the real run then does, and leaves every
// byte and every modification time as it was.
TEST_F(DirfeedMass, DryScanChangesNothing)
{
	put_file(dirpath(), dir_file({make_upload("THERE   .ZIP", "there before", 5, 1, "01/01/93")}));
	list("x.zip Listed\n");
	file("X.ZIP", zip_with("x"), 500);
	file("Y.ZIP", zip_with("Why\r\n"), 400);
	file("THERE.ZIP", zip_with("There\r\n"), 300);
	file("not-dos-name.zip", "", 200);
	auto before = state();
	run_result dry = run({"--dry-run", "--scan", "1", "0"});
	EXPECT_EQ(state(), before);
	run_result real = run({"--scan", "1", "0"});
	EXPECT_EQ(dry.status, 0);
	EXPECT_EQ(dry.out, real.out + "Dry run: nothing was written.\n");
	EXPECT_EQ(dry.err, counted(2, 1, 0, 0, ", 1 not DOS file names", "would add"));
	EXPECT_EQ(real.err, counted(2, 1, 0, 0, ", 1 not DOS file names"));
	EXPECT_EQ(entries().size(), 3u);
}

// A list written by a modern editor is read as UTF-8 and stored as CP437;
// one written on DOS stays as it is; --charset decides against the test.
TEST_F(DirfeedMass, ListsWrittenAsUtf8)
{
	file("A.ZIP", "a");
	file("B.ZIP", "b");
	const std::string utf8 =
		"a.zip Caf\xc3\xa9 d\xc3\xa9j\xc3\xa0 vu \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xe2\x98\xba end\n"
		"b.zip " +
		[] {
			std::string e;
			for (int i = 0; i < 70; i++)
				e += "\xc3\xa9";
			return e;
		}() +
		"\n";
	const std::string cp437 = "Caf\x82 d\x82j\x85 vu \xc9\xcd\xbb ? end";
	const std::string cp437_list = "a.zip Caf\x82 \xb3\xba box\nb.zip \x84\x94\x81\n";
	struct {
		const char *what;
		std::string text;
		std::vector<std::string> args;
		entry_list got;
	} cases[] = {
		{"UTF-8", utf8, {"1", "0"}, {{"B       .ZIP", std::string(58, '\x82')}, {"A       .ZIP", cp437}}},
		{"UTF-8 with a byte-order mark",
	         "\xef\xbb\xbf"
	         "a.zip plain\nb.zip words\n",
	         {"1", "0"},
	         {{"B       .ZIP", "words"}, {"A       .ZIP", "plain"}}},
		{"CP437",
	         cp437_list,
	         {"1", "0"},
	         {{"B       .ZIP", "\x84\x94\x81"}, {"A       .ZIP", "Caf\x82 \xb3\xba box"}}},
		{"UTF-8 said to be CP437",
	         utf8.substr(0, utf8.find('\n') + 1),
	         {"--charset", "cp437", "1", "0"},
	         {{"A       .ZIP", utf8.substr(6, utf8.find('\n') - 6)}}},
		{"CP437 said to be UTF-8",
	         cp437_list,
	         {"--charset", "utf-8", "1", "0"},
	         {{"B       .ZIP", "???"}, {"A       .ZIP", "Caf? ?? box"}}},
	};
	for (const auto &c : cases) {
		std::remove(dirpath().c_str());
		list(c.text);
		run_result r = run(c.args);
		EXPECT_EQ(r.status, 0) << c.what;
		EXPECT_EQ(entries(), c.got) << c.what;
		// The console shows the bytes stored.
		EXPECT_NE(r.out.find("A       .ZIP:    1k :" + c.got.back().second + "\n"), std::string::npos)
			<< c.what << r.out;
	}
}

// A list in UTF-16 (by its byte-order mark) is stored as CP437 as a UTF-8
// one is; one whose lines end in carriage returns alone is read by them; a
// list that is UTF-8 in part only is read as CP437. The last two say so.
TEST_F(DirfeedMass, ListsInOtherEncodings)
{
	file("A.ZIP", "a");
	file("B.ZIP", "b");
	auto utf16 = [](const std::u16string &text, bool big) {
		std::string b = big ? "\xfe\xff" : "\xff\xfe";
		for (char16_t u : text) {
			char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
			b += big ? std::string{hi, lo} : std::string{lo, hi};
		}
		return b;
	};
	const std::u16string text = u"a.zip Caf\u00e9 \u263a\r\nb.zip \u2554\u2550\u2557 x\r\n";
	const entry_list both = {{"B       .ZIP", "\xc9\xcd\xbb x"}, {"A       .ZIP", "Caf\x82 ?"}};
	const std::string list_name = "FILES\\FILES.BBS";
	struct {
		const char *what;
		std::string text;
		entry_list got;
		std::string err;   // before the count
	} cases[] = {
		{"UTF-16, little-endian", utf16(text, false), both, ""},
		{"UTF-16, big-endian", utf16(text, true), both, ""},
		{"carriage returns alone",
	         "a.zip one\rb.zip two\r",
	         {{"B       .ZIP", "two"}, {"A       .ZIP", "one"}},
	         "(" + list_name + " has carriage returns and no line feed: each carriage return ends a line)\n"},
		{"UTF-8 in part",
	         "a.zip Caf\xc3\xa9\nb.zip bad \xe9\n",
	         {{"B       .ZIP", "bad \xe9"}, {"A       .ZIP", "Caf\xc3\xa9"}},
	         "(" + list_name + " is UTF-8 in part, but not on line 2: it is read as CP437)\n"},
	};
	for (const auto &c : cases) {
		std::remove(dirpath().c_str());
		list(c.text);
		run_result r = run({"1", "0"});
		EXPECT_EQ(r.status, 0) << c.what;
		EXPECT_EQ(entries(), c.got) << c.what;
		EXPECT_EQ(r.err, c.err + counted(2, 0, 0, 0)) << c.what;
	}
}

// A listed CP437 name is found in its UTF-8 spelling too; under --scan, a
// UTF-8 name on disk whose characters are all in CP437 is taken in CP437,
// and a listed CP437 name keeps its UTF-8 file from being scanned again.
TEST_F(DirfeedMass, NamesInCp437AndUtf8)
{
	// Names on disk as bytes (UTF-8 among them), and in each letter case.
	if (missing_feature(test_feature::posix_files))
		GTEST_SKIP() << missing_feature(test_feature::posix_files);
	file("TELEN\xc3\x84T.ZIP", zip_with("From the diz\r\n"), 30);
	file("Caf\xc3\xa9.zip", zip_with("Coffee\r\n"), 20);
	file("\xe2\x98\xba.zip", "no CP437 form", 10);
	list("TELEN\x8eT.ZIP Swedish\n");
	run_result r = run({"1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + sized("TELEN\x8eT .ZIP", "TELEN\xc3\x84T.ZIP", "Swedish"));
	EXPECT_EQ(entries(), (entry_list{{"TELEN\x8eT .ZIP", "Swedish"}}));

	std::remove(dirpath().c_str());
	list("caf\x82.zip Listed\n");
	r = run({"--scan", "1", "0"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, opening + sized("CAF\x82    .ZIP", "Caf\xc3\xa9.zip", "Listed") +
	                         sized("TELEN\x8eT .ZIP", "TELEN\xc3\x84T.ZIP", "From the diz") +
	                         "\xe2\x98\xba.zip: not a DOS file name, not added.\n");
	EXPECT_EQ(entries(), (entry_list{{"TELEN\x8eT .ZIP", "From the diz"}, {"CAF\x82    .ZIP", "Listed"}}));
}

// From a pipe, a list is read as it comes, as CP437, unless --charset
// utf-8 says otherwise (then it is converted as it comes).
TEST_F(DirfeedMass, Utf8ListFromAPipe)
{
	SKIP_WITHOUT(interrupt);   // a named pipe
	file("A.ZIP", "a");
	std::string fifo = t / "bbs/FILES/FILES.BBS";
	for (bool said : {false, true}) {
		std::remove(dirpath().c_str());
		ASSERT_TRUE(make_fifo(fifo));
		std::thread writer([&] {
			std::FILE *f = std::fopen(fifo.c_str(), "wb");
			std::fputs("a.zip Caf\xc3\xa9\n", f);
			std::fclose(f);
		});
		std::vector<std::string> args = {"1", "0"};
		if (said)
			args.insert(args.begin(), {"--charset", "utf-8"});
		run_result r = run(args);
		writer.join();
		std::remove(fifo.c_str());
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(entries(), (entry_list{{"A       .ZIP", said ? "Caf\x82" : "Caf\xc3\xa9"}})) << said;
	}
}

// When the run adds entries beyond the directory's maxfiles, it says so;
// the import itself is not held back.
TEST_F(DirfeedMass, MaxfilesIsSaidNotEnforced)
{
	dirs("FILES\\", 2);
	put_file(dirpath(), dir_file({make_upload("OLD     .ZIP", "old", 5, 1, "01/01/93")}));
	list("a.zip one\nb.zip two\nold.zip again\n");
	file("A.ZIP", "a");
	file("B.ZIP", "b");
	run_result dry = run({"-n", "1", "0"});
	EXPECT_EQ(dry.err, counted(2, 1, 0, 0, "", "would add") +
	                           "dirfeed: directory #1 would hold 3 files; its maxfiles is 2\n");
	run_result r = run({"1", "0"});
	EXPECT_EQ(r.err, counted(2, 1, 0, 0) + "dirfeed: directory #1 now holds 3 files; its maxfiles is 2\n");
	EXPECT_EQ(entries().size(), 3u);
	// A run that adds nothing says nothing of it.
	r = run({"1", "0"});
	EXPECT_EQ(r.err, counted(0, 3, 0, 0));
	dirs("FILES\\", 0);
	std::remove(dirpath().c_str());
	EXPECT_EQ(run({"1", "0"}).err, counted(2, 0, 1, 0));
}

// An interrupt in the middle of a scan keeps the entries added so far, as
// an interrupted import does, and says how many; a rerun adds the rest.
TEST_F(DirfeedMass, InterruptedScanKeepsWhatItAdded)
{
	SKIP_WITHOUT(interrupt);
	dirs("FILES\\", 0);
	const int total = 3000;
	std::string zip = zip_with("Some tool\r\n");
	for (int i = 0; i < total; i++)
		file("F" + std::to_string(i) + ".ZIP", zip, total - i);
	auto start = std::chrono::steady_clock::now();
	ASSERT_EQ(run({"--scan", "1", "0"}).status, 0);
	long whole = static_cast<long>(
		std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
			.count());
	ASSERT_EQ(entries().size(), static_cast<std::size_t>(total));
	bool cut = false;
	for (long delay : {whole / 2, whole / 4, whole / 8}) {
		std::remove(dirpath().c_str());
		run_opts o;
		o.kill_after_us = delay;
		o.kill_signal = SIGINT;
		run_result r = run({"--scan", "1", "0"}, o);
		std::size_t n = file_exists(dirpath()) ? entries().size() : 0;
		if (r.status == 1) {
			cut = true;
			EXPECT_TRUE(r.out.ends_with("Interrupted: " + std::to_string(n) +
			                            (n == 1 ? " entry" : " entries") + " added.\n"))
				<< delay;
			EXPECT_NE(r.err.find("dirfeed: " + std::to_string(n) + " added, "), std::string::npos) << r.err;
			// The newest taken is at record 1: the files oldest first, as far as it came.
			if (n > 0) {
				EXPECT_EQ(entries().front().first, aligned_name("F" + std::to_string(n - 1) + ".ZIP"));
			}
		}
		run_result again = run({"--scan", "1", "0"});
		EXPECT_EQ(again.status, 0);
		EXPECT_EQ(again.err, counted(total - static_cast<int>(n), static_cast<int>(n), 0, 0)) << delay;
		EXPECT_EQ(entries().size(), static_cast<std::size_t>(total));
	}
	EXPECT_TRUE(cut) << "no run was interrupted";
}

}   // namespace

namespace {

// The 7-Zip of this machine, or "".
std::string machine_7zip()
{
	for (const char *name : {"7zz", "7z"})
		if (std::string p = proc_find(name); !p.empty())
			return p;
	return "";
}

const std::string shrunk_diz = "Shrunk tool v1.0\r\nFrom 1991\r\n";
const std::string imploded_diz = "Imploded tool v2.0\r\nFrom 1992\r\n";

struct DirfeedOld : DirfeedMass {
	void SetUp() override
	{
		DirfeedMass::SetUp();
		std::vector<archive_member> prog = {{"PROG.EXE", std::string(3000, 'p')}};
		auto with = [&](const std::string &diz) {
			std::vector<archive_member> m = prog;
			m.push_back({"FILE_ID.DIZ", diz});
			return m;
		};
		file("SHRUNK.ZIP", make_old_zip(with(shrunk_diz), 1), 40);
		file("IMPLODED.ZIP", make_old_zip(with(imploded_diz), 6), 30);
		file("OLD.ARC", make_arc_like("FILE_ID.DIZ", "Never read\r\n"), 20);
		file("NEW.ZIP", zip_with("New tool\r\n"), 10);
	}
	// The note on an archive that gives none.
	static std::string none(const std::string &name, const std::string &why)
	{
		return "dirfeed: FILES\\" + name + ": " + why + "; no description taken\n";
	}
};

// What libarchive cannot read goes to 7-Zip where there is one; without
// one, or with --7zip none, the note says what to do. ARC is read by
// neither.
TEST_F(DirfeedOld, PkzipOnesMethodsThroughSevenZip)
{
	const std::string arc = none("OLD.ARC", "an ARC archive, which neither libarchive nor 7-Zip reads");
	std::string empty = t / "nothing";
	make_folder(empty);
	run_opts no_path;
	no_path.path_set = empty;
	struct {
		std::vector<std::string> args;
		run_opts opts;
		std::string err;
		entry_list got;
	} cases[] = {
		{{"--scan", "--7zip", "none", "1", "0"},
	         {},
	         none("SHRUNK.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's shrink (--7zip none)") +
	                 none("IMPLODED.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's implode (--7zip none)") + arc +
	                 counted(1, 0, 0, 3),
	         {{"NEW     .ZIP", "New tool"}}},
		{{"--scan", "1", "0"},
	         no_path,
	         none("SHRUNK.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's shrink; install 7-Zip to read it") +
	                 none("IMPLODED.ZIP",
	                      "FILE_ID.DIZ is compressed with PKZIP 1's implode; install 7-Zip to read it") +
	                 arc + counted(1, 0, 0, 3),
	         {{"NEW     .ZIP", "New tool"}}},
	};
	for (const auto &c : cases) {
		std::remove(dirpath().c_str());
		run_result r = run(c.args, c.opts);
		EXPECT_EQ(r.status, 0) << c.args[1];
		EXPECT_EQ(r.err, c.err) << c.args[1];
		EXPECT_EQ(entries(), c.got) << c.args[1];
	}
	std::string seven = machine_7zip();
	if (seven.empty())
		GTEST_SKIP() << "no 7-Zip here (7zz or 7z on PATH; Debian's package 7zip)";
	for (const std::vector<std::string> &args : {std::vector<std::string>{"--scan", "1", "0"},
	                                             std::vector<std::string>{"--scan", "--7zip", seven, "1", "0"}}) {
		std::remove(dirpath().c_str());
		run_result r = run(args);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, arc + counted(3, 0, 0, 1));
		EXPECT_EQ(entries(), (entry_list{{"NEW     .ZIP", "New tool"},
		                                 {"IMPLODED.ZIP", "Imploded tool v2.0 From 1992"},
		                                 {"SHRUNK  .ZIP", "Shrunk tool v1.0 From 1991"}}));
	}
}

// An ARJ archive, made by Debian's arj, is 7-Zip's to read.
TEST_F(DirfeedOld, ArjThroughSevenZip)
{
	std::string arj = proc_find("arj");
	std::string seven = machine_7zip();
	if (arj.empty() || seven.empty())
		GTEST_SKIP() << "needs arj and 7-Zip (Debian's packages arj and 7zip)";
	std::string work = t / "arjwork";
	make_folder(work);
	put_file(work + "/FILE_ID.DIZ", "Made by ARJ\r\nfor the tests\r\n");
	put_file(work + "/PROG.EXE", std::string(4000, 'q'));
	proc_output made = proc_run(arj, {"a", work + "/OLD.ARJ", work + "/FILE_ID.DIZ", work + "/PROG.EXE", "-e"},
	                            65536, 10000);
	ASSERT_EQ(made.status, 0) << made.out;
	file("OLD.ARJ", read_file(work + "/OLD.ARJ"));
	list("old.arj\n");
	run_result r = run({"--diz", "1", "0"});
	EXPECT_EQ(r.err, counted(1, 0, 0, 0));
	EXPECT_EQ(entries(), (entry_list{{"OLD     .ARJ", "Made by ARJ for the tests"}}));
	std::remove(dirpath().c_str());
	r = run({"--diz", "--7zip", "none", "1", "0"});
	EXPECT_EQ(r.err,
	          none("OLD.ARJ", "an ARJ archive, which libarchive cannot read (--7zip none)") + counted(0, 0, 0, 1));
}

// A program that does not answer as 7-Zip does is said once, and the run
// goes on without it; a 7-Zip that fails, runs too long or writes too much
// gives what the limits leave. The programs here stand in for 7-Zip.
TEST_F(DirfeedOld, SevenZipThatMisbehaves)
{
	SKIP_WITHOUT(posix_files);
	std::string fake = t / "fake7z";
	// What it does is told by the name of the archive.
	put_file(fake,
	         "#!/bin/sh\n"
	         "eval last=\\${$#}\n"
	         "[ \"$1\" = l ] && echo && echo '7-Zip (a) 99.0 (x64) : a stand-in'\n"
	         "case \"$*\" in\n"
	         "*SHRUNK*) echo \"ERROR: $last : Cannot open the file\" >&2; exit 2 ;;\n"
	         "*IMPLODED*) while :; do :; done ;;\n"
	         "esac\n"
	         "if [ \"$1\" = l ]; then printf -- '----------\\nPath = FILE_ID.DIZ\\nFolder = -\\n\\n'; exit 0; fi\n"
	         "printf 'Big words\\r\\n'; head -c 1000000 /dev/zero; exit 1\n");
	std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
	std::string big = make_old_zip({{"FILE_ID.DIZ", "x"}}, 6);
	file("BIG.ZIP", big, 5);
	struct {
		std::string program, err;
	} cases[] = {
		{"/bin/echo", "dirfeed: /bin/echo is not 7-Zip; archives libarchive cannot read give no description\n" +
	                              none("SHRUNK.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's shrink; install "
	                                                 "7-Zip to read it") +
	                              none("IMPLODED.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's implode; install "
	                                                   "7-Zip to read it") +
	                              none("OLD.ARC", "an ARC archive, which neither libarchive nor 7-Zip reads") +
	                              none("BIG.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's implode; install 7-Zip "
	                                              "to read it")},
		{t / "missing", "dirfeed: " + t / "missing" +
	                                " is not 7-Zip; archives libarchive cannot read give no description\n" +
	                                none("SHRUNK.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's shrink; install "
	                                                   "7-Zip to read it") +
	                                none("IMPLODED.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's implode; "
	                                                     "install 7-Zip to read it") +
	                                none("OLD.ARC", "an ARC archive, which neither libarchive nor 7-Zip reads") +
	                                none("BIG.ZIP", "FILE_ID.DIZ is compressed with PKZIP 1's implode; install "
	                                                "7-Zip to read it")},
	};
	for (const auto &c : cases) {
		std::remove(dirpath().c_str());
		run_result r = run({"--scan", "--7zip", c.program, "1", "0"});
		EXPECT_EQ(r.err, c.err + counted(1, 0, 0, 4)) << c.program;
	}
	std::remove(dirpath().c_str());
	run_result r = run({"--scan", "--7zip", fake, "1", "0"});
	EXPECT_EQ(r.err, none("SHRUNK.ZIP", "ERROR: FILES\\SHRUNK.ZIP : Cannot open the file") +
	                         none("IMPLODED.ZIP", "takes more than 2 s to read") +
	                         none("OLD.ARC", "an ARC archive, which neither libarchive nor 7-Zip reads") +
	                         counted(2, 0, 0, 3));
	EXPECT_EQ(entries(), (entry_list{{"BIG     .ZIP", "Big words"}, {"NEW     .ZIP", "New tool"}}));
}

}   // namespace
