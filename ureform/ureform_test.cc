#include "ureform.h"

#include "fixture.h"
#include "record_fields.h"
#include "testkit.h"
#include "textfield.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- what a conversion must give, worked out from the byte layout ----------

enum kind { text, same, zero };

// The new1 record byte by byte: each stretch of the record is a text copy,
// the old bytes unchanged, or zeros; the two colour arrays are special.
static const struct {
	std::size_t at, len;
	kind k;
} user_map[] = {
	{0, 31, text},    {31, 21, text},   {52, 31, text},   {83, 7, zero},    {90, 13, text},
	{103, 13, text},  {116, 9, text},   {125, 9, text},   {134, 9, text},   {143, 41, text},
	{184, 41, text},  {225, 81, text},  {306, 81, text},  {387, 81, text},  {468, 11, same},
	{479, 8, zero},   {487, 22, same},  {509, 1, zero},   {510, 49, same},  {559, 5, zero},
	{564, 10, same},  {574, 7, text},   {581, 4, text},   {605, 10, same},  {615, 78, zero},
	{693, 8, zero},   {701, 32, same},  {733, 8, zero},   {741, 15, same},  {756, 18, text},
	{774, 3, text},   {777, 2, same},   {779, 5, zero},   {784, 1, same},   {785, 132, zero},
};

static std::string expected_user(const olduserrec2 &u)
{
	std::string old = bytes_of(u), n(userrec_len, '\0');
	for (const auto &m : user_map) {
		if (m.k == same)
			n.replace(m.at, m.len, old, m.at, m.len);
		if (m.k == text) {
			std::size_t len = old.find('\0', m.at) - m.at;
			n.replace(m.at, std::min(len, m.len - 1), old, m.at, std::min(len, m.len - 1));
		}
	}
	n.replace(585, 8, old, 479, 8);   // colors from the old 8-byte colors
	n[593] = 1, n[594] = 3;
	n.replace(595, 8, old, 595, 8);   // bwcolors
	n[603] = 7, n[604] = 7;
	return n;
}

static std::string words_of(const std::vector<uint32_t> &w)
{
	return std::string(reinterpret_cast<const char *>(w.data()), 4 * w.size());
}

static std::string expected_qsc(const olduserrec2 &u, const qscanrec *q, unsigned subs, unsigned dirs)
{
	unsigned wd = (dirs + 31) / 32, ws = (subs + 31) / 32;
	std::vector<uint32_t> w(1 + wd + ws + subs, 0);
	w[0] = u.sysopsub == 255 ? 999 : u.sysopsub;
	w[1] = u.nscn1;
	if (wd > 1)
		w[2] = u.nscn2;
	for (unsigned k = 0; q && k < ws && k < 8; k++)
		w[1 + wd + k] = q->qscn[k];
	for (unsigned k = 0; q && k < subs && k < 254; k++)
		w[1 + wd + ws + k] = q->qscnptr[k];
	return words_of(w);
}

static qscanrec make_qscan(uint32_t n)
{
	qscanrec q;
	for (int k = 0; k < 8; k++)
		q.qscn[k] = n << 16 | 0xB000 | k;
	for (int k = 0; k < 254; k++)
		q.qscnptr[k] = n << 16 | static_cast<uint32_t>(k);
	return q;
}

// A user list, its quick-scan file and the configuration, and what the
// converter must turn them into.
struct bbs_files {
	std::vector<olduserrec2> users;
	std::vector<qscanrec> qscans;
	configrec cfg;
	std::string cfg_tail;
	std::size_t reclen = userrec_len;

