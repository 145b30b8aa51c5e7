#include "qscsplit.h"

#include "fixture.h"
#include "testkit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

// The QSCAN.LST record that user record u must give.
static qscanrec expected_split(const olduserrec &u)
{
	qscanrec q;
	std::memset(&q, 0, sizeof q);
	q.qscn[0] = u.qscn;
	q.qscn[1] = u.qscn2;
	for (int w = 2; w < 8; w++)
		q.qscn[w] = 0xFFFFFFFFu;
	for (int k = 0; k < 32; k++) {
		q.qscnptr[k] = u.qscnptr[k];
		q.qscnptr[32 + k] = u.qscnptr2[k];
	}
	for (int k = 64; k < 254; k++)
		q.qscnptr[k] = 1;
	return q;
}

static std::string expected_file(const std::vector<olduserrec> &users)
{
	std::string s;
	for (const olduserrec &u : users)
		s += bytes_of(expected_split(u));
	return s;
}

static std::vector<olduserrec> many_users(int n)
{
	std::vector<olduserrec> users;
	for (int k = 0; k < n; k++)
		users.push_back(make_olduser("USER", static_cast<uint32_t>(k)));
	return users;
}

struct QscsplitRun : testing::Test {
	tmptree t;
	std::string dir = t / "DATA";
	void SetUp() override { make_folder(dir); }
	std::string at(const std::string &name) { return dir + "/" + name; }
	run_result run(run_opts o = {}) { return run_prog(QSCSPLIT_EXE, {}, dir, o); }
};

TEST_F(QscsplitRun, SplitsEveryWholeRecord)
{
	std::vector<olduserrec> users = {make_olduser("FIRST", 1), make_olduser("SECOND", 2)};
	users[0].qscn = 0x00000005;
	users[0].qscn2 = 0x80000000;
	// Entry 32 of the old pointers is carried nowhere; entries 64 to 253
	// are 1 whatever the record holds where they would come from.
	users[0].qscnptr[32] = 0xDEADBEEF;
	users[1].qscnptr[32] = 0xDEADBEEF;
	std::memset(users[1].res2, 0x77, sizeof users[1].res2);
	// 2000 bytes: two whole records and a 166-byte tail that is never read.
	std::string list = records_of(users) + std::string(166, '\x5A');
	put_file(at("USER.LST"), list);
	put_file(at("QSCAN.LST"), std::string(5 * qscanrec_len, '\x11'));

	run_result r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "\rProcessing User 1 of 2...\rProcessing User 2 of 2...\r");
	std::string out = read_file(at("QSCAN.LST"));
	ASSERT_EQ(out.size(), 2 * qscanrec_len);
	EXPECT_EQ(out, expected_file(users));
	qscanrec q = record_at<qscanrec>(out, 0);
	EXPECT_EQ(+q.qscn[0], 0x00000005u);
	EXPECT_EQ(+q.qscn[1], 0x80000000u);
	EXPECT_EQ(+q.qscnptr[32], +users[0].qscnptr2[0]);
	EXPECT_EQ(out.find("\xEF\xBE\xAD\xDE"), std::string::npos);
	EXPECT_EQ(read_file(at("USER.LST")), list);
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));
}

TEST_F(QscsplitRun, ListsWithoutAWholeRecordGiveAnEmptyFile)
{
	for (std::size_t len : {std::size_t{0}, userrec_len - 1}) {
		put_file(at("USER.LST"), std::string(len, '\1'));
		put_file(at("QSCAN.LST"), "old");
		run_result r = run();
		EXPECT_EQ(r.status, 1) << len;
		EXPECT_EQ(r.out, "\r") << len;
		EXPECT_EQ(read_file(at("QSCAN.LST")), "") << len;
	}
}

TEST_F(QscsplitRun, KeepsTheSpellingOfFilesOnDisk)
{
	SKIP_WITHOUT(posix_files);
	std::vector<olduserrec> users = many_users(3);
	put_file(at("user.lst"), records_of(users));
	put_file(at("qscan.lst"), "old");
	EXPECT_EQ(run().status, 1);
	EXPECT_EQ(read_file(at("qscan.lst")), expected_file(users));
	EXPECT_FALSE(file_exists(at("QSCAN.LST")));
}

