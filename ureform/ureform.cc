#include "ureform.h"

#include "cmdline.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostpath.h"
#include "record_fields.h"
#include "textfield.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Defaults for a configuration that does not say.
enum { default_max_subs = 64, default_max_dirs = 64 };
// The most words of each kind that a QSCAN.LST record holds.
enum { old_qscn_words = 8, old_qscnptr_words = 254 };
// A sysopsub of 255 meant "none"; USER.QSC says so with 999.
enum : uint32_t { no_sysopsub = 255, qsc_no_sysopsub = 999 };
enum : unsigned long { qfl_max = 0xFFFF };   // qscn_len is 16 bits
// Records written between hints to start writing the new files to the
// disk (about half a megabyte of each), so that the flushes at the end
// have little left to wait for.
enum { writeback_every = 512 };

ureform_state ur;

// A path as the program shows it (built from the stored text) on disk.
static std::string disk(const std::string &shown)
{
	return host_path("", shown);
}

// The spelling on disk of a file that goes beside the user list (USER.NEW,
// USER.OLD): in the folder of the file that USER.LST is, a link followed,
// so that the renames stay in one folder and a linked list keeps its link.
static std::string beside_list(const std::string &shown)
{
	std::string own = disk(shown), list = host_find(disk(ur.oun));
	if (list.empty())
		return host_new(own);
	list = host_target(list);
	std::size_t at = list.find_last_of("/\\"), own_at = own.find_last_of("/\\");
	return host_new((at == std::string::npos ? "" : list.substr(0, at + 1)) +
	                (own_at == std::string::npos ? own : own.substr(own_at + 1)));
}

int c_setup()
{
	ur = ureform_state{};
	configrec &syscfg = ur.syscfg;
	if (file_ptr f{host_open("CONFIG.DAT", "rb")}) {
		if (read_some(f.get(), &syscfg, sizeof syscfg) < 0)
			return fail(ureform_trouble, "Couldn't read '%s'\n", "CONFIG.DAT");
		std::string d = field_str(syscfg.datadir);
		ur.oun = d + "USER.LST";
		ur.nun = d + "USER.NEW";
		ur.qfn = d + "USER.QSC";
		ur.sun = d + "USER.OLD";
		ur.qsn = d + "QSCAN.LST";
	} else {
		std::printf("CONFIG.DAT not found; run in main BBS dir.\n");
	}
	ur.stored_qscn_len = syscfg.qscn_len;
	if (syscfg.max_subs == 0)
		syscfg.max_subs = default_max_subs;
	if (syscfg.max_dirs == 0)
		syscfg.max_dirs = default_max_dirs;
	if (syscfg.userreclen == 0)
		syscfg.userreclen = userrec_len;
	ur.wd = (syscfg.max_dirs + 31u) / 32;
	ur.ws = (syscfg.max_subs + 31u) / 32;
	ur.qfl_need = 4ul * (syscfg.max_subs + ur.ws + ur.wd + 1);
	ur.qfl = static_cast<uint16_t>(ur.qfl_need);
	syscfg.qscn_len = ur.qfl;
	ur.qsc.assign(ur.qfl_need / 4, 0);
	ur.qsc_n = ur.qsc.data() + 1;
	ur.qsc_q = ur.qsc_n + ur.wd;
	ur.qsc_p = ur.qsc_q + ur.ws;
	return ureform_ok;
}

int exist(const std::string &s)
{
	return host_is_file(host_find(disk(s))) ? 1 : 0;
}

int c_check()
{
	return host_find(disk(ur.qfn)).empty() ? 0 : 1;
}

int c_check_converted_before()
{
	return ur.stored_qscn_len == ur.qfl_need && host_is_file(beside_list(ur.sun)) ? 1 : 0;
}

int c_check_old_struct()
{
	const configrec &syscfg = ur.syscfg;
	int16_t len = syscfg.userreclen;
	if (len != 0 && len != userrec_len && len != short_userrec_len)
		return 1;
	for (const user_offset_field &u : user_offset_fields) {
		int16_t got = user_offset(syscfg, u);
		if (got != 0 && got != u.field_at)
			return 1;
	}
	return 0;
}