	std::string user_lst() const
	{
		std::string s;
		for (const olduserrec2 &u : users)
			s += bytes_of(u).substr(0, reclen);
		return s;
	}
	std::string new_lst() const
	{
		std::string s = std::string(users.empty() ? 0 : std::size_t{userrec_len}, '\0');
		for (std::size_t i = 1; i < users.size(); i++) {
			olduserrec2 u = record_at<olduserrec2>(bytes_of(users[i]).substr(0, reclen), 0);
			s += expected_user(u);
		}
		return s;
	}
	std::string user_qsc() const
	{
		unsigned subs = cfg.max_subs ? cfg.max_subs : 64, dirs = cfg.max_dirs ? cfg.max_dirs : 64;
		std::string s(users.empty() ? 0 : 4 * (1 + (dirs + 31) / 32 + (subs + 31) / 32 + subs), '\0');
		for (std::size_t i = 1; i < users.size(); i++) {
			olduserrec2 u = record_at<olduserrec2>(bytes_of(users[i]).substr(0, reclen), 0);
			s += expected_qsc(u, i < qscans.size() ? &qscans[i] : nullptr, subs, dirs);
		}
		return s;
	}
	std::string config_dat() const { return bytes_of(cfg) + cfg_tail; }
	std::string new_config() const
	{
		configrec c = cfg;
		c.max_subs = c.max_subs ? c.max_subs : 64;
		c.max_dirs = c.max_dirs ? c.max_dirs : 64;
		c.qscn_len = static_cast<uint16_t>(4 * (1 + (c.max_dirs + 31) / 32 + (c.max_subs + 31) / 32 + c.max_subs));
		c.userreclen = 917;
		set_user_offsets(c);
		return bytes_of(c) + cfg_tail;
	}
};

static bbs_files some_users(int n, uint16_t subs = 64, uint16_t dirs = 64)
{
	bbs_files b;
	b.cfg = sample_config_users("DATA\\", subs, dirs);
	for (int k = 0; k < n; k++) {
		b.users.push_back(make_olduser2("USER", static_cast<uint32_t>(k)));
		b.qscans.push_back(make_qscan(static_cast<uint32_t>(k)));
	}
	return b;
}

struct UreformRun : testing::Test {
	tmptree t;
	std::string main = t / "bbs";
	std::string data = t / "bbs/DATA";
	std::string at(const std::string &name) { return data + "/" + name; }
	void put(const bbs_files &b)
	{
		put_file(main + "/CONFIG.DAT", b.config_dat());
		put_file(at("USER.LST"), b.user_lst());
		put_file(at("QSCAN.LST"), records_of(b.qscans));
	}
	run_result run(run_opts o = {}) { return run_prog(UREFORM_EXE, {}, main, o); }
	// The data folder as it was, before any conversion.
	void expect_unconverted(const bbs_files &b, const std::string &why = "")
	{
		EXPECT_EQ(read_file(at("USER.LST")), b.user_lst()) << why;
		EXPECT_FALSE(file_exists(at("USER.QSC"))) << why;
		EXPECT_FALSE(file_exists(at("USER.NEW"))) << why;
		EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat()) << why;
	}
	void expect_converted(const bbs_files &b, const std::string &why = "")
	{
		EXPECT_EQ(read_file(at("USER.LST")), b.new_lst()) << why;
		EXPECT_EQ(read_file(at("USER.OLD")), b.user_lst()) << why;
		EXPECT_EQ(read_file(at("USER.QSC")), b.user_qsc()) << why;
		EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.new_config()) << why;
		EXPECT_EQ(read_file(at("QSCAN.LST")), records_of(b.qscans)) << why;
		for (const char *gone : {"DATA/USER.NEW", "DATA/USER.QSC.$$$", "DATA/USER.OLD.$$$", "CONFIG.DAT.$$$"})
			EXPECT_FALSE(file_exists(main + "/" + gone)) << why << gone;
	}
};

// ---- set-up and the layout test -------------------------------------------

// Runs c_setup in a folder holding the given CONFIG.DAT bytes.
static void setup_with(const std::string &config)
{
	tmptree t;
	put_file(t / "CONFIG.DAT", config);
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
	ASSERT_EQ(chdir(t.root.c_str()), 0);
	ureform_reset();
	c_setup();
	ASSERT_EQ(chdir(cwd), 0);
}

