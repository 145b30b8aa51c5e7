#include "ureform.h"

#include "cmdline.h"
#include "fixture.h"
#include "record_fields.h"
#include "testkit.h"
#include "textfield.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

// The line a failed call on the file stored as path adds on standard error.
static std::string reason(const std::string &path, int err)
{
	return "ureform: " + path + ": " + std::strerror(err) + "\n";
}

// ---- what a conversion must give, worked out from the byte layout ----------

enum kind { text, same, zero };

// The new1 record byte by byte: each stretch of the record is a text copy,
// the old bytes unchanged, or zeros; the two colour arrays are special.
static const struct {
	std::size_t at, len;
	kind k;
} user_map[] = {
	{0, 31, text},   {31, 21, text},  {52, 31, text},  {83, 7, zero},   {90, 13, text},   {103, 13, text},
	{116, 9, text},  {125, 9, text},  {134, 9, text},  {143, 41, text}, {184, 41, text},  {225, 81, text},
	{306, 81, text}, {387, 81, text}, {468, 11, same}, {479, 8, zero},  {487, 22, same},  {509, 1, zero},
	{510, 49, same}, {559, 5, zero},  {564, 10, same}, {574, 7, text},  {581, 4, text},   {605, 10, same},
	{615, 78, zero}, {693, 8, zero},  {701, 32, same}, {733, 8, zero},  {741, 15, same},  {756, 18, text},
	{774, 3, text},  {777, 2, same},  {779, 5, zero},  {784, 1, same},  {785, 132, zero},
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
	// The zip code moves from its 7 bytes at 83 to 11 bytes at 615, by the
	// text rule: at most 6 characters.
	std::size_t zip = std::min<std::size_t>(old.find('\0', 83) - 83, 6);
	n.replace(615, zip, old, 83, zip);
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
		c.qscn_len = static_cast<uint16_t>(4 *
		                                   (1 + (c.max_dirs + 31) / 32 + (c.max_subs + 31) / 32 + c.max_subs));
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

// Every file of a tree and its bytes.
using tree_state = std::map<std::string, std::string>;

static tree_state tree_of(const std::string &root)
{
	tree_state s;
	for (const auto &e : std::filesystem::recursive_directory_iterator(root))
		if (e.is_regular_file())
			s[std::filesystem::relative(e.path(), root).generic_string()] = read_file(e.path().string());
	return s;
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
	run_result run(run_opts o = {}, const std::vector<std::string> &args = {})
	{
		return run_prog(UREFORM_EXE, args, main, o);
	}
	// A run of the test build with the I/O call that fault names failing.
	run_result run_faulty(const std::string &fault)
	{
		run_opts o;
		o.env = {"HOSTTOOLS_FAULT=" + fault, "HOSTTOOLS_FAULT_LOG=" + fault_log};
		return run_prog(UREFORM_FAULTY_EXE, {}, main, o);
	}
	std::string fault_log = t / "fault.log";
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
	std::filesystem::path cwd = std::filesystem::current_path();
	std::filesystem::current_path(t.root);
	c_setup();
	std::filesystem::current_path(cwd);
}

// c_setup takes the record's geometry (qsc_geometry, tested with the
// records) and stores its length and the defaults in syscfg.
TEST(UreformSetup, QuickScanGeometry)
{
	const struct {
		uint16_t subs, dirs;
		unsigned qfl;
	} cases[] = {
		{0, 0, 276},
		{254, 64, 1060},
		{300, 100, 1260},
	};
	for (const auto &c : cases) {
		configrec cfg = sample_config_users("DATA\\", c.subs, c.dirs);
		setup_with(bytes_of(cfg));
		EXPECT_EQ(+ur.qfl, c.qfl) << c.subs << "/" << c.dirs;
		EXPECT_EQ(+ur.syscfg.qscn_len, c.qfl);
	}
	EXPECT_EQ(+ur.syscfg.max_subs, 300);
	setup_with("");
	EXPECT_EQ(+ur.syscfg.max_subs, 64);
	EXPECT_EQ(+ur.syscfg.max_dirs, 64);
	EXPECT_EQ(+ur.syscfg.userreclen, 917);
	EXPECT_EQ(ur.oun, "USER.LST");
	EXPECT_EQ(ur.qsn, "QSCAN.LST");
}

TEST(UreformSetup, LayoutTest)
{
	const struct {
		std::size_t field;   // offset of a 16-bit field of configrec
		int16_t value;
		int result;
	} cases[] = {
		{offsetof(configrec, userreclen), 917, 0},
		{offsetof(configrec, userreclen), 700, 0},
		{offsetof(configrec, userreclen), 0, 0},
		{offsetof(configrec, userreclen), 1024, 1},
	};
	for (const auto &c : cases) {
		ur.syscfg = sample_config_users("DATA\\", 64, 64);
		std::memcpy(reinterpret_cast<char *>(&ur.syscfg) + c.field, &c.value, sizeof c.value);
		EXPECT_EQ(c_check_old_struct(), c.result) << c.field << " " << c.value;
	}
	// Each user-record offset field: unset or right passes, one byte off either way fails.
	for (const user_offset_field &u : user_offset_fields)
		for (int16_t value : {int16_t(0), u.field_at, int16_t(u.field_at - 1), int16_t(u.field_at + 1)}) {
			ur.syscfg = sample_config_users("DATA\\", 64, 64);
			set_user_offset(ur.syscfg, u, value);
			EXPECT_EQ(c_check_old_struct(), value == 0 || value == u.field_at ? 0 : 1)
				<< u.setting << " " << value;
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
	EXPECT_EQ(field_len(n.zipcode), 6u);   // the old 7 bytes, cut to 6 characters
	EXPECT_EQ(record_at<userrec>(lst, 2 * userrec_len).realname[4], 0);
	std::string qsc = read_file(at("USER.QSC"));
	EXPECT_EQ(+record_at<uint32_t>(qsc, 276), 999u);
	EXPECT_EQ(+record_at<uint32_t>(qsc, 2 * 276), 0u);
	EXPECT_EQ(+record_at<uint32_t>(qsc, 3 * 276), 12u);
	// Pointer 63 of user 3 at byte 20 + 4 x 63 of its record.
	EXPECT_EQ(+record_at<uint32_t>(qsc, 3 * 276 + 20 + 4 * 63), +b.qscans[3].qscnptr[63]);
}

// The sample system's users keep their zip codes: paired by name, as
// hostdump --diff pairs the fields, no zip code changes.
TEST_F(UreformRun, TheSampleKeepsItsZipCodes)
{
	put_file(main + "/CONFIG.DAT", bytes_of(sample_config("DATA\\", "The Rusty Modem BBS")));
	sample_ureform(main);
	std::string old_lst = read_file(at("USER.LST"));
	std::size_t users = old_lst.size() / userrec_len;
	put_file(at("QSCAN.LST"), std::string(users * qscanrec_len, '\0'));
	ASSERT_EQ(run().status, 0);
	std::string new_lst = read_file(at("USER.LST"));
	ASSERT_EQ(new_lst.size(), old_lst.size());
	const field_info *was = find_field(olduserrec2_layout, "zipcode"), *is = find_field(userrec_layout, "zipcode");
	ASSERT_TRUE(was && is);
	for (std::size_t i = 1; i < users; i++) {
		std::string zip = field_str(old_lst.data() + i * userrec_len + was->offset, was->size);
		EXPECT_EQ(zip, "12345") << i;
		EXPECT_EQ(field_str(new_lst.data() + i * userrec_len + is->offset, is->size), zip) << i;
	}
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
		{0, 0, ""},
		{0, 500, ""},
		{1, 0, "0/1\r"},
		{25, 100, "0/25\r10/25\r20/25\r"},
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

TEST_F(UreformRun, ConfigDatLongerShorterAndMissing)
{
	bbs_files b = some_users(2);
	b.cfg_tail = std::string(340, '\x42');
	put(b);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	expect_converted(b);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT").size(), 6000u);

	// 5630 bytes: the counts and the record length read as 0.
	tmptree fresh;
	main = fresh / "bbs";
	data = fresh / "bbs/DATA";
	b = some_users(2, 0, 0);
	put(b);
	put_file(main + "/CONFIG.DAT", b.config_dat().substr(0, 5630));
	r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "(CONFIG.DAT has 5630 bytes, not 5660: the rest is taken as zero)\n");
	configrec c = record_at<configrec>(read_file(main + "/CONFIG.DAT"), 0);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT").size(), configrec_len);
	EXPECT_EQ(+c.max_subs, 64);
	EXPECT_EQ(+c.max_dirs, 64);
	EXPECT_EQ(+c.qscn_len, 276);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.new_config());

	std::remove((main + "/CONFIG.DAT").c_str());
	r = run();
	EXPECT_EQ(r.out, "CONFIG.DAT not found; run in main BBS dir.\nCouldn't open ''\n");
	// The user list's path is empty then: no reason for it, but why.
	EXPECT_EQ(r.err,
	          reason("CONFIG.DAT", ENOENT) + "(CONFIG.DAT was not found, so the data folder is not known)\n");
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
	EXPECT_EQ(r.err, reason("DATA\\USER.QSC", EISDIR));
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(at("USER.LST")), b.user_lst());
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat());
	std::filesystem::remove(at("USER.QSC"));

	std::remove(at("QSCAN.LST").c_str());
	r = run();
	EXPECT_EQ(r.out, "Couldn't open 'DATA\\QSCAN.LST'\n");
	EXPECT_EQ(r.err,
	          reason("DATA\\QSCAN.LST", ENOENT) + "(run qscsplit in the data folder first: it writes QSCAN.LST)\n");
	std::remove(at("USER.LST").c_str());
	r = run();
	EXPECT_EQ(r.out, "Couldn't open 'DATA\\USER.LST'\n");
	EXPECT_EQ(r.err, reason("DATA\\USER.LST", ENOENT));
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
	std::filesystem::permissions(data, std::filesystem::perms(0555));
	run_result r = run(nobody);
	EXPECT_EQ(r.out, "Couldn't create 'DATA\\USER.NEW'\n");
	EXPECT_EQ(r.err, reason("DATA\\USER.NEW", EACCES));
	EXPECT_EQ(r.status, 1);
	std::filesystem::permissions(data, std::filesystem::perms(0777));
	expect_unconverted(b);

	std::filesystem::permissions(main + "/CONFIG.DAT", std::filesystem::perms(0444));
	r = run(nobody);
	EXPECT_EQ(r.out, "0/3\rCouldn't write 'CONFIG.DAT'\n");
	EXPECT_EQ(r.err, reason("CONFIG.DAT", EACCES) + "(CONFIG.DAT is there, but may not be written by this user)\n");
	EXPECT_EQ(r.status, 1);
	expect_unconverted(b);

	std::filesystem::permissions(main + "/CONFIG.DAT", std::filesystem::perms(0666));
	std::filesystem::permissions(main, std::filesystem::perms(0555));
	r = run(nobody);
	EXPECT_EQ(r.out, "0/3\rCouldn't write 'CONFIG.DAT'\n");
	EXPECT_EQ(r.err, reason("CONFIG.DAT", EACCES));
	std::filesystem::permissions(main, std::filesystem::perms(0777));
	expect_unconverted(b);
}