userrec convert_user(const olduserrec2 &old)
{
	userrec n;
	std::memset(&n, 0, sizeof n);
	field_copy(n.name, old.name);
	field_copy(n.realname, old.realname);
	field_copy(n.street, old.street);
	field_copy(n.phone, old.phone);
	field_copy(n.dataphone, old.dataphone);
	field_copy(n.pw, old.pw);
	field_copy(n.laston, old.laston);
	field_copy(n.firston, old.firston);
	field_copy(n.note, old.note);
	field_copy(n.snote, old.snote);
	for (int k = 0; k < 3; k++)
		field_copy(n.macros[k], old.macros[k]);
	n.sex = old.sex;
	n.age = old.age;
	n.inact = old.inact;
	n.comp_type = old.comp_type;
	n.defprot = old.defprot;
	n.defed = old.defed;
	n.screenchars = old.screenchars;
	n.screenlines = old.screenlines;
	n.sl = old.sl;
	n.dsl = old.dsl;
	n.exempt = old.exempt;
	std::memcpy(n.votes, old.votes, sizeof n.votes);
	n.illegal = old.illegal;
	n.waiting = old.waiting;
	n.ontoday = old.ontoday;
	n.homeuser = old.homeuser;
	n.homesys = old.homesys;
	n.forwardusr = old.forwardusr;
	n.forwardsys = old.forwardsys;
	n.msgpost = old.msgpost;
	n.emailsent = old.emailsent;
	n.feedbacksent = old.feedbacksent;
	n.posttoday = old.posttoday;
	n.etoday = old.etoday;
	n.ar = old.ar;
	n.dar = old.dar;
	n.restrict = old.restrict;
	n.ass_pts = old.ass_pts;
	n.uploaded = old.uploaded;
	n.downloaded = old.downloaded;
	n.lastrate = old.lastrate;
	n.logons = old.logons;
	n.msgread = old.msgread;
	n.uk = old.uk;
	n.dk = old.dk;
	n.conf = old.conf;
	n.deletedposts = old.deletedposts;
	n.chainsrun = old.chainsrun;
	n.gfilesread = old.gfilesread;
	n.gold = old.gold;
	field_copy(n.callsign, old.callsign);
	field_copy(n.country, old.country);
	// The old colours move here from their 8-byte place; the two new
	// entries get the host's defaults.
	for (int k = 0; k < 8; k++) {
		n.colors[k] = static_cast<int8_t>(old.colors[k]);
		n.bwcolors[k] = old.bwcolors[k];
	}
	n.colors[8] = 1;
	n.colors[9] = 3;
	n.bwcolors[8] = 7;
	n.bwcolors[9] = 7;
	n.sc = old.sc;
	n.dload_ratio = old.dload_ratio;
	n.post_ratio = old.post_ratio;
	n.daten = old.daten;
	n.sysstatus = old.sysstatus;
	n.timeontoday = old.timeontoday;
	n.extratime = old.extratime;
	n.timeon = old.timeon;
	n.pos_account = old.pos_account;
	n.neg_account = old.neg_account;
	n.banktime = old.banktime;
	n.month = old.month;
	n.day = old.day;
	n.year = old.year;
	n.emailnet = old.emailnet;
	n.postnet = old.postnet;
	n.fsenttoday1 = old.fsenttoday1;
	n.num_extended = old.num_extended;
	n.optional_val = old.optional_val;
	n.aux_number = old.aux_number;
	field_copy(n.city, old.city);
	field_copy(n.state, old.state);
	n.options = old.options;
	n.net_num = old.net_num;
	return n;
}

