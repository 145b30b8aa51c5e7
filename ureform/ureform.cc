#include "ureform.h"

#include "hostfile.h"
#include "hostpath.h"
#include "record_fields.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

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

configrec syscfg;
std::string oun, nun, qfn, sun, qsn;
std::FILE *ouf, *nuf, *qf, *qsf;
unsigned long qfl_need;
uint16_t qfl;
uint32_t *qsc, *qsc_n, *qsc_q, *qsc_p;

static std::vector<uint32_t> qsc_words;  // the storage behind qsc
static unsigned wd, ws;                  // directory and bit words in qsc

// Spellings on disk of the files of one conversion, and the temporary
// names beside them (safe_create's "<name>.$$$").
static std::string oud, nud, qfd, qft, sud, sut, cfd, cft;

// Stream buffers, page-aligned. Input buffers of 256 KB ran faster than
// 1 MB ones (what a read puts there is still in the processor's cache when
// the records are copied out); smaller output buffers ran no faster.
enum { in_buffer = 1 << 18, out_buffer = 1 << 20 };
alignas(4096) static char oubuf[in_buffer], qsbuf[in_buffer], nubuf[out_buffer], qbuf[out_buffer];

// One whole record from or to a stream. The conversion is the only user of
// its streams, so it goes without the stream's lock where the C library
// offers that.
static bool read_record(void *rec, std::size_t n, std::FILE *f)
{
#ifdef __GLIBC__
	return fread_unlocked(rec, n, 1, f) == 1;
#else
	return std::fread(rec, n, 1, f) == 1;
#endif
}

static bool write_record(const void *rec, std::size_t n, std::FILE *f)
{
#ifdef __GLIBC__
	return fwrite_unlocked(rec, n, 1, f) == 1;
#else
	return std::fwrite(rec, n, 1, f) == 1;
#endif
}

// A path as the program shows it (built from the stored text) on disk.
static std::string disk(const std::string &shown)
{
	return host_path("", shown);
}

void c_setup()
{
	if (host_load("CONFIG.DAT", "rb", &syscfg, sizeof syscfg) >= 0) {
		std::string d = field_str(syscfg.datadir);
		oun = d + "USER.LST";
		nun = d + "USER.NEW";
		qfn = d + "USER.QSC";
		sun = d + "USER.OLD";
		qsn = d + "QSCAN.LST";
	} else {
		std::printf("CONFIG.DAT not found; run in main BBS dir.\n");
	}
	if (syscfg.max_subs == 0)
		syscfg.max_subs = default_max_subs;
	if (syscfg.max_dirs == 0)
		syscfg.max_dirs = default_max_dirs;
	if (syscfg.userreclen == 0)
		syscfg.userreclen = userrec_len;
	wd = (syscfg.max_dirs + 31u) / 32;
	ws = (syscfg.max_subs + 31u) / 32;
	qfl_need = 4ul * (syscfg.max_subs + ws + wd + 1);
	qfl = static_cast<uint16_t>(qfl_need);
	syscfg.qscn_len = qfl;
	qsc_words.assign(qfl_need / 4, 0);
	qsc = qsc_words.data();
	qsc_n = qsc + 1;
	qsc_q = qsc_n + wd;
	qsc_p = qsc_q + ws;
}

int exist(const std::string &s)
{
	return host_is_file(host_find(disk(s))) ? 1 : 0;
}

int c_check()
{
	return host_find(disk(qfn)).empty() ? 0 : 1;
}

int c_check_old_struct()
{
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
	std::fill(qsc_words.begin(), qsc_words.end(), 0);
	qsc[0] = old.sysopsub == no_sysopsub ? uint32_t{qsc_no_sysopsub} : uint32_t{old.sysopsub};
	qsc_n[0] = old.nscn1;
	if (wd >= 2)
		qsc_n[1] = old.nscn2;
	if (!qscn)
		return;
	for (unsigned k = 0; k < std::min<unsigned>(ws, old_qscn_words); k++)
		qsc_q[k] = qscn->qscn[k];
	for (unsigned k = 0; k < std::min<unsigned>(syscfg.max_subs, old_qscnptr_words); k++)
		qsc_p[k] = qscn->qscnptr[k];
}