// Files that cannot be created, through the test seam on every system.
TEST_F(UreformRun, FilesThatCannotBeCreated)
{
	const struct {
		const char *fault;
		std::string out;
	} cases[] = {
		{"create:USER.NEW", "Couldn't create 'DATA\\USER.NEW'\n"},
		{"create:CONFIG.DAT.$$$", "0/3\rCouldn't write 'CONFIG.DAT'\n"},
	};
	for (const auto &c : cases) {
		bbs_files b = some_users(3);
		put(b);
		run_result r = run_faulty(c.fault);
		EXPECT_EQ(r.out, c.out) << c.fault;
		EXPECT_EQ(r.status, 1) << c.fault;
		expect_unconverted(b, c.fault);
	}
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
	std::filesystem::resize_file(at("USER.LST"), n * userrec_len);
	std::filesystem::resize_file(at("QSCAN.LST"), n * qscanrec_len);
	run_result r = run();
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.out.ends_with("\r39990/40000\r\nDone.\nUserlist converted.\n"))
		<< r.out.substr(r.out.size() - 60);
	EXPECT_EQ(std::filesystem::file_size(at("USER.LST")), static_cast<std::uintmax_t>(n * userrec_len));
	EXPECT_EQ(std::filesystem::file_size(at("USER.QSC")), static_cast<std::uintmax_t>(n * 276));
}