void fill_qsc(const olduserrec2 &old, const oldqscanrec *qscn)
{
	std::fill(ur.qsc.begin(), ur.qsc.end(), 0);
	ur.qsc[0] = old.sysopsub == no_sysopsub ? uint32_t{qsc_no_sysopsub} : uint32_t{old.sysopsub};
	ur.qsc_n[0] = old.nscn1;
	if (ur.wd >= 2)
		ur.qsc_n[1] = old.nscn2;
	if (!qscn)
		return;
	for (unsigned k = 0; k < std::min<unsigned>(ur.ws, old_qscn_words); k++)
		ur.qsc_q[k] = qscn->qscn[k];
	for (unsigned k = 0; k < std::min<unsigned>(ur.syscfg.max_subs, old_qscnptr_words); k++)
		ur.qsc_p[k] = qscn->qscnptr[k];
}

// An old file that will not open; a drive letter that no --drive maps may
// be why.
static int unopened(const std::string &shown)
{
	std::printf("Couldn't open '%s'\n", shown.c_str());
	host_drive_hint(shown);
	return ureform_trouble;
}

// Opens the two old files and creates the two new ones. A failure closes
// what it opened; USER.NEW, once created, stays (the next run empties it).
static int c_open()
{
	ur.buffers.reset(new ureform_buffers);
	ureform_buffers &b = *ur.buffers;
	file_ptr ouf{host_open(disk(ur.oun), "rb")};
	if (!ouf)
		return unopened(ur.oun);
	std::setvbuf(ouf.get(), b.ou, _IOFBF, sizeof b.ou);
	file_ptr qsf{host_open(disk(ur.qsn), "rb")};
	if (!qsf)
		return unopened(ur.qsn);
	std::setvbuf(qsf.get(), b.qs, _IOFBF, sizeof b.qs);
	std::string oud = host_target(host_find(disk(ur.oun))), nud = beside_list(ur.nun);
	file_ptr nuf{file_open(nud, "w+b")};
	if (!nuf)
		return fail(ureform_trouble, "Couldn't create '%s'\n", ur.nun.c_str());
	std::setvbuf(nuf.get(), b.nu, _IOFBF, sizeof b.nu);
	file_keep_attrs(nuf.get(), oud);   // the new list keeps the old one's bits
	// USER.QSC is built under a temporary name: its presence marks a
	// converted folder, so it takes its name only once everything is ready.
	std::string qfd = host_new(disk(ur.qfn)), qft;
	file_ptr qf{host_exists(qfd) && !host_is_file(qfd) ? nullptr : safe_create(qfd, qft)};
	if (!qf)
		return fail(ureform_trouble, "Couldn't create '%s'\n", ur.qfn.c_str());
	std::setvbuf(qf.get(), b.q, _IOFBF, sizeof b.q);
	ur.ouf = std::move(ouf), ur.qsf = std::move(qsf), ur.nuf = std::move(nuf), ur.qf = std::move(qf);
	ur.oud = oud, ur.nud = nud, ur.qfd = qfd, ur.qft = qft;
	return ureform_ok;
}