// Removes a file this run made; a name that is already gone is fine.
static void drop(const std::string &path)
{
	if (!path.empty() && std::remove(path.c_str()) != 0 && errno != ENOENT)
		std::printf("Couldn't remove '%s'\n", path.c_str());
}

// After a failure before USER.QSC took its name: closes what is open and
// removes what this run made, so that the data folder is as it was and a
// later run starts afresh.
static bool abandon(const char *fmt, const std::string &a, const std::string &b = "")
{
	std::printf(fmt, a.c_str(), b.c_str());
	for (std::FILE **f : {&ouf, &nuf, &qf, &qsf})
		if (*f) {
			std::fclose(*f);
			*f = nullptr;
		}
	drop(qft);
	drop(nud);
	drop(cft);
	drop(sut);
	return false;
}

// Once USER.QSC has its name the folder counts as converted; a step after
// it that fails is finished by the next run.
static bool unfinished(const std::string &from, const std::string &to)
{
	std::printf("Couldn't rename '%s' to '%s'\n", from.c_str(), to.c_str());
	std::printf("Run ureform again to finish the conversion.\n");
	return false;
}

// The old list under a second name, for file systems without hard links.
static bool copy_file(const std::string &from, const std::string &to)
{
	std::FILE *in = std::fopen(from.c_str(), "rb");
	if (!in)
		return false;
	std::FILE *out = std::fopen(to.c_str(), "wb");
	if (!out) {
		std::fclose(in);
		return false;
	}
	static char buf[1 << 16];
	bool ok = true;
	std::size_t n;
	while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
		ok = std::fwrite(buf, 1, n, out) == n;
	ok = ok && !std::ferror(in);
	std::fclose(in);
	ok = file_sync(out) && ok;
	return close_written(out) && ok;
}

// The whole new CONFIG.DAT, written beside the old one: the record with the
// new user-record settings, then whatever the old file held after it.
static bool write_config()
{
	cfd = host_new("CONFIG.DAT");
	std::string tail;
	if (host_exists(cfd)) {
		if (access(cfd.c_str(), W_OK) != 0)
			return abandon("Couldn't write '%s'\n", "CONFIG.DAT");
		std::FILE *f = std::fopen(cfd.c_str(), "rb");
		long long len = f ? file_length(f) : -1;
		if (len > static_cast<long long>(configrec_len)) {
			tail.resize(static_cast<std::size_t>(len) - configrec_len);
			if (!read_at(f, configrec_len, tail.data(), tail.size()))
				len = -1;
		}
		if (f)
			std::fclose(f);
		if (len < 0)
			return abandon("Couldn't read '%s'\n", "CONFIG.DAT");
	}
	syscfg.userreclen = userrec_len;
	set_user_offsets(syscfg);
	std::FILE *f = safe_create(cfd, cft);
	if (!f)
		return abandon("Couldn't write '%s'\n", "CONFIG.DAT");
	bool ok = std::fwrite(&syscfg, configrec_len, 1, f) == 1;
	ok = ok && (tail.empty() || std::fwrite(tail.data(), tail.size(), 1, f) == 1);
	ok = file_sync(f) && ok;
	// The finishing run relies on CONFIG.DAT.$$$ being on the disk before
	// USER.QSC takes its name, and the two usually lie in different folders.
	if (!close_written(f) || !ok || !folder_sync(cft))
		return abandon("Couldn't write '%s'\n", "CONFIG.DAT");
	return true;
}

// USER.OLD becomes a second name of the old list (a copy where links are
// not to be had), put in place by one rename: USER.LST is never missing.
static bool save_old_list()
{
	sud = host_new(disk(sun));
	sut = sud + ".$$$";
	if (std::remove(sut.c_str()) != 0 && errno != ENOENT)
		return abandon("Couldn't rename '%s' to '%s'\n", oun, sun);
#ifdef _WIN32
	bool linked = CreateHardLinkA(sut.c_str(), oud.c_str(), nullptr) != 0;
#else
	bool linked = link(oud.c_str(), sut.c_str()) == 0;
#endif
	if (!linked && !copy_file(oud, sut))
		return abandon("Couldn't rename '%s' to '%s'\n", oun, sun);
	if (!host_replace(sut, sud))
		return abandon("Couldn't rename '%s' to '%s'\n", oun, sun);
	// When USER.OLD was already a name of this list (a run stopped after
	// this step), the rename did nothing and the temporary name is left.
	drop(sut);
	sut.clear();
	return true;
}