// ---- failing I/O calls -----------------------------------------------------

// A tree to fail calls in: a CONFIG.DAT with bytes after the record, and a
// USER.OLD of an earlier conversion that the run replaces.
static bbs_files fault_tree()
{
	bbs_files b = some_users(3);
	b.cfg_tail = "tail";
	return b;
}

TEST_F(UreformRun, AFailedCallBeforeTheLastStepLeavesTheFolderUnconverted)
{
	const char *const lst_to_old = "Couldn't rename 'DATA\\USER.LST' to 'DATA\\USER.OLD'\n";
	const struct {
		const char *fault, *message;
		bool old_saved;     // USER.OLD already holds the old list
		const char *path;   // the file the system's reason names
	} cases[] = {
		{"read:CONFIG.DAT", "Couldn't read 'CONFIG.DAT'\n", false, "CONFIG.DAT"},
		{"read:CONFIG.DAT:2", "Couldn't read 'CONFIG.DAT'\n", false, "CONFIG.DAT"},
		{"read:USER.LST:2", "Couldn't read 'DATA\\USER.LST'\n", false, "DATA\\USER.LST"},
		{"read:QSCAN.LST", "Couldn't read 'DATA\\QSCAN.LST'\n", false, "DATA\\QSCAN.LST"},
		{"write:USER.NEW:2", "Couldn't write 'DATA\\USER.NEW'\n", false, "DATA\\USER.NEW"},
		{"flush:USER.NEW", "Couldn't write 'DATA\\USER.NEW'\n", false, "DATA\\USER.NEW"},
		{"close:USER.NEW", "Couldn't write 'DATA\\USER.NEW'\n", false, "DATA\\USER.NEW"},
		{"write:USER.QSC.$$$", "Couldn't write 'DATA\\USER.QSC'\n", false, "DATA\\USER.QSC"},
		{"sync:USER.QSC.$$$", "Couldn't write 'DATA\\USER.QSC'\n", false, "DATA\\USER.QSC"},
		{"write:CONFIG.DAT.$$$:2", "Couldn't write 'CONFIG.DAT'\n", false, "CONFIG.DAT"},
		{"sync:CONFIG.DAT.$$$:2", "Couldn't write 'CONFIG.DAT'\n", false, "CONFIG.DAT"},
		{"remove:USER.OLD.$$$", "Couldn't remove 'DATA\\USER.OLD.$$$'\n", false, "DATA\\USER.OLD.$$$"},
		{"rename:USER.OLD", lst_to_old, false, "DATA\\USER.LST"},
		{"remove:USER.OLD.$$$:2", "Couldn't remove 'DATA\\USER.OLD.$$$'\n", true, "DATA\\USER.OLD.$$$"},
		{"rename:USER.QSC", "Couldn't rename 'DATA\\USER.QSC.$$$' to 'DATA\\USER.QSC'\n", true,
	         "DATA\\USER.QSC.$$$"},
	};
	for (const auto &c : cases) {
		std::filesystem::remove_all(main);
		bbs_files b = fault_tree();
		put(b);
		put_file(at("USER.OLD"), "an older list");
		run_result r = run_faulty(c.fault);
		EXPECT_EQ(r.status, 1) << c.fault;
		EXPECT_EQ(r.out.substr(r.out.rfind('\r') + 1), c.message) << c.fault;
		EXPECT_EQ(r.err, reason(c.path, EIO)) << c.fault;
		expect_unconverted(b, c.fault);
		EXPECT_EQ(read_file(at("USER.OLD")), c.old_saved ? b.user_lst() : "an older list") << c.fault;
		for (const char *gone : {"DATA/USER.QSC.$$$", "DATA/USER.OLD.$$$", "CONFIG.DAT.$$$"})
			EXPECT_FALSE(file_exists(main + "/" + gone)) << c.fault << " " << gone;
		EXPECT_EQ(run().status, 0) << c.fault;
		expect_converted(b, c.fault);
	}

	// The clean-up after a failure can fail too: what it could not remove
	// is named and left, and the next run replaces it.
	std::filesystem::remove_all(main);
	bbs_files b = fault_tree();
	put(b);
	put_file(at("USER.OLD/KEEP"), "a folder in the way");
	run_result r = run_faulty("remove:USER.NEW");
	EXPECT_EQ(r.out.substr(r.out.rfind('\r') + 1), std::string(lst_to_old) + "Couldn't remove 'DATA\\USER.NEW'\n");
	EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), reason("DATA\\USER.NEW", EIO));
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(at("USER.LST")), b.user_lst());
	EXPECT_EQ(read_file(at("USER.NEW")), b.new_lst());
	EXPECT_FALSE(file_exists(at("USER.QSC")));
	EXPECT_FALSE(file_exists(at("USER.QSC.$$$")));
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat());
	std::filesystem::remove_all(at("USER.OLD"));
	EXPECT_EQ(run().status, 0);
	expect_converted(b);
}

