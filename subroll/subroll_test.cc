#include "subroll.h"

#include "fixture.h"
#include "testkit.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

static const std::string head1 =
	"Base  ReadSL  PostSL AR Name                                      Age  Max C\r\r\n";
static const std::string head2 =
	"----  ------  ------ -- ----------------------------------------- ---  --- -\r\r\n";

TEST(SubrollRow, ColumnsLineUpWithTheHeader)
{
	subboardrec s = make_sub("General", 10, 20, 0, 0, 200, 0);
	EXPECT_EQ(base_row(0, s),
	          "  1     10      20      General                                    0   200 A\r\n");
	s = make_sub("Sysops", 255, 255, 0x0006, 21, 999, 2);
	EXPECT_EQ(base_row(98, s),
	          " 99    255     255   C  Sysops                                    21   999 C\r\n");
	// A three-digit base number and wide values push the rest to the right.
	s = make_sub("Wide", 1, 2, 0x8000, 100, 65535, -1);
	EXPECT_EQ(base_row(99, s), " 100      1       2   P  Wide" + std::string(38, ' ') + "100   65535 @\r\n");
}

TEST(SubrollRow, ArLetterIsTheHighestSetBit)
{
	struct {
		uint16_t ar;
		const char *text;
	} cases[] = {{0, ""}, {0x0001, "A"}, {0x0006, "C"}, {0x8000, "P"}, {0xFFFF, "P"}};
	for (const auto &c : cases) {
		char s2[3] = {'x', 'x', 'x'};
		ar_text(c.ar, s2);
		EXPECT_STREQ(s2, c.text) << c.ar;
	}
}

TEST(SubrollRow, NamesOfEveryLength)
{
	// Two bytes of value 3 widen the name column by two blanks; the bytes
	// themselves are printed as they are.
	subboardrec s = make_sub("A\3B\3", 1, 1, 0, 0, 1, 0);
	EXPECT_EQ(spaces(s.name), 2);
	EXPECT_EQ(base_row(0, s), "  1      1       1      A\3B\3" + std::string(36 + 2 + 2 + 1, ' ') +
	                              "0     1 A\r\n");
	std::string forty(40, 'N');
	s = make_sub(forty.c_str(), 1, 1, 0, 0, 1, 0);
	EXPECT_EQ(base_row(0, s), "  1      1       1      " + forty + "   0     1 A\r\n");
	// 41 bytes without a NUL: the name is its first 40 characters.
	std::memset(s.name, 'Q', sizeof s.name);
	EXPECT_EQ(base_row(0, s), "  1      1       1      " + std::string(40, 'Q') + "   0     1 A\r\n");
}

// Runs the real subroll in a temporary BBS tree whose print command saves
// the page to PRINTED in the main folder.
struct SubrollRun : testing::Test {
	tmptree t;
	std::string bin;
	void SetUp() override
	{
		bin = t / "bin";
		printer("cat > PRINTED\n");
		put_file(t / "bbs/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Test BBS")));
	}
	void printer(const std::string &script)
	{
		put_file(bin + "/lp", "#!/bin/sh\n" + script);
		chmod((bin + "/lp").c_str(), 0755);
	}
	void subs(const std::vector<subboardrec> &recs, std::size_t extra = 0)
	{
		put_file(t / "bbs/DATA/SUBS.DAT", records_of(recs) + std::string(extra, '\x55'));
	}
	run_result run(run_opts o = {})
	{
		if (o.path_set.empty())
			o.path_set = bin + ":/usr/bin:/bin";
		return run_prog(SUBROLL_EXE, {}, t / "bbs", o);
	}
	std::string printed() { return read_file(t / "bbs/PRINTED"); }
};

TEST_F(SubrollRun, EmptyListGivesTitleHeaderAndFormFeed)
{
	SKIP_WITHOUT(print_command);
	subs({});
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(printed(), "Message base listing for Test BBS\r\n\r\n" + head1 + head2 + "\f");
}

TEST_F(SubrollRun, WholePageByteForByte)
{
	SKIP_WITHOUT(print_command);
	subs({make_sub("General", 10, 20, 0, 0, 200, 0), make_sub("Games", 5, 6, 0x0001, 13, 50, 1)});
	ASSERT_EQ(run().status, 0);
	EXPECT_EQ(printed(),
	          "Message base listing for Test BBS\r\n\r\n" + head1 + head2 +
	              "  1     10      20      General                                    0   200 A\r\r\n"
	              "  2      5       6   A  Games                                     13    50 B\r\r\n"
	              "\f");
}