TEST(UreformSetup, QuickScanGeometry)
{
	const struct {
		uint16_t subs, dirs;
		unsigned qfl, n_words, q_words;
	} cases[] = {
		{64, 64, 276, 2, 2}, {0, 0, 276, 2, 2}, {254, 64, 1060, 2, 8}, {1, 1, 16, 1, 1},
		{64, 32, 272, 1, 2}, {64, 33, 276, 2, 2}, {300, 100, 1260, 4, 10},
	};
	for (const auto &c : cases) {
		configrec cfg = sample_config_users("DATA\\", c.subs, c.dirs);
		setup_with(bytes_of(cfg));
		EXPECT_EQ(+qfl, c.qfl) << c.subs << "/" << c.dirs;
		EXPECT_EQ(+syscfg.qscn_len, c.qfl);
		EXPECT_EQ(qsc_n - qsc, 1);
		EXPECT_EQ(qsc_q - qsc_n, c.n_words);
		EXPECT_EQ(qsc_p - qsc_q, c.q_words);
	}
	EXPECT_EQ(+syscfg.max_subs, 300);
	setup_with("");
	EXPECT_EQ(+syscfg.max_subs, 64);
	EXPECT_EQ(+syscfg.max_dirs, 64);
	EXPECT_EQ(+syscfg.userreclen, 917);
	EXPECT_EQ(oun, "USER.LST");
	EXPECT_EQ(qsn, "QSCAN.LST");
}

TEST(UreformSetup, LayoutTest)
{
	const struct {
		std::size_t field;           // offset of a 16-bit field of configrec
		int16_t value;
		int result;
	} cases[] = {
		{offsetof(configrec, userreclen), 917, 0},     {offsetof(configrec, userreclen), 700, 0},
		{offsetof(configrec, userreclen), 0, 0},       {offsetof(configrec, userreclen), 1024, 1},
	};
	for (const auto &c : cases) {
		ureform_reset();
		syscfg = sample_config_users("DATA\\", 64, 64);
		std::memcpy(reinterpret_cast<char *>(&syscfg) + c.field, &c.value, sizeof c.value);
		EXPECT_EQ(c_check_old_struct(), c.result) << c.field << " " << c.value;
	}
	// Each user-record offset field: unset or right passes, one byte off either way fails.
	for (const user_offset_field &u : user_offset_fields)
		for (int16_t value : {int16_t(0), u.field_at, int16_t(u.field_at - 1), int16_t(u.field_at + 1)}) {
			ureform_reset();
			syscfg = sample_config_users("DATA\\", 64, 64);
			set_user_offset(syscfg, u, value);
			EXPECT_EQ(c_check_old_struct(), value == 0 || value == u.field_at ? 0 : 1) << u.setting << " " << value;
		}
}

// ---- whole runs ------------------------------------------------------------

TEST_F(UreformRun, EveryFieldOfTheUserRecord)
{
	bbs_files b = some_users(4);
	// Record 0 is never read, whatever it holds.
	std::memset(&b.users[0], 0xEE, sizeof b.users[0]);
	std::memset(&b.qscans[0], 0xEE, sizeof b.qscans[0]);
	// Distinct bytes and no NUL anywhere: every text field is filled to
	// the brim and comes out cut to one less than its size.
	unsigned char *p = reinterpret_cast<unsigned char *>(&b.users[1]);
	for (std::size_t k = 0; k < userrec_len; k++)
		p[k] = static_cast<unsigned char>(k % 251 + 1);
	b.users[1].sysopsub = 255;
	// Bytes behind a text's NUL are not carried.
	std::memcpy(b.users[2].realname, "Pat\0garbage", 12);
	b.users[2].sysopsub = 0;
	b.users[3].sysopsub = 12;
	put(b);

	run_result r = run();
	EXPECT_EQ(r.out, "0/4\r\nDone.\nUserlist converted.\n");
	EXPECT_EQ(r.status, 0);
	expect_converted(b);
	std::string lst = read_file(at("USER.LST"));
	userrec n = record_at<userrec>(lst, userrec_len);
	EXPECT_EQ(field_len(n.name), 30u);
	EXPECT_EQ(+n.colors[8], 1);
	EXPECT_EQ(+n.colors[9], 3);
	EXPECT_EQ(+n.bwcolors[8], 7);
	EXPECT_EQ(+n.bwcolors[9], 7);
	EXPECT_EQ(+n.language, 0);
	EXPECT_EQ(+n.filepoints, 0u);
	EXPECT_EQ(n.zipcode[0], 0);
	EXPECT_EQ(record_at<userrec>(lst, 2 * userrec_len).realname[4], 0);
	std::string qsc = read_file(at("USER.QSC"));
	EXPECT_EQ(+record_at<uint32_t>(qsc, 276), 999u);
	EXPECT_EQ(+record_at<uint32_t>(qsc, 2 * 276), 0u);
	EXPECT_EQ(+record_at<uint32_t>(qsc, 3 * 276), 12u);
	// Pointer 63 of user 3 at byte 20 + 4 x 63 of its record.
	EXPECT_EQ(+record_at<uint32_t>(qsc, 3 * 276 + 20 + 4 * 63), +b.qscans[3].qscnptr[63]);
}