// The data folder that CONFIG.DAT names is shown in the messages as a
// terminal may show CP437 text: its characters on a UTF-8 terminal, "?"
// for 0x80 to 0x9F on another, never a control byte; a pipe gets the bytes.
TEST_F(UreformRun, DataFolderOnATerminal)
{
	SKIP_WITHOUT(terminal);
	bbs_files b = some_users(1);
	const std::string stored = "D\x8eTA\x1b[2J\\";
	field_put(b.cfg.datadir, stored.c_str());
	put_file(main + "/CONFIG.DAT", b.config_dat());
	run_result r = run();
	EXPECT_EQ(r.out, "Couldn't open '" + stored + "USER.LST'\n");
	EXPECT_EQ(r.status, 1);
	struct {
		const char *locale;
		std::string shown;
	} cases[] = {{"C", "D?TA?[2J\\"}, {"C.UTF-8", "DÄTA?[2J\\"}};
	for (const auto &c : cases) {
		// "C" is everywhere, and tried first.
		if (!locale_exists(c.locale))
			GTEST_SKIP() << "no locale " << c.locale << " here to give a terminal UTF-8";
		r = run_on_terminal(UREFORM_EXE, {}, main, c.locale);
		EXPECT_EQ(r.status, 1) << c.locale;
		EXPECT_NE(r.out.find("Couldn't open '" + c.shown + "USER.LST'\r\n"), std::string::npos)
			<< c.locale << r.out;
		EXPECT_NE(r.out.find("ureform: " + c.shown + "USER.LST: " + std::strerror(ENOENT)), std::string::npos)
			<< c.locale << r.out;
		EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.locale << r.out;
	}
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat());
}