bool c_old_to_new1()
{
	oud.clear(), nud.clear(), qft.clear(), cft.clear(), sut.clear();
	ouf = host_open(disk(oun), "rb");
	if (!ouf) {
		std::printf("Couldn't open '%s'\n", oun.c_str());
		return false;
	}
	oud = host_find(disk(oun));
	std::setvbuf(ouf, oubuf, _IOFBF, sizeof oubuf);
	qsf = host_open(disk(qsn), "rb");
	if (!qsf) {
		std::fclose(ouf);
		ouf = nullptr;
		std::printf("Couldn't open '%s'\n", qsn.c_str());
		return false;
	}
	std::setvbuf(qsf, qsbuf, _IOFBF, sizeof qsbuf);
	std::string path = host_new(disk(nun));
	nuf = std::fopen(path.c_str(), "w+b");
	if (!nuf) {
		std::fclose(ouf);
		std::fclose(qsf);
		ouf = qsf = nullptr;
		std::printf("Couldn't create '%s'\n", nun.c_str());
		return false;
	}
	nud = path;
	std::setvbuf(nuf, nubuf, _IOFBF, sizeof nubuf);
#ifndef _WIN32
	struct stat st;
	if (fstat(fileno(ouf), &st) == 0)
		fchmod(fileno(nuf), st.st_mode & 07777);   // the new list keeps the old one's bits
#endif
	// USER.QSC is built under a temporary name: its presence marks a
	// converted folder, so it takes its name only once everything is ready.
	qfd = host_new(disk(qfn));
	qf = host_exists(qfd) && !host_is_file(qfd) ? nullptr : safe_create(qfd, qft);
	if (!qf) {
		std::fclose(ouf);
		std::fclose(nuf);
		std::fclose(qsf);
		ouf = nuf = qsf = nullptr;
		std::printf("Couldn't create '%s'\n", qfn.c_str());
		return false;
	}
	std::setvbuf(qf, qbuf, _IOFBF, sizeof qbuf);

	long long oulen = file_length(ouf), qslen = file_length(qsf);
	if (oulen < 0)
		return abandon("Couldn't read '%s'\n", oun);
	if (qslen < 0)
		return abandon("Couldn't read '%s'\n", qsn);
	std::size_t reclen = static_cast<std::size_t>(syscfg.userreclen);
	long long nu = oulen / static_cast<long long>(reclen);
	long long nqs = qslen / static_cast<long long>(qscanrec_len);
	long long missing = 0;
	// Record 0 of both old files is the host's unused first record.
	if (fseeko(ouf, static_cast<off_t>(reclen), SEEK_SET) != 0)
		return abandon("Couldn't read '%s'\n", oun);
	if (fseeko(qsf, static_cast<off_t>(qscanrec_len), SEEK_SET) != 0)
		return abandon("Couldn't read '%s'\n", qsn);
	file_reserve(nuf, nu * static_cast<long long>(userrec_len));
	file_reserve(qf, nu * static_cast<long long>(qfl));
	olduserrec2 old;
	oldqscanrec qscn;
	// A shorter layout fills only the front of old; the fields behind it
	// read as zero in every record.
	std::memset(&old, 0, sizeof old);
	for (long long i = 0; i < nu; i++) {
		if (i % 10 == 0)
			std::printf("%lld/%lld\r", i, nu);
		if (i == 0) {
			static const userrec blank{};
			std::fill(qsc_words.begin(), qsc_words.end(), 0);
			if (!write_record(&blank, userrec_len, nuf))
				return abandon("Couldn't write '%s'\n", nun);
		} else {
			if (!read_record(&old, reclen, ouf))
				return abandon("Couldn't read '%s'\n", oun);
			const oldqscanrec *q = nullptr;
			if (i < nqs) {
				if (!read_record(&qscn, qscanrec_len, qsf))
					return abandon("Couldn't read '%s'\n", qsn);
				q = &qscn;
			} else {
				missing++;
			}
			const userrec new1 = convert_user(old);
			fill_qsc(old, q);
			if (!write_record(&new1, userrec_len, nuf))
				return abandon("Couldn't write '%s'\n", nun);
		}
		if (!write_record(qsc, qfl, qf))
			return abandon("Couldn't write '%s'\n", qfn);
		if (i % writeback_every == writeback_every - 1) {
			if (!file_writeback(nuf))
				return abandon("Couldn't write '%s'\n", nun);
			if (!file_writeback(qf))
				return abandon("Couldn't write '%s'\n", qfn);
		}
	}

	std::fclose(ouf);
	ouf = nullptr;
	std::fclose(qsf);
	qsf = nullptr;
	// The rest of both files goes to the disk at once; each file_sync
	// then waits for its own part only.
	if (!file_writeback(nuf))
		return abandon("Couldn't write '%s'\n", nun);
	if (!file_writeback(qf))
		return abandon("Couldn't write '%s'\n", qfn);
	bool ok = file_sync(nuf);
	ok = close_written(nuf) && ok;
	nuf = nullptr;
	if (!ok)
		return abandon("Couldn't write '%s'\n", nun);
	ok = file_sync(qf);
	ok = close_written(qf) && ok;
	qf = nullptr;
	if (!ok)
		return abandon("Couldn't write '%s'\n", qfn);
	if (!write_config() || !save_old_list())
		return false;

	// From here on the folder counts as converted. A run killed before
	// the last rename leaves CONFIG.DAT.$$$ behind, and the next run
	// finishes the renames (c_resume).
	if (!host_replace(qft, qfd))
		return abandon("Couldn't rename '%s' to '%s'\n", qfn + ".$$$", qfn);
	if (!host_replace(nud, oud))
		return unfinished(nun, oun);
	if (!host_replace(cft, cfd))
		return unfinished("CONFIG.DAT.$$$", "CONFIG.DAT");
	std::printf("\nDone.\n");
	if (missing)
		std::printf("%lld users had no quick-scan record; their scan data was cleared.\n", missing);
	return true;
}