// Converts every record of USER.LST into USER.NEW and USER.QSC.$$$.
static int c_convert()
{
	std::FILE *ouf = ur.ouf.get(), *qsf = ur.qsf.get(), *nuf = ur.nuf.get(), *qf = ur.qf.get();
	const char *oun = ur.oun.c_str(), *qsn = ur.qsn.c_str(), *nun = ur.nun.c_str(), *qfn = ur.qfn.c_str();
	long long oulen = file_length(ouf), qslen = file_length(qsf);
	std::size_t reclen = static_cast<std::size_t>(ur.syscfg.userreclen);
	// Record 0 of both old files is the host's unused first record.
	if (oulen < 0 || !seek_to(ouf, static_cast<long long>(reclen)))
		return fail(ureform_trouble, "Couldn't read '%s'\n", oun);
	if (qslen < 0 || !seek_to(qsf, qscanrec_len))
		return fail(ureform_trouble, "Couldn't read '%s'\n", qsn);
	long long nu = oulen / static_cast<long long>(reclen), nqs = qslen / qscanrec_len;
	file_reserve(nuf, nu * userrec_len);
	file_reserve(qf, nu * ur.qfl);
	olduserrec2 old;
	oldqscanrec qscn;
	// A shorter layout fills only the front of old; the fields behind it
	// read as zero in every record.
	std::memset(&old, 0, sizeof old);
	for (long long i = 0; i < nu; i++) {
		if (i % 10 == 0) {
			std::printf("%lld/%lld\r", i, nu);
			console_progress();
		}
		if (i == 0) {
			static const userrec blank{};
			std::fill(ur.qsc.begin(), ur.qsc.end(), 0);
			if (!write_record(nuf, &blank, userrec_len))
				return fail(ureform_trouble, "Couldn't write '%s'\n", nun);
		} else {
			if (!read_record(ouf, &old, reclen))
				return fail(ureform_trouble, "Couldn't read '%s'\n", oun);
			bool has_qscn = i < nqs;
			if (has_qscn && !read_record(qsf, &qscn, qscanrec_len))
				return fail(ureform_trouble, "Couldn't read '%s'\n", qsn);
			ur.missing += has_qscn ? 0 : 1;
			const userrec new1 = convert_user(old);
			fill_qsc(old, has_qscn ? &qscn : nullptr);
			if (!write_record(nuf, &new1, userrec_len))
				return fail(ureform_trouble, "Couldn't write '%s'\n", nun);
		}
		if (!write_record(qf, ur.qsc.data(), ur.qfl))
			return fail(ureform_trouble, "Couldn't write '%s'\n", qfn);
		if (i % writeback_every == writeback_every - 1) {
			if (!file_writeback(nuf))
				return fail(ureform_trouble, "Couldn't write '%s'\n", nun);
			if (!file_writeback(qf))
				return fail(ureform_trouble, "Couldn't write '%s'\n", qfn);
		}
	}
	return ureform_ok;
}

// Puts USER.NEW and USER.QSC.$$$ on the disk and closes all four files.
static int c_finish_files()
{
	ur.ouf.reset();
	ur.qsf.reset();
	// The rest of both files goes to the disk at once; each file_sync
	// then waits for its own part only.
	if (!file_writeback(ur.nuf.get()))
		return fail(ureform_trouble, "Couldn't write '%s'\n", ur.nun.c_str());
	if (!file_writeback(ur.qf.get()))
		return fail(ureform_trouble, "Couldn't write '%s'\n", ur.qfn.c_str());
	bool ok = file_sync(ur.nuf.get());
	if (!close_written(ur.nuf.release()) || !ok)
		return fail(ureform_trouble, "Couldn't write '%s'\n", ur.nun.c_str());
	ok = file_sync(ur.qf.get());
	if (!close_written(ur.qf.release()) || !ok)
		return fail(ureform_trouble, "Couldn't write '%s'\n", ur.qfn.c_str());
	return ureform_ok;
}

// The whole new CONFIG.DAT, written beside the old one as CONFIG.DAT.$$$:
// the record with the new user-record settings, then whatever the old file
// held after it.
static int write_config()
{
	configrec &syscfg = ur.syscfg;
	ur.cfd = host_new("CONFIG.DAT");
	std::string tail;
	if (host_exists(ur.cfd)) {
		if (!file_writable(ur.cfd))
			return fail(ureform_trouble, "Couldn't write '%s'\n", "CONFIG.DAT");
		file_ptr in{file_open(ur.cfd, "rb")};
		long long len = in ? file_length(in.get()) : -1;
		if (len > static_cast<long long>(configrec_len)) {
			tail.resize(static_cast<std::size_t>(len) - configrec_len);
			if (!read_at(in.get(), configrec_len, tail.data(), tail.size()))
				len = -1;
		}
		if (len < 0)
			return fail(ureform_trouble, "Couldn't read '%s'\n", "CONFIG.DAT");
	}
	syscfg.userreclen = userrec_len;
	set_user_offsets(syscfg);
	file_ptr f{safe_create(ur.cfd, ur.cft)};
	if (!f)
		return fail(ureform_trouble, "Couldn't write '%s'\n", "CONFIG.DAT");
	bool ok = write_record(f.get(), &syscfg, configrec_len);
	ok = ok && (tail.empty() || write_record(f.get(), tail.data(), tail.size()));
	ok = file_sync(f.get()) && ok;
	// The finishing run relies on CONFIG.DAT.$$$ being on the disk before
	// USER.QSC takes its name, and the two usually lie in different folders.
	if (!close_written(f.release()) || !ok || !folder_sync(ur.cft))
		return fail(ureform_trouble, "Couldn't write '%s'\n", "CONFIG.DAT");
	return ureform_ok;
}