// A run that runs out of memory at any step leaves the folder as a failed
// call at that step leaves it (unconverted, or with renames the next run
// finishes), and says so on standard error.
TEST_F(UreformRun, RunningOutOfMemoryLeavesWhatAFailureLeaves)
{
	const char *const steps[] = {"read:USER.LST:2",        "write:USER.NEW:2", "write:USER.QSC.$$$",
	                             "write:CONFIG.DAT.$$$:2", "rename:USER.OLD",  "rename:USER.QSC",
	                             "rename:USER.LST"};
	for (const char *step : steps) {
		std::filesystem::remove_all(main);
		put(fault_tree());
		EXPECT_EQ(run_faulty(step).status, 1) << step;
		const tree_state failed = tree_of(main);
		std::filesystem::remove_all(main);
		put(fault_tree());
		run_opts o;
		o.env = {std::string("HOSTTOOLS_FAULT=") + step, "HOSTTOOLS_FAULT_NOMEM=1"};
		run_result r = run_prog(UREFORM_FAULTY_EXE, {}, main, o);
		EXPECT_EQ(r.status, 1) << step;
		EXPECT_EQ(r.err, "ureform: out of memory\n") << step;
		bool converted = std::string(step) == "rename:USER.LST";
		EXPECT_EQ(r.out.ends_with("Run ureform again to finish the conversion.\n"), converted) << step;
		EXPECT_TRUE(tree_of(main) == failed) << step;
	}
}

// A rename that fails once USER.QSC has its name leaves the new files
// beside the old ones; the next runs finish the renames.
TEST_F(UreformRun, AFailedLastRenameIsFinishedByTheNextRun)
{
	const std::string again = "Run ureform again to finish the conversion.\n";
	const std::string list_rename = "Couldn't rename 'DATA\\USER.NEW' to 'DATA\\USER.LST'\n" + again;
	const std::string config_rename = "Couldn't rename 'CONFIG.DAT.$$$' to 'CONFIG.DAT'\n" + again;
	const std::string finishing = "Finishing the conversion that was interrupted.\n";
	const struct {
		const char *fault, *then_fault;   // the failing run's, the finishing run's ("" none)
		std::string message, then_message;
		bool list_moved;   // USER.LST holds the new list after the failing run
	} cases[] = {
		{"rename:USER.LST", "", list_rename, finishing, false},
		{"rename:CONFIG.DAT", "", config_rename, finishing, true},
		{"rename:USER.LST", "rename:USER.LST", list_rename, finishing + list_rename, false},
		{"rename:USER.LST", "rename:CONFIG.DAT", list_rename, finishing + config_rename, false},
	};
	for (const auto &c : cases) {
		std::string why = std::string(c.fault) + " then " + c.then_fault;
		std::filesystem::remove_all(main);
		bbs_files b = fault_tree();
		put(b);
		run_result r = run_faulty(c.fault);
		EXPECT_EQ(r.status, 1) << why;
		EXPECT_EQ(r.out.substr(r.out.rfind('\r') + 1), c.message) << why;
		EXPECT_EQ(r.err, reason(c.list_moved ? "CONFIG.DAT.$$$" : "DATA\\USER.NEW", EIO)) << why;
		EXPECT_EQ(read_file(at("USER.QSC")), b.user_qsc()) << why;
		EXPECT_EQ(read_file(at("USER.OLD")), b.user_lst()) << why;
		EXPECT_EQ(read_file(at(c.list_moved ? "USER.LST" : "USER.NEW")), b.new_lst()) << why;
		if (!c.list_moved) {
			EXPECT_EQ(read_file(at("USER.LST")), b.user_lst()) << why;
		}
		EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat()) << why;
		EXPECT_EQ(read_file(main + "/CONFIG.DAT.$$$"), b.new_config()) << why;
		if (*c.then_fault) {
			r = run_faulty(c.then_fault);
			EXPECT_EQ(r.out, c.then_message) << why;
			EXPECT_EQ(r.status, 1) << why;
		}
		r = run();
		EXPECT_EQ(r.out, finishing + "Your userrec is already in the new1 format.\n") << why;
		EXPECT_EQ(r.status, 0) << why;
		expect_converted(b, why);
	}
}