TEST_F(SubrollRun, RecordCounts)
{
	SKIP_WITHOUT(print_command);
	struct {
		std::size_t records, extra, rows;
	} cases[] = {{1, 37, 1}, {300, 0, 254}};
	for (const auto &c : cases) {
		subs(std::vector<subboardrec>(c.records, make_sub("Base", 1, 1, 0, 0, 1, 0)), c.extra);
		ASSERT_EQ(run().status, 0);
		std::string page = printed();
		std::size_t rows = 0;
		for (std::size_t at = 0; (at = page.find("Base        ", at)) != std::string::npos; at++)
			rows++;
		EXPECT_EQ(rows, c.rows) << c.records;
	}
	EXPECT_NE(printed().find(" 254      1       1      Base"), std::string::npos);
	EXPECT_EQ(printed().find(" 255 "), std::string::npos);
}

TEST_F(SubrollRun, ShortConfigWithEmptyDataDirUsesTheMainFolder)
{
	SKIP_WITHOUT(print_command);
	configrec c;
	std::memset(&c, 0, sizeof c);
	put_file(t / "bbs/CONFIG.DAT", bytes_of(c).substr(0, 1000));
	put_file(t / "bbs/subs.dat", records_of(std::vector<subboardrec>{make_sub("X", 1, 1, 0, 0, 1, 0)}));
	ASSERT_EQ(run().status, 0);
	EXPECT_EQ(printed().substr(0, 29), "Message base listing for \r\n\r\n");
}

TEST_F(SubrollRun, FindsDataFilesInAnyLetterCase)
{
	SKIP_WITHOUT(print_command);
	put_file(t / "bbs/data/subs.dat", records_of(sample_subs()));
	ASSERT_EQ(run().status, 0);
	EXPECT_NE(printed().find("Co-Sysops"), std::string::npos);
}

TEST_F(SubrollRun, PrintCommandFailures)
{
	SKIP_WITHOUT(print_command);
	subs(sample_subs());
	printer("cat > PRINTED; exit 3\n");
	run_result r = run();
	EXPECT_EQ(r.out, "Cannot access printer\n");
	EXPECT_EQ(r.status, 1);

	// No print command at all: nothing is sent.
	std::remove((t / "bbs/PRINTED").c_str());
	run_opts none;
	none.path_set = t / "nowhere";
	r = run(none);
	EXPECT_EQ(r.out, "Cannot access printer\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_FALSE(file_exists(t / "bbs/PRINTED"));
}

#ifdef _WIN32
// On Windows the page goes to the device prn, which Wine does not give.
TEST_F(SubrollRun, PrinterDeviceMissing)
{
	if (!running_under_wine())
		GTEST_SKIP() << "on Windows itself prn may be a real printer, which this test would feed";
	subs(sample_subs());
	run_result r = run();
	EXPECT_EQ(r.out, "Cannot access printer\n");
	EXPECT_EQ(r.status, 1);
}
#endif

TEST_F(SubrollRun, MissingFiles)
{
	run_result r = run();
	EXPECT_EQ(r.out, "DATA\\SUBS.DAT NOT FOUND.\n");
	EXPECT_EQ(r.status, 1);

	std::remove((t / "bbs/CONFIG.DAT").c_str());
	r = run();
	EXPECT_EQ(r.out, "CONFIG.DAT NOT FOUND.\n");
	EXPECT_EQ(r.status, 1);
}

// CONFIG.DAT and SUBS.DAT are opened for writing too, so a file that may
// not be written counts as missing. Permission bits do not stop root, so
// the run drops to an unprivileged user; on Windows the read-only
// attribute that chmod sets binds every user.
TEST_F(SubrollRun, ReadOnlyFilesCountAsMissing)
{
	run_opts nobody;
#ifdef _WIN32
	if (running_under_wine())
		GTEST_SKIP() << "Wine lets a process of the Unix user root write a read-only file";
#else
	SKIP_WITHOUT(drop_privileges);
	nobody.as_nobody = true;
#endif
	subs(sample_subs());
	chmod((t / "bbs/DATA/SUBS.DAT").c_str(), 0444);
	run_result r = run(nobody);
	EXPECT_EQ(r.out, "DATA\\SUBS.DAT NOT FOUND.\n");
	chmod((t / "bbs/CONFIG.DAT").c_str(), 0444);
	r = run(nobody);
	EXPECT_EQ(r.out, "CONFIG.DAT NOT FOUND.\n");
	EXPECT_EQ(r.status, 1);
}