// The old list under a second name, for file systems without hard links.
static bool copy_file(const std::string &from, const std::string &to)
{
	file_ptr in{file_open(from, "rb")};
	file_ptr out{in ? file_open(to, "wb") : nullptr};
	if (!out)
		return false;
	// The old list's bits, and the owner of the folder it is made in.
	file_keep_attrs(out.get(), from);
	file_created(out.get(), to);
	static char buf[1 << 16];
	long n;
	while ((n = read_some(in.get(), buf, sizeof buf)) > 0)
		if (!write_record(out.get(), buf, static_cast<std::size_t>(n)))
			return false;
	bool ok = n == 0 && file_sync(out.get());
	return close_written(out.release()) && ok;
}

// USER.OLD becomes a second name of the old list (a copy where links are
// not to be had), put in place by one rename: USER.LST is never missing.
static int save_old_list()
{
	const char *oun = ur.oun.c_str(), *sun = ur.sun.c_str();
	std::string sut_shown = ur.sun + ".$$$";
	ur.sud = beside_list(ur.sun);
	ur.sut = ur.sud + ".$$$";
	if (!host_remove(ur.sut))
		return fail(ureform_trouble, "Couldn't remove '%s'\n", sut_shown.c_str());
	if (!file_link(ur.oud, ur.sut) && !copy_file(ur.oud, ur.sut))
		return fail(ureform_trouble, "Couldn't rename '%s' to '%s'\n", oun, sun);
	if (!host_replace(ur.sut, ur.sud))
		return fail(ureform_trouble, "Couldn't rename '%s' to '%s'\n", oun, sun);
	// When USER.OLD was already a name of this list (a run stopped after
	// this step), the rename did nothing and the temporary name is left.
	if (!host_remove(ur.sut))
		return fail(ureform_trouble, "Couldn't remove '%s'\n", sut_shown.c_str());
	ur.sut.clear();
	return ureform_ok;
}

// Once USER.QSC has its name the folder counts as converted; a step after
// it that fails is finished by the next run.
static int unfinished(const std::string &from, const std::string &to)
{
	std::printf("Couldn't rename '%s' to '%s'\n", from.c_str(), to.c_str());
	return fail(ureform_trouble, "Run ureform again to finish the conversion.\n");
}

// Writes the new CONFIG.DAT and USER.OLD beside the files they replace,
// then gives USER.QSC, the new list and CONFIG.DAT their names.
static int c_commit()
{
	if (int status = write_config(); status != ureform_ok)
		return status;
	if (int status = save_old_list(); status != ureform_ok)
		return status;
	// From here on the folder counts as converted. A run killed before
	// the last rename leaves CONFIG.DAT.$$$ behind, and the next run
	// finishes the renames (c_resume).
	if (!host_replace(ur.qft, ur.qfd))
		return fail(ureform_trouble, "Couldn't rename '%s' to '%s'\n", (ur.qfn + ".$$$").c_str(), ur.qfn.c_str());
	ur.converted = true;
	if (!host_replace(ur.nud, ur.oud))
		return unfinished(ur.nun, ur.oun);
	if (!host_replace(ur.cft, ur.cfd))
		return unfinished("CONFIG.DAT.$$$", "CONFIG.DAT");
	return ureform_ok;
}

// Removes a file this run made; a name that is already gone is fine.
static void drop(const std::string &path, const std::string &shown)
{
	if (!path.empty() && !host_remove(path))
		fail(ureform_trouble, "Couldn't remove '%s'\n", shown.c_str());
}