// The Nth I/O call of a run fails, for every N up to the run's last call:
// each failing run says which file failed and ends with status 1, and
// leaves every file as before the run or as after it; past the point of no
// return a run without the fault finishes the conversion. Either way a
// next run ends in the files of an uninterrupted one.
TEST_F(UreformRun, EveryFailingCallOfARun)
{
	bbs_files b = fault_tree();
	auto fresh = [&] {
		std::filesystem::remove_all(main);
		put(b);
		put_file(at("USER.OLD"), "an older list");
	};
	fresh();
	const tree_state before = tree_of(main);
	ASSERT_EQ(run().status, 0);
	const tree_state after = tree_of(main);
	auto version = [](const tree_state &s, const std::string &name) -> std::optional<std::string> {
		auto it = s.find(name);
		return it == s.end() ? std::nullopt : std::optional<std::string>(it->second);
	};
	std::set<std::string> ops;   // the kinds of call that failed
	for (int n = 1; n < 1000; n++) {
		fresh();
		std::filesystem::remove(fault_log);
		run_result r = run_faulty(std::to_string(n));
		if (!file_exists(fault_log)) {
			EXPECT_EQ(r.status, 0) << n;
			EXPECT_EQ(tree_of(main), after) << n;
			break;
		}
		std::string line = read_file(fault_log);
		std::string why = "call " + std::to_string(n) + ": " + line;
		ops.insert(line.substr(0, line.find(' ')));
		if (line.starts_with("console ")) {
			// The console is no part of the job: the run goes on, and says so at its end.
			EXPECT_EQ(r.status, 0) << why;
			EXPECT_EQ(tree_of(main), after) << why;
			EXPECT_TRUE(r.err.ends_with("); the run went on\n")) << why << r.err;
			continue;
		}
		// The file's last name, without the temporary suffix.
		std::string name = line.substr(line.find_last_of("/\\ ") + 1);
		name = name.substr(0, std::min(name.find(".$$$"), name.find_first_of("\r\n")));
		EXPECT_EQ(r.status, 1) << why;
		EXPECT_NE(r.out.substr(r.out.rfind('\r') + 1).find(name), std::string::npos) << why << r.out;
		tree_state now = tree_of(main);
		if (now.count("DATA/USER.QSC") == 0) {
			std::set<std::string> names;
			for (const tree_state *s : {&before, &after, const_cast<const tree_state *>(&now)})
				for (const auto &[f, bytes] : *s)
					names.insert(f);
			for (const std::string &f : names) {
				// USER.NEW, made before USER.QSC.$$$, stays when that cannot
				// be created (the next run empties it).
				if (f == "DATA/USER.NEW" && line.starts_with("create DATA/USER.QSC.$$$"))
					continue;
				auto v = version(now, f);
				EXPECT_TRUE(v == version(before, f) || v == version(after, f)) << why << f;
			}
		}
		EXPECT_EQ(run().status, 0) << why;
		EXPECT_EQ(tree_of(main), after) << why;
	}
	std::set<std::string> want = {"open", "create", "read", "write", "flush", "sync", "close", "rename", "remove"};
	// The console has a writer of its own only where a signal can break
	// into a write.
	if (!missing_feature(test_feature::interrupt))
		want.insert("console");
	EXPECT_EQ(ops, want);
}

// ---- the console -------------------------------------------------------------

// A console that fails or goes away does not stop the conversion, nor
// change its status; the run says once on standard error that it could
// not write it.
TEST_F(UreformRun, ConvertsWhateverBecomesOfStandardOutput)
{
	SKIP_WITHOUT(interrupt);
	// The console line names the system's reason where the C library
	// kept it (for a write that failed before the last, it keeps none).
	const std::string console = "ureform: standard output could not be written (";
	for (const char *where : {"full", "gone"}) {
		std::filesystem::remove_all(main);
		bbs_files b = some_users(30);
		put(b);
		run_result r = run_with_stdout(UREFORM_EXE, main, where, t / "fifo");
		EXPECT_EQ(r.status, 0) << where;
		EXPECT_TRUE(r.err.starts_with(console) && r.err.ends_with("); the run went on\n") &&
		            r.err.find('\n') + 1 == r.err.size())
			<< where << ": " << r.err;
		expect_converted(b, where);
		// A run that fails keeps its own status and messages.
		std::filesystem::remove_all(main);
		put(b);
		std::filesystem::remove(at("QSCAN.LST"));
		r = run_with_stdout(UREFORM_EXE, main, where, t / "fifo");
		EXPECT_EQ(r.status, 1) << where;
		EXPECT_EQ(r.err.substr(0, r.err.rfind('(') + 1),
		          reason("DATA\\QSCAN.LST", ENOENT) +
		                  "(run qscsplit in the data folder first: it writes QSCAN.LST)\n" + console)
			<< where;
		EXPECT_TRUE(r.err.ends_with("); the run went on\n")) << where;
	}
}