TEST_F(QscsplitRun, FailuresLeaveAnOldQscanLstAlone)
{
	put_file(at("QSCAN.LST"), "old");
	run_result r = run();
	EXPECT_EQ(r.out, "USER.LST NOT FOUND.\n");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");

	// A full disk part way through.
	SKIP_WITHOUT(file_size_limit);
	put_file(at("USER.LST"), records_of(many_users(40)));
	run_opts full;
	full.fsize_limit = 10 * qscanrec_len + 100;
	r = run(full);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out.substr(r.out.size() - 24), "Error writing QSCAN.LST\n");
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));

	// A folder of that name is in the way before any record is read.
	std::remove(at("QSCAN.LST").c_str());
	make_folder(at("QSCAN.LST"));
	r = run();
	EXPECT_EQ(r.out, "Couldn't create 'QSCAN.LST'\n");
	EXPECT_EQ(r.status, 2);
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));
}

// Permission bits do not stop root, so these runs drop to an unprivileged
// user.
TEST_F(QscsplitRun, UnwritableFiles)
{
	SKIP_WITHOUT(drop_privileges);
	run_opts nobody;
	nobody.as_nobody = true;
	put_file(at("USER.LST"), records_of(many_users(2)));
	put_file(at("QSCAN.LST"), "old");
	chmod(at("USER.LST").c_str(), 0444);
	run_result r = run(nobody);
	EXPECT_EQ(r.out, "USER.LST NOT FOUND.\n");
	EXPECT_EQ(r.status, 2);

	chmod(at("USER.LST").c_str(), 0666);
	chmod(dir.c_str(), 0555);
	r = run(nobody);
	EXPECT_EQ(r.out, "Couldn't create 'QSCAN.LST'\n");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");

	// A QSCAN.LST that may not be written is kept, though the folder may be.
	chmod(dir.c_str(), 0777);
	chmod(at("QSCAN.LST").c_str(), 0444);
	r = run(nobody);
	EXPECT_EQ(r.out, "Couldn't create 'QSCAN.LST'\n");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(read_file(at("QSCAN.LST")), "old");
	EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$")));
}

// Killed at any write or at any instant, a run leaves QSCAN.LST either as
// it was or complete, and a second run ends in the complete one.
TEST_F(QscsplitRun, InterruptedRunsLeaveOldOrComplete)
{
	std::vector<olduserrec> users = many_users(3000);
	put_file(at("USER.LST"), records_of(users));
	std::string want = expected_file(users);
	auto check_then_rerun = [&](const std::string &how) {
		std::string now = read_file(at("QSCAN.LST"));
		EXPECT_TRUE(now == "old" || now == want) << how << ": " << now.size() << " bytes";
		run_result r = run();
		EXPECT_EQ(r.status, 1) << how;
		EXPECT_NE(r.out.find("\rProcessing User 999 of 3000...\rProcessing User 1000 of 3000...\r"),
		          std::string::npos) << how;
		EXPECT_TRUE(r.out.ends_with("\rProcessing User 3000 of 3000...\r")) << how;
		EXPECT_EQ(read_file(at("QSCAN.LST")), want) << how;
		EXPECT_FALSE(file_exists(at("QSCAN.LST.$$$"))) << how;
	};
	for (long us : {0L, 300L, 1000L, 3000L, 8000L, 20000L}) {
		put_file(at("QSCAN.LST"), "old");
		run_opts o;
		o.kill_after_us = us;
		run(o);
		check_then_rerun("kill after " + std::to_string(us) + "us");
	}
	// The kills run everywhere; the limits need a file-size limit.
	SKIP_WITHOUT(file_size_limit);
	for (long long limit = 0; limit <= static_cast<long long>(want.size()); limit += want.size() / 7 + 4093) {
		put_file(at("QSCAN.LST"), "old");
		run_opts o;
		o.fsize_limit = limit;
		EXPECT_EQ(run(o).status, 2) << limit;
		check_then_rerun("limit " + std::to_string(limit));
	}
}

TEST(QscsplitUnit, UnsplitPointersAreSetOnceAndKept)
{
	qscsplit_reset();
	prepare_user2();
	user = make_olduser("X", 9);
	std::memset(user.res2, 0xAB, sizeof user.res2);
	split_user();
	qscanrec want = expected_split(user);
	EXPECT_EQ(std::memcmp(&user2, &want, sizeof want), 0);
	qscsplit_reset();
	EXPECT_EQ(+user2.qscnptr[100], 0u);
}