// After a failure before USER.QSC took its name: closes what is open and
// removes what this run made, so that the data folder is as it was and a
// later run starts afresh.
static void c_abandon()
{
	ur.ouf.reset();
	ur.qsf.reset();
	ur.nuf.reset();
	ur.qf.reset();
	drop(ur.qft, ur.qfn + ".$$$");
	drop(ur.nud, ur.nun);
	drop(ur.cft, "CONFIG.DAT.$$$");
	drop(ur.sut, ur.sun + ".$$$");
}

bool c_old_to_new1()
{
	if (c_open() != ureform_ok)
		return false;
	int status = c_convert();
	if (status == ureform_ok)
		status = c_finish_files();
	if (status == ureform_ok)
		status = c_commit();
	if (status != ureform_ok) {
		if (!ur.converted)
			c_abandon();
		return false;
	}
	std::printf("\nDone.\n");
	if (ur.missing)
		std::printf("%lld users had no quick-scan record; their scan data was cleared.\n", ur.missing);
	return true;
}

// Finishes a conversion that was killed after USER.QSC took its name: the
// new list and CONFIG.DAT were complete on disk by then (both are flushed
// before that rename), so what is left is to give them their names.
static int c_resume()
{
	std::string cfd = host_new("CONFIG.DAT"), cft = cfd + ".$$$";
	if (!host_is_file(cft))
		return ureform_ok;
	std::printf("Finishing the conversion that was interrupted.\n");
	std::string nud = beside_list(ur.nun), oud = host_find(disk(ur.oun));
	if (host_is_file(nud) && !host_replace(nud, oud.empty() ? host_new(disk(ur.oun)) : host_target(oud)))
		return unfinished(ur.nun, ur.oun);
	if (!host_replace(cft, cfd))
		return unfinished("CONFIG.DAT.$$$", "CONFIG.DAT");
	return ureform_ok;
}

enum { opt_drive, opt_count };
static const cmd_option options[] = {
	{"drive", 0, "X:=FOLDER", "a folder stored on drive X: is read from FOLDER", true, host_drive_ok},
};
static_assert(std::size(options) == opt_count);

static const cmd_tool tool = {
	"ureform", options, false, ureform_trouble,
	R"(Usage: ureform [--drive X:=FOLDER]...
Converts the BBS's user list (USER.LST in the middle layout) and QSCAN.LST
to the new1 layout: writes the new USER.LST and USER.QSC, keeps the old list
as USER.OLD and records the new settings in CONFIG.DAT. It converts once:
USER.QSC marks a converted list.
Run it from the BBS's main folder, where CONFIG.DAT lies, never while the BBS
is running.
)",
	R"(Exit status: 0 when the list is converted (by this run or before), 1 when
anything else happened.
)",
	opt_drive,
};

static int ureform_go(const cmd_result &)
{
	if (c_setup() != ureform_ok)
		return ureform_trouble;
	if (exist(ur.qfn) && c_check()) {
		if (c_resume() != ureform_ok)
			return ureform_trouble;
		std::printf("Your userrec is already in the new1 format.\n");
		return ureform_ok;
	}
	if (c_check_converted_before()) {
		std::printf("USER.QSC is missing, but CONFIG.DAT and USER.OLD show a converted list.\n");
		return fail(ureform_trouble, "Restore USER.QSC, or move USER.OLD away to convert again.\n");
	}
	if (c_check_old_struct()) {
		std::printf("Your current userrec format is unknown.\n");
		std::printf("try running convert.exe first,\n");
		return ureform_trouble;
	}
	if (ur.qfl_need > qfl_max)
		return fail(ureform_trouble, "Quick-scan record of %lu bytes is too long.\n", ur.qfl_need);
	if (!c_old_to_new1())
		return ureform_trouble;
	std::printf("Userlist converted.\n");
	return ureform_ok;
}

int ureform_main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, ureform_go);
}