// Ctrl-C or a kill while the records are converted stops the run before
// the commit, with every file as before; one that comes during the commit
// waits for its end. Either way the next run ends converted.
TEST_F(UreformRun, AnInterruptLeavesTheFolderAsItWas)
{
	SKIP_WITHOUT(interrupt);
	const long long n = 40000;
	for (int sig : {SIGINT, SIGTERM}) {
		std::filesystem::remove_all(main);
		bbs_files b = some_users(2);
		put(b);
		std::filesystem::resize_file(at("USER.LST"), n * userrec_len);
		std::filesystem::resize_file(at("QSCAN.LST"), n * qscanrec_len);
		const tree_state before = tree_of(main);
		bool sent;
		run_result r = run_interrupted(UREFORM_EXE, main, sig, "0/40000\r", sent);
		EXPECT_TRUE(sent) << r.out;
		if (r.status == 1) {
			EXPECT_TRUE(r.out.ends_with("\rInterrupted: nothing was written.\n")) << sig;
			EXPECT_TRUE(tree_of(main) == before) << sig;
		} else {
			EXPECT_EQ(r.status, 0) << sig << ": " << r.out.substr(r.out.rfind('\r') + 1);
		}
		r = run();
		EXPECT_EQ(r.status, 0) << sig;
		EXPECT_TRUE(file_exists(at("USER.QSC"))) << sig;
		EXPECT_EQ(std::filesystem::file_size(at("USER.QSC")), static_cast<std::uintmax_t>(n * 276)) << sig;
	}
}

// ---- the command line --------------------------------------------------------

TEST_F(UreformRun, CommandLinesThatDoNotConvert)
{
	const std::string usage = "Usage: ureform [--drive X:=FOLDER]...\n";
	const std::string version = std::string("ureform ") + hosttools_version() + "\n";
	const struct {
		std::vector<std::string> args;
		int status;
		std::string first_line;
	} cases[] = {
		{{"--help"}, 0, usage},
		{{"-h"}, 0, usage},
		{{"-?"}, 0, usage},
		{{"/?"}, 0, usage},
		{{"--drive", "C:=/x", "--help"}, 0, usage},
		{{"--version"}, 0, version},
		{{"--bogus"}, 1, "ureform: unknown option '--bogus'\n"},
		{{"-x"}, 1, "ureform: unknown option '-x'\n"},
		{{"extra"}, 1, "ureform: unexpected argument 'extra'\n"},
		{{"--drive", "C:=/x", "extra"}, 1, "ureform: unexpected argument 'extra'\n"},
		{{"--", "--help"}, 1, "ureform: unexpected argument '--help'\n"},
		{{"--drive", "C=/x"}, 1, "ureform: bad value for --drive: 'C=/x'\n"},
		{{"--drive", "1:=/x"}, 1, "ureform: bad value for --drive: '1:=/x'\n"},
		{{"--drive=C:="}, 1, "ureform: bad value for --drive: 'C:='\n"},
		{{"--drive"}, 1, "ureform: bad value for --drive: ''\n"},
	};
	bbs_files b = some_users(3);
	put(b);
	const tree_state before = tree_of(main);
	for (const auto &c : cases) {
		std::string why = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
		run_result r = run({}, c.args);
		EXPECT_EQ(r.status, c.status) << why;
		// A refusal goes to standard error: standard output stays the host's.
		const std::string &shown = c.status == 0 ? r.out : r.err;
		EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), c.first_line) << why;
		if (c.status != 0) {
			EXPECT_TRUE(r.err.ends_with("\nTry 'ureform --help'.\n")) << why;
			EXPECT_EQ(r.out, "") << why;
		}
		EXPECT_TRUE(tree_of(main) == before) << why;
	}
}

// A data folder stored with a drive letter: --drive says where the drive
// lies, and the files are read and written there; without it, the folder
// is looked for below the main folder.
TEST_F(UreformRun, DriveLetters)
{
	bbs_files b = some_users(3);
	field_put(b.cfg.datadir, "C:\\BBS\\DATA\\");
	data = t / "dos-c/BBS/DATA";
	put(b);
	EXPECT_EQ(run({}, {"--drive", "c:=" + t / "dos-c"}).out, "0/3\r\nDone.\nUserlist converted.\n");
	expect_converted(b);
	EXPECT_FALSE(file_exists(main + "/DATA"));

	// With no --drive the folder found below the main folder is taken.
	SKIP_WITHOUT(posix_files);
	std::filesystem::remove_all(main);
	data = main + "/DATA";
	put(b);
	EXPECT_EQ(run().out, "0/3\r\nDone.\nUserlist converted.\n");
	expect_converted(b);

	// None there: the message names the path as stored, and the letter.
	std::filesystem::remove_all(main);
	put_file(main + "/CONFIG.DAT", b.config_dat());
	run_result r = run();
	EXPECT_EQ(r.out, "Couldn't open 'C:\\BBS\\DATA\\USER.LST'\n");
	EXPECT_NE(r.err.find("(a drive letter: give its folder with --drive C:=FOLDER)\n"), std::string::npos);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(read_file(main + "/CONFIG.DAT"), b.config_dat());
}

// ---- a list converted before ---------------------------------------------------