// Finishes a conversion that was killed after USER.QSC took its name: the
// new list and CONFIG.DAT were complete on disk by then (both are flushed
// before that rename), so what is left is to give them their names.
static bool c_resume()
{
	cfd = host_new("CONFIG.DAT");
	cft = cfd + ".$$$";
	if (!host_is_file(cft))
		return true;
	std::printf("Finishing the conversion that was interrupted.\n");
	nud = host_find(disk(nun));
	if (!nud.empty() && !host_replace(nud, host_new(disk(oun))))
		return unfinished(nun, oun);
	if (!host_replace(cft, cfd))
		return unfinished("CONFIG.DAT.$$$", "CONFIG.DAT");
	return true;
}

void ureform_reset()
{
	std::memset(&syscfg, 0, sizeof syscfg);
	oun.clear(), nun.clear(), qfn.clear(), sun.clear(), qsn.clear();
	ouf = nuf = qf = qsf = nullptr;
	qfl_need = 0;
	qfl = 0;
	qsc_words.clear();
	qsc = qsc_n = qsc_q = qsc_p = nullptr;
	wd = ws = 0;
	oud.clear(), nud.clear(), qfd.clear(), qft.clear();
	sud.clear(), sut.clear(), cfd.clear(), cft.clear();
}

int ureform_main()
{
	c_setup();
	if (exist(qfn) && c_check()) {
		if (!c_resume())
			return ureform_trouble;
		std::printf("Your userrec is already in the new1 format.\n");
		return ureform_ok;
	}
	if (c_check_old_struct()) {
		std::printf("Your current userrec format is unknown.\n");
		std::printf("try running convert.exe first,\n");
		return ureform_trouble;
	}
	if (qfl_need > qfl_max) {
		std::printf("Quick-scan record of %lu bytes is too long.\n", qfl_need);
		return ureform_trouble;
	}
	if (!c_old_to_new1())
		return ureform_trouble;
	std::printf("Userlist converted.\n");
	return ureform_ok;
}