TEST_F(UreformRun, QuickScanRecordFollowsTheConfiguredCounts)
{
	const struct {
		uint16_t subs, dirs;
	} cases[] = {{64, 32}, {300, 100}, {254, 64}, {1, 1}, {15883, 64}, {1, 65535}};
	for (const auto &c : cases) {
		tmptree fresh;
		main = fresh / "bbs";
		data = fresh / "bbs/DATA";
		bbs_files b = some_users(3, c.subs, c.dirs);
		put(b);
		EXPECT_EQ(run().status, 0) << c.subs << "/" << c.dirs;
		expect_converted(b, std::to_string(c.subs) + "/" + std::to_string(c.dirs));
	}
}

TEST_F(UreformRun, ShortRecordsOf700Bytes)
{
	bbs_files b = some_users(3);
	b.reclen = 700;
	b.cfg.userreclen = 700;
	b.users[1].nscn2 = 0xAABBCCDD;
	b.users[2].daten = 12345;
	put(b);
	EXPECT_EQ(run().status, 0);
	expect_converted(b);
	std::string qsc = read_file(at("USER.QSC"));
	EXPECT_EQ(+record_at<uint32_t>(qsc, 276 + 8), 0x00BBCCDDu);   // nscn2 lost its last byte
	EXPECT_EQ(+record_at<userrec>(read_file(at("USER.LST")), 2 * userrec_len).daten, 0u);
}

TEST_F(UreformRun, ListLengthsAndProgress)
{
	const struct {
		int users;
		std::size_t extra;
		const char *progress;
	} cases[] = {
		{0, 0, ""}, {0, 500, ""}, {1, 0, "0/1\r"}, {25, 100, "0/25\r10/25\r20/25\r"},
	};
	for (const auto &c : cases) {
		tmptree fresh;
		main = fresh / "bbs";
		data = fresh / "bbs/DATA";
		bbs_files b = some_users(c.users);
		put(b);
		put_file(at("USER.LST"), b.user_lst() + std::string(c.extra, 'x'));
		run_result r = run();
		EXPECT_EQ(r.out, std::string(c.progress) + "\nDone.\nUserlist converted.\n") << c.users;
		EXPECT_EQ(read_file(at("USER.LST")), b.new_lst()) << c.users;
		EXPECT_EQ(read_file(at("USER.QSC")), b.user_qsc()) << c.users;
		EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.new_config()) << c.users;
	}
}