// USER.QSC gone, but USER.OLD there and CONFIG.DAT's record length the one
// this run would write: a second conversion would overwrite the only copy
// of the original list, so the run stops, writing nothing.
TEST_F(UreformRun, AConvertedListIsNotConvertedTwice)
{
	const std::string guard = "USER.QSC is missing, but CONFIG.DAT and USER.OLD show a converted list.\n"
				  "Put USER.OLD back as USER.LST to convert again, or restore USER.QSC.\n";
	const std::string converts = "0/3\r\nDone.\nUserlist converted.\n";
	const std::string unknown = "Your current userrec format is unknown.\ntry running convert.exe first,\n";
	const struct {
		const char *what;
		bool user_old, user_qsc;
		uint16_t qscn_len;   // as CONFIG.DAT holds it
		int16_t waitingoffset;
		std::string out;
		int status;
	} cases[] = {
		{"backup and length", true, false, 276, 508, guard, 1},
		{"before the layout test", true, false, 276, 509, guard, 1},
		{"no USER.OLD", false, false, 276, 508, converts, 0},
		{"qscn_len 0", true, false, 0, 508, converts, 0},
		{"qscn_len of 254 bases", true, false, 1060, 508, converts, 0},
		{"another geometry, unknown layout", true, false, 1060, 509, unknown, 1},
		{"USER.QSC there", true, true, 276, 508, "Your userrec is already in the new1 format.\n", 0},
	};
	for (const auto &c : cases) {
		std::filesystem::remove_all(main);
		bbs_files b = some_users(3);
		b.cfg.qscn_len = c.qscn_len;
		b.cfg.waitingoffset = c.waitingoffset;
		put(b);
		if (c.user_old)
			put_file(at("USER.OLD"), "the original list");
		if (c.user_qsc)
			put_file(at("USER.QSC"), "");
		const tree_state before = tree_of(main);
		run_result r = run();
		EXPECT_EQ(r.out, c.out) << c.what;
		EXPECT_EQ(r.status, c.status) << c.what;
		if (c.status != 0 || c.out != converts) {
			EXPECT_TRUE(tree_of(main) == before) << c.what;
		}
	}

	// The case it is there for: a converted list whose USER.QSC was deleted.
	std::filesystem::remove_all(main);
	bbs_files b = some_users(3);
	put(b);
	ASSERT_EQ(run().status, 0);
	std::filesystem::remove(at("USER.QSC"));
	const tree_state before = tree_of(main);
	run_result r = run();
	EXPECT_EQ(r.out, guard);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(tree_of(main) == before);

	// Either way the advice gives leads to a converted list of the
	// original users, not to a second conversion.
	std::filesystem::rename(at("USER.OLD"), at("USER.LST"));
	EXPECT_EQ(run().out, "0/3\r\nDone.\nUserlist converted.\n");
	expect_converted(b, "USER.OLD put back");
	const tree_state converted = tree_of(main);
	std::filesystem::remove(at("USER.QSC"));
	put_file(at("USER.QSC"), b.user_qsc());
	EXPECT_EQ(run().out, "Your userrec is already in the new1 format.\n");
	EXPECT_TRUE(tree_of(main) == converted);
}

// ---- files that are links ----------------------------------------------------

// USER.LST and CONFIG.DAT as symbolic links into other folders: the links
// stay, their targets get the new content, and the old list is kept as
// USER.OLD beside its target.
TEST_F(UreformRun, LinkedListAndConfigurationKeepTheirLinks)
{
	SKIP_WITHOUT(posix_files);
	bbs_files b = some_users(3);
	b.cfg_tail = "tail";
	put(b);
	std::string lists = t / "lists", etc = t / "etc";
	put_file(lists + "/users.dat", b.user_lst());
	put_file(etc + "/config.dat", b.config_dat());
	std::filesystem::remove(at("USER.LST"));
	std::filesystem::remove(main + "/CONFIG.DAT");
	std::filesystem::create_symlink("../../lists/users.dat", at("USER.LST"));
	std::filesystem::create_symlink(etc + "/config.dat", main + "/CONFIG.DAT");

	EXPECT_EQ(run().out, "0/3\r\nDone.\nUserlist converted.\n");
	EXPECT_TRUE(std::filesystem::is_symlink(at("USER.LST")));
	EXPECT_TRUE(std::filesystem::is_symlink(main + "/CONFIG.DAT"));
	EXPECT_EQ(read_file(lists + "/users.dat"), b.new_lst());
	EXPECT_EQ(read_file(lists + "/USER.OLD"), b.user_lst());
	EXPECT_EQ(read_file(etc + "/config.dat"), b.new_config());
	EXPECT_EQ(read_file(at("USER.QSC")), b.user_qsc());
	EXPECT_EQ(tree_of(lists).size(), 2u);
	EXPECT_EQ(tree_of(etc).size(), 1u);
	EXPECT_FALSE(file_exists(at("USER.OLD")));
	EXPECT_FALSE(file_exists(at("USER.NEW")));

	// The guard finds USER.OLD where the conversion put it.
	std::filesystem::remove(at("USER.QSC"));
	EXPECT_TRUE(run().out.starts_with("USER.QSC is missing"));
}