TEST_F(UreformRun, UsersWithoutAQuickScanRecordAreCleared)
{
	bbs_files b = some_users(6);
	put(b);
	// Users 4 and 5 have none; user 3's record is cut short.
	put_file(at("QSCAN.LST"), records_of(b.qscans).substr(0, 4 * qscanrec_len - 1));
	b.qscans.resize(3);
	run_result r = run();
	EXPECT_EQ(r.out, "0/6\r\nDone.\n3 users had no quick-scan record; their scan data was cleared.\n"
	                 "Userlist converted.\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(at("USER.QSC")), b.user_qsc());
}

TEST_F(UreformRun, ConfigDatOfEveryLength)
{
	bbs_files b = some_users(2);
	b.cfg_tail = std::string(340, '\x42');
	put(b);
	EXPECT_EQ(run().status, 0);
	expect_converted(b);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT").size(), 6000u);

	// 5630 bytes: the counts and the record length read as 0.
	tmptree fresh;
	main = fresh / "bbs";
	data = fresh / "bbs/DATA";
	b = some_users(2, 0, 0);
	put(b);
	put_file(main + "/CONFIG.DAT", b.config_dat().substr(0, 5630));
	EXPECT_EQ(run().status, 0);
	configrec c = record_at<configrec>(read_file(main + "/CONFIG.DAT"), 0);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT").size(), configrec_len);
	EXPECT_EQ(+c.max_subs, 64);
	EXPECT_EQ(+c.max_dirs, 64);
	EXPECT_EQ(+c.qscn_len, 276);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.new_config());

	std::remove((main + "/CONFIG.DAT").c_str());
	run_result r = run();
	EXPECT_EQ(r.out, "CONFIG.DAT not found; run in main BBS dir.\nCouldn't open ''\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_FALSE(file_exists(main + "/CONFIG.DAT"));
}

TEST_F(UreformRun, ConvertsOnceAndKnowsAConvertedList)
{
	bbs_files b = some_users(3);
	put(b);
	put_file(at("USER.OLD"), "an older list");
	EXPECT_EQ(run().status, 0);
	expect_converted(b);
	run_result r = run();
	EXPECT_EQ(r.out, "Your userrec is already in the new1 format.\n");
	EXPECT_EQ(r.status, 0);
	expect_converted(b);

	// The test for a converted list comes first: an unknown layout is not
	// reported then.
	configrec odd = b.cfg;
	odd.userreclen = 1024;
	odd.max_subs = 16000;
	put_file(main + "/CONFIG.DAT", bytes_of(odd));
	EXPECT_EQ(run().out, "Your userrec is already in the new1 format.\n");
}

// A run stopped after giving the old list its second name leaves USER.OLD
// a link to USER.LST; the next run converts all the same.
TEST_F(UreformRun, OldListAlreadyLinkedAsUserOld)
{
	bbs_files b = some_users(3);
	put(b);
	std::error_code ec;
	std::filesystem::create_hard_link(at("USER.LST"), at("USER.OLD"), ec);
	ASSERT_FALSE(ec) << ec.message();
	EXPECT_EQ(run().status, 0);
	expect_converted(b);
}

TEST_F(UreformRun, RefusalsTouchNothing)
{
	bbs_files b = some_users(3);
	b.cfg.waitingoffset = 509;
	put(b);
	run_result r = run();
	EXPECT_EQ(r.out, "Your current userrec format is unknown.\ntry running convert.exe first,\n");
	EXPECT_EQ(r.status, 1);
	expect_unconverted(b);

	// 65536 bytes, one past what qscn_len holds; the layout test comes
	// first.
	b = some_users(3, 15884, 64);
	put(b);
	r = run();
	EXPECT_EQ(r.out, "Quick-scan record of 65536 bytes is too long.\n");
	EXPECT_EQ(r.status, 1);
	expect_unconverted(b);
	b.cfg.userreclen = 1024;
	put(b);
	EXPECT_EQ(run().out, "Your current userrec format is unknown.\ntry running convert.exe first,\n");

	// A folder named USER.QSC is no converted list, and is in the way.
	b = some_users(3);
	put(b);
	make_folder(at("USER.QSC"));
	r = run();
	EXPECT_EQ(r.out, "Couldn't create 'DATA\\USER.QSC'\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(at("USER.LST")), b.user_lst());
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat());
	rmdir(at("USER.QSC").c_str());

	std::remove(at("QSCAN.LST").c_str());
	r = run();
	EXPECT_EQ(r.out, "Couldn't open 'DATA\\QSCAN.LST'\n");
	std::remove(at("USER.LST").c_str());
	r = run();
	EXPECT_EQ(r.out, "Couldn't open 'DATA\\USER.LST'\n");
	EXPECT_EQ(r.status, 1);
}

TEST_F(UreformRun, FindsAndKeepsLowerCaseNames)
{
	SKIP_WITHOUT(posix_files);
	bbs_files b = some_users(3);
	put_file(main + "/config.dat", b.config_dat());
	put_file(data + "/user.lst", b.user_lst());
	put_file(data + "/qscan.lst", records_of(b.qscans));
	EXPECT_EQ(run().status, 0);
	EXPECT_EQ(read_file(data + "/user.lst"), b.new_lst());
	EXPECT_EQ(read_file(main + "/config.dat"), b.new_config());
	EXPECT_FALSE(file_exists(at("USER.LST")));
	EXPECT_FALSE(file_exists(main + "/CONFIG.DAT"));
}

// ---- failures and interruptions -------------------------------------------

TEST_F(UreformRun, AFullDiskLeavesTheFolderUnconverted)
{
	SKIP_WITHOUT(file_size_limit);
	// 30 users: USER.NEW is 27510 bytes, USER.QSC 8280 (64 bases) or
	// 31800 (254 bases), CONFIG.DAT 105660.
	const struct {
		uint16_t subs;
		long long limit;
		const char *message;
	} cases[] = {
		{64, 5 * userrec_len, "Couldn't write 'DATA\\USER.NEW'\n"},
		{254, 30000, "Couldn't write 'DATA\\USER.QSC'\n"},
		{64, 40000, "Couldn't write 'CONFIG.DAT'\n"},
	};
	for (const auto &c : cases) {
		bbs_files b = some_users(30, c.subs);
		b.cfg_tail = std::string(100000, 't');
		put(b);
		run_opts o;
		o.fsize_limit = c.limit;
		run_result r = run(o);
		EXPECT_EQ(r.status, 1) << c.limit;
		EXPECT_EQ(r.out.substr(r.out.rfind('\r') + 1), c.message) << c.limit;
		expect_unconverted(b, std::to_string(c.limit));
		EXPECT_FALSE(file_exists(at("USER.QSC.$$$")));
		EXPECT_FALSE(file_exists(main + "/CONFIG.DAT.$$$"));
	}
}

TEST_F(UreformRun, AFailedRenameLeavesTheFolderUnconverted)
{
	bbs_files b = some_users(3);
	put(b);
	put_file(at("USER.OLD/KEEP"), "a folder in the way");
	run_result r = run();
	EXPECT_EQ(r.out, "0/3\rCouldn't rename 'DATA\\USER.LST' to 'DATA\\USER.OLD'\n");
	EXPECT_EQ(r.status, 1);
	expect_unconverted(b);
	EXPECT_FALSE(file_exists(at("USER.OLD.$$$")));
	EXPECT_FALSE(file_exists(main + "/CONFIG.DAT.$$$"));
}

// Permission bits do not stop root, so these runs drop to an unprivileged
// user.
TEST_F(UreformRun, FoldersAndFilesThatMayNotBeWritten)
{
	SKIP_WITHOUT(drop_privileges);
	run_opts nobody;
	nobody.as_nobody = true;
	bbs_files b = some_users(3);
	put(b);
	chmod(data.c_str(), 0555);
	run_result r = run(nobody);
	EXPECT_EQ(r.out, "Couldn't create 'DATA\\USER.NEW'\n");
	EXPECT_EQ(r.status, 1);
	chmod(data.c_str(), 0777);
	expect_unconverted(b);

	chmod((main + "/CONFIG.DAT").c_str(), 0444);
	r = run(nobody);
	EXPECT_EQ(r.out, "0/3\rCouldn't write 'CONFIG.DAT'\n");
	EXPECT_EQ(r.status, 1);
	expect_unconverted(b);

	chmod((main + "/CONFIG.DAT").c_str(), 0666);
	chmod(main.c_str(), 0555);
	r = run(nobody);
	EXPECT_EQ(r.out, "0/3\rCouldn't write 'CONFIG.DAT'\n");
	chmod(main.c_str(), 0777);
	expect_unconverted(b);
}

// A run killed after USER.QSC took its name, before the new list or the
// new CONFIG.DAT took theirs: the next run finishes the job.
TEST_F(UreformRun, NextRunFinishesAnInterruptedCommit)
{
	bbs_files b = some_users(12);
	for (bool list_moved : {false, true}) {
		tmptree fresh;
		main = fresh / "bbs";
		data = fresh / "bbs/DATA";
		put(b);
		put_file(at("USER.QSC"), b.user_qsc());
		put_file(at("USER.OLD"), b.user_lst());
		put_file(list_moved ? at("USER.LST") : at("USER.NEW"), b.new_lst());
		put_file(main + "/CONFIG.DAT.$$$", b.new_config());
		run_result r = run();
		EXPECT_EQ(r.out, "Finishing the conversion that was interrupted.\n"
		                 "Your userrec is already in the new1 format.\n");
		EXPECT_EQ(r.status, 0);
		expect_converted(b, list_moved ? "list moved" : "list not moved");
	}
}

// Killed at any write (a file-size limit) or at any instant, a run leaves
// the folder unconverted, converted, or with a commit the next run
// finishes; the next run always ends in the files of an uninterrupted one.
TEST_F(UreformRun, InterruptedRunsEndLikeUninterruptedOnes)
{
	bbs_files b = some_users(3000);
	b.cfg_tail = std::string(200, 't');
	std::string old_lst = b.user_lst(), new_lst = b.new_lst(), qsc = b.user_qsc();
	auto check_then_rerun = [&](const std::string &how) {
		std::string lst = read_file(at("USER.LST"));
		EXPECT_TRUE(lst == old_lst || lst == new_lst) << how;
		std::string cfg = read_file(main + "/CONFIG.DAT");
		EXPECT_TRUE(cfg == b.config_dat() || cfg == b.new_config()) << how;
		if (file_exists(at("USER.QSC")))
			EXPECT_EQ(read_file(at("USER.QSC")), qsc) << how;
		else
			EXPECT_EQ(lst, old_lst) << how;
		run_result r = run();
		EXPECT_EQ(r.status, 0) << how;
		EXPECT_TRUE(r.out.ends_with("Userlist converted.\n") ||
		            r.out.ends_with("Your userrec is already in the new1 format.\n"))
			<< how << ": " << r.out.substr(r.out.rfind('\r') + 1);
		expect_converted(b, how);
	};
	auto fresh = [&] {
		std::filesystem::remove_all(data);
		put(b);
	};
	long long biggest = static_cast<long long>(new_lst.size());
	for (long us : {0L, 1000L, 3000L, 6000L, 10000L, 15000L, 25000L, 40000L}) {
		fresh();
		run_opts o;
		o.kill_after_us = us;
		run(o);
		check_then_rerun("kill after " + std::to_string(us) + "us");
	}
	// The kills run everywhere; the limits need a file-size limit.
	SKIP_WITHOUT(file_size_limit);
	for (long long limit = 0; limit <= biggest; limit += biggest / 9 + 917) {
		fresh();
		run_opts o;
		o.fsize_limit = limit;
		EXPECT_EQ(run(o).status, 1) << limit;
		check_then_rerun("limit " + std::to_string(limit));
	}
}

// More records than a 16-bit count holds: every one is converted.
TEST_F(UreformRun, CountsPastSixteenBits)
{
	bbs_files b = some_users(2);
	put(b);
	const long long n = 40000;
	ASSERT_EQ(truncate(at("USER.LST").c_str(), n * userrec_len), 0);
	ASSERT_EQ(truncate(at("QSCAN.LST").c_str(), n * qscanrec_len), 0);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.out.ends_with("\r39990/40000\r\nDone.\nUserlist converted.\n")) << r.out.substr(r.out.size() - 60);
	struct stat st;
	ASSERT_EQ(stat(at("USER.LST").c_str(), &st), 0);
	EXPECT_EQ(st.st_size, n * userrec_len);
	ASSERT_EQ(stat(at("USER.QSC").c_str(), &st), 0);
	EXPECT_EQ(st.st_size, n * 276);
}
