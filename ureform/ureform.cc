#include "ureform.h"

#include "cmdline.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostopen.h"
#include "hostpath.h"
#include "hostsignal.h"
#include "record_fields.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>

// The most words of each kind that a QSCAN.LST record holds.
constexpr std::size_t old_qscn_words = std::extent_v<decltype(oldqscanrec::qscn)>;
constexpr std::size_t old_qscnptr_words = std::extent_v<decltype(oldqscanrec::qscnptr)>;
// Records between two progress lines.
enum { progress_every = 10 };
// Ctrl-C or a kill before the commit: the run stops, and what it made is
// removed.
static const char *const interrupted_line = "Interrupted: nothing was written.\n";
// A sysopsub of 255 meant "none"; USER.QSC says so with 999.
enum : uint32_t { no_sysopsub = 255, qsc_no_sysopsub = 999 };
enum : unsigned long { qfl_max = 0xFFFF };   // qscn_len is 16 bits
// Records written between hints to start writing the new files to the
// disk (about half a megabyte of each), so that the flushes at the end
// have little left to wait for.
enum { writeback_every = 512 };

ureform_state ur;

// What ureform says of a CONFIG.DAT that will not open or be read; one
// that will not open leaves every setting zero, and the run goes on.
static const host_read_text config_text = {"%s not found; run in main BBS dir.\n", "Couldn't read '%s'\n"};

// A rename of from to to that failed with err.
static int unrenamed(const std::string &from, const std::string &to, int err)
{
	fail(ureform_trouble, "Couldn't rename '%s' to '%s'\n", console_text(from).c_str(), console_text(to).c_str());
	say_reason(from, err);
	return ureform_trouble;
}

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
	host_read r = host_load_config(syscfg, host_access::read_only, config_text);
	if (r == host_read::read_failed)
		return ureform_trouble;
	if (r == host_read::ok) {
		std::string d = field_str(syscfg.datadir);
		ur.oun = d + "USER.LST";
		ur.nun = d + "USER.NEW";
		ur.qfn = d + "USER.QSC";
		ur.sun = d + "USER.OLD";
		ur.qsn = d + "QSCAN.LST";
	}
	ur.stored_qscn_len = syscfg.qscn_len;
	ur.geo = qsc_geometry_of(syscfg.max_subs, syscfg.max_dirs);
	// The defaults reach CONFIG.DAT with the new settings.
	syscfg.max_subs = static_cast<uint16_t>(ur.geo.subs);
	syscfg.max_dirs = static_cast<uint16_t>(ur.geo.dirs);
	if (syscfg.userreclen == 0)
		syscfg.userreclen = userrec_len;
	ur.qfl = static_cast<uint16_t>(ur.geo.len);
	syscfg.qscn_len = ur.qfl;
	ur.qsc.assign(ur.geo.words, 0);
	ur.qsc_n = ur.qsc.data() + ur.geo.n_word;
	ur.qsc_q = ur.qsc.data() + ur.geo.q_word;
	ur.qsc_p = ur.qsc.data() + ur.geo.p_word;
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
	return ur.stored_qscn_len == ur.geo.len && host_is_file(beside_list(ur.sun)) ? 1 : 0;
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

// The fields that both layouts name but that are not carried as they are;
// convert_user handles each of them on a line of its own.
static constexpr std::string_view handled_apart[] = {
	"zipcode", "colors", "bwcolors", "sysopsub", "language", "filepoints",
	"nscn1",   "nscn2",  "res3",     "res4",     "res5",     "res6",
};

// One stretch of an old record carried into the new one: len bytes as they
// are, or a text copy from an old field of old_len bytes into a new one of
// len bytes.
struct carry_step {
	std::size_t old_at, new_at, len, old_len;
	bool text;
};

// Every field of userrec that has a field of its name in the old layout
// (as hostdump --diff pairs them), but those handled apart: a text is
// copied by the text rule (each text of an array of texts on its own), any
// other field as its bytes. Neighbouring byte copies become one.
static std::vector<carry_step> carry_plan()
{
	std::vector<carry_step> plan;
	for (const field_info &n : userrec_layout.fields) {
		const field_info *o = find_field(olduserrec2_layout, n.name);
		if (!o ||
		    std::find(std::begin(handled_apart), std::end(handled_apart), n.name) != std::end(handled_apart))
			continue;
		if (n.element == field_kind::text && o->element == field_kind::text && n.count == o->count) {
			for (std::size_t k = 0; k < n.count; k++)
				plan.push_back({o->offset + k * element_size(*o), n.offset + k * element_size(n),
				                element_size(n), element_size(*o), true});
			continue;
		}
		// A pair that differs in more than its place cannot be carried as
		// its bytes; it would stay zero, which the tests of every field show.
		if (n.kind != o->kind || n.element != o->element || n.size != o->size)
			continue;
		carry_step *last = plan.empty() ? nullptr : &plan.back();
		if (last && !last->text && last->old_at + last->len == o->offset &&
		    last->new_at + last->len == n.offset)
			last->len += n.size;
		else
			plan.push_back({o->offset, n.offset, n.size, n.size, false});
	}
	return plan;
}

userrec convert_user(const olduserrec2 &old)
{
	static const std::vector<carry_step> plan = carry_plan();
	userrec n;
	std::memset(&n, 0, sizeof n);
	const char *from = reinterpret_cast<const char *>(&old);
	char *to = reinterpret_cast<char *>(&n);
	for (const carry_step &c : plan) {
		if (c.text)
			field_copy(to + c.new_at, c.len, from + c.old_at, c.old_len);
		else
			std::memcpy(to + c.new_at, from + c.old_at, c.len);
	}
	// The fields handled apart, one line each.
	field_copy(n.zipcode, old.zipcode);   // moves from its 7 bytes at 83 to 11 bytes at 615
	// The old colours move from their 8-byte place (the old ncolors is not
	// read); the two entries they lack get the host's defaults.
	constexpr std::size_t kept = std::extent_v<decltype(olduserrec2::colors)>;
	for (std::size_t k = 0; k < kept; k++)
		n.colors[k] = static_cast<int8_t>(old.colors[k]);
	n.colors[kept] = 1, n.colors[kept + 1] = 3;
	std::memcpy(n.bwcolors, old.bwcolors, kept);
	n.bwcolors[kept] = 7, n.bwcolors[kept + 1] = 7;
	n.sysopsub = 0;   // goes to the USER.QSC header word (fill_qsc)
	n.language = 0;
	n.filepoints = 0;
	n.nscn1 = 0, n.nscn2 = 0;   // go to the USER.QSC directory words (fill_qsc)
	// Dropped: the old ncolors, and the reserved res3, res4, res5 and res6,
	// which stay zero.
	return n;
}

void fill_qsc(const olduserrec2 &old, const oldqscanrec *qscn)
{
	std::fill(ur.qsc.begin(), ur.qsc.end(), 0);
	ur.qsc[0] = old.sysopsub == no_sysopsub ? uint32_t{qsc_no_sysopsub} : uint32_t{old.sysopsub};
	ur.qsc_n[0] = old.nscn1;
	if (ur.geo.wd >= 2)
		ur.qsc_n[1] = old.nscn2;
	if (!qscn)
		return;
	for (unsigned long k = 0; k < std::min<unsigned long>(ur.geo.ws, old_qscn_words); k++)
		ur.qsc_q[k] = qscn->qscn[k];
	for (unsigned long k = 0; k < std::min<unsigned long>(ur.geo.subs, old_qscnptr_words); k++)
		ur.qsc_p[k] = qscn->qscnptr[k];
}

// An old file that will not open (err from the call); a drive letter that
// no --drive maps may be why.
static int unopened(const std::string &shown, int err)
{
	// No CONFIG.DAT, so no data folder, and no file whose reason to give.
	if (shown.empty()) {
		fail(ureform_trouble, "Couldn't open ''\n");
		note("(CONFIG.DAT was not found, so the data folder is not known)\n");
		return ureform_trouble;
	}
	return fail_file(ureform_trouble, "Couldn't open '%s'\n", shown, err);
}

// Opens the two old files and creates the two new ones. A failure closes
// what it opened; USER.NEW, once created, stays (the next run empties it).
static int c_open()
{
	ur.buffers.reset(new ureform_buffers);
	ureform_buffers &b = *ur.buffers;
	errno = 0;
	file_ptr ouf{host_open(disk(ur.oun), "rb")};
	if (!ouf)
		return unopened(ur.oun, errno);
	std::setvbuf(ouf.get(), b.ou, _IOFBF, sizeof b.ou);
	errno = 0;
	file_ptr qsf{host_open(disk(ur.qsn), "rb")};
	if (!qsf) {
		unopened(ur.qsn, errno);
		if (host_find(disk(ur.qsn)).empty())
			note("(run qscsplit in the data folder first: it writes QSCAN.LST)\n");
		return ureform_trouble;
	}
	std::setvbuf(qsf.get(), b.qs, _IOFBF, sizeof b.qs);
	std::string oud = host_target(host_find(disk(ur.oun))), nud = beside_list(ur.nun);
	errno = 0;
	file_ptr nuf{file_open(nud, "w+b")};
	if (!nuf)
		return fail_reason(ureform_trouble, "Couldn't create '%s'\n", ur.nun, errno);
	std::setvbuf(nuf.get(), b.nu, _IOFBF, sizeof b.nu);
	file_keep_attrs(nuf.get(), oud);   // the new list keeps the old one's bits
	// USER.QSC is built under a temporary name: its presence marks a
	// converted folder, so it takes its name only once everything is ready.
	std::string qfd = host_new(disk(ur.qfn)), qft;
	if (host_exists(qfd) && !host_is_file(qfd))
		return fail_reason(ureform_trouble, "Couldn't create '%s'\n", ur.qfn, EISDIR);
	errno = 0;
	file_ptr qf{safe_create(qfd, qft)};
	if (!qf)
		return fail_reason(ureform_trouble, "Couldn't create '%s'\n", ur.qfn, errno);
	std::setvbuf(qf.get(), b.q, _IOFBF, sizeof b.q);
	ur.ouf = std::move(ouf), ur.qsf = std::move(qsf), ur.nuf = std::move(nuf), ur.qf = std::move(qf);
	// Moved, not copied: nothing may fail between the creation and here.
	ur.qft = std::move(qft), ur.oud = std::move(oud), ur.nud = std::move(nud), ur.qfd = std::move(qfd);
	return ureform_ok;
}

// Converts every record of USER.LST into USER.NEW and USER.QSC.$$$.
static int c_convert()
{
	std::FILE *ouf = ur.ouf.get(), *qsf = ur.qsf.get(), *nuf = ur.nuf.get(), *qf = ur.qf.get();
	const std::string &oun = ur.oun, &qsn = ur.qsn, &nun = ur.nun, &qfn = ur.qfn;
	std::size_t reclen = static_cast<std::size_t>(ur.syscfg.userreclen);
	// Record 0 of both old files is the host's unused first record.
	errno = 0;
	long long oulen = file_length(ouf);
	if (oulen < 0 || !seek_to(ouf, static_cast<long long>(reclen)))
		return fail_reason(ureform_trouble, "Couldn't read '%s'\n", oun, errno);
	long long qslen = file_length(qsf);
	if (qslen < 0 || !seek_to(qsf, qscanrec_len))
		return fail_reason(ureform_trouble, "Couldn't read '%s'\n", qsn, errno);
	long long nu = oulen / static_cast<long long>(reclen), nqs = qslen / qscanrec_len;
	file_reserve(nuf, nu * userrec_len);
	file_reserve(qf, nu * ur.qfl);
	olduserrec2 old;
	oldqscanrec qscn;
	// A shorter layout fills only the front of old; the fields behind it
	// read as zero in every record.
	std::memset(&old, 0, sizeof old);
	for (long long i = 0; i < nu; i++) {
		if (interrupted())
			return fail(ureform_trouble, "%s", interrupted_line);
		if (i % progress_every == 0) {
			std::printf("%lld/%lld\r", i, nu);
			console_progress();
		}
		// Whatever became of the progress line, a reason is the next call's.
		errno = 0;
		if (i == 0) {
			static const userrec blank{};
			std::fill(ur.qsc.begin(), ur.qsc.end(), 0);
			if (!write_record(nuf, &blank, userrec_len))
				return fail_reason(ureform_trouble, "Couldn't write '%s'\n", nun, errno);
		} else {
			if (!read_record(ouf, &old, reclen))
				return fail_reason(ureform_trouble, "Couldn't read '%s'\n", oun, errno);
			bool has_qscn = i < nqs;
			if (has_qscn && !read_record(qsf, &qscn, qscanrec_len))
				return fail_reason(ureform_trouble, "Couldn't read '%s'\n", qsn, errno);
			ur.missing += has_qscn ? 0 : 1;
			const userrec new1 = convert_user(old);
			fill_qsc(old, has_qscn ? &qscn : nullptr);
			if (!write_record(nuf, &new1, userrec_len))
				return fail_reason(ureform_trouble, "Couldn't write '%s'\n", nun, errno);
		}
		if (!write_record(qf, ur.qsc.data(), ur.qfl))
			return fail_reason(ureform_trouble, "Couldn't write '%s'\n", qfn, errno);
		if (i % writeback_every == writeback_every - 1) {
			if (!file_writeback(nuf))
				return fail_reason(ureform_trouble, "Couldn't write '%s'\n", nun, errno);
			if (!file_writeback(qf))
				return fail_reason(ureform_trouble, "Couldn't write '%s'\n", qfn, errno);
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
	errno = 0;
	if (!file_writeback(ur.nuf.get()))
		return fail_reason(ureform_trouble, "Couldn't write '%s'\n", ur.nun, errno);
	if (!file_writeback(ur.qf.get()))
		return fail_reason(ureform_trouble, "Couldn't write '%s'\n", ur.qfn, errno);
	bool ok = file_sync(ur.nuf.get());
	int err = errno;
	if (!close_written(ur.nuf.release()) && ok)
		ok = false, err = errno;
	if (!ok)
		return fail_reason(ureform_trouble, "Couldn't write '%s'\n", ur.nun, err);
	ok = file_sync(ur.qf.get());
	err = errno;
	if (!close_written(ur.qf.release()) && ok)
		ok = false, err = errno;
	if (!ok)
		return fail_reason(ureform_trouble, "Couldn't write '%s'\n", ur.qfn, err);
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
		errno = 0;
		if (!file_writable(ur.cfd)) {
			fail_reason(ureform_trouble, "Couldn't write '%s'\n", "CONFIG.DAT", errno);
			note_unwritable("CONFIG.DAT");
			return ureform_trouble;
		}
		file_ptr in{file_open(ur.cfd, "rb")};
		long long len = in ? file_length(in.get()) : -1;
		if (len > static_cast<long long>(configrec_len)) {
			tail.resize(static_cast<std::size_t>(len) - configrec_len);
			if (!read_at(in.get(), configrec_len, tail.data(), tail.size()))
				len = -1;
		}
		if (len < 0)
			return fail_reason(ureform_trouble, "Couldn't read '%s'\n", "CONFIG.DAT", errno);
	}
	syscfg.userreclen = userrec_len;
	set_user_offsets(syscfg);
	errno = 0;
	file_ptr f{safe_create(ur.cfd, ur.cft)};
	if (!f)
		return fail_reason(ureform_trouble, "Couldn't write '%s'\n", "CONFIG.DAT", errno);
	bool ok = write_record(f.get(), &syscfg, configrec_len) &&
	          (tail.empty() || write_record(f.get(), tail.data(), tail.size()));
	int err = errno;
	if (!file_sync(f.get()) && ok)
		ok = false, err = errno;
	if (!close_written(f.release()) && ok)
		ok = false, err = errno;
	// The finishing run relies on CONFIG.DAT.$$$ being on the disk before
	// USER.QSC takes its name, and the two usually lie in different folders.
	if (!ok || !folder_sync(ur.cft))
		return fail_reason(ureform_trouble, "Couldn't write '%s'\n", "CONFIG.DAT", ok ? errno : err);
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
	std::string sut_shown = temp_of(ur.sun);
	ur.sud = beside_list(ur.sun);
	ur.sut = temp_of(ur.sud);
	errno = 0;
	if (!host_remove(ur.sut))
		return fail_reason(ureform_trouble, "Couldn't remove '%s'\n", sut_shown, errno);
	if (!file_link(ur.oud, ur.sut) && !copy_file(ur.oud, ur.sut))
		return unrenamed(ur.oun, ur.sun, errno);
	if (!host_replace(ur.sut, ur.sud))
		return unrenamed(ur.oun, ur.sun, errno);
	// When USER.OLD was already a name of this list (a run stopped after
	// this step), the rename did nothing and the temporary name is left.
	if (!host_remove(ur.sut))
		return fail_reason(ureform_trouble, "Couldn't remove '%s'\n", sut_shown, errno);
	ur.sut.clear();
	return ureform_ok;
}

// Once USER.QSC has its name the folder counts as converted; a step after
// it that fails is finished by the next run.
static int unfinished(const std::string &from, const std::string &to, int err)
{
	unrenamed(from, to, err);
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
	errno = 0;
	if (!host_replace(ur.qft, ur.qfd))
		return unrenamed(temp_of(ur.qfn), ur.qfn, errno);
	ur.converted = true;
	if (!host_replace(ur.nud, ur.oud))
		return unfinished(ur.nun, ur.oun, errno);
	if (!host_replace(ur.cft, ur.cfd))
		return unfinished(temp_of("CONFIG.DAT"), "CONFIG.DAT", errno);
	return ureform_ok;
}

// Removes a file this run made; a name that is already gone is fine.
static void drop(const std::string &path, const std::string &shown)
{
	errno = 0;
	if (!path.empty() && !host_remove(path))
		fail_reason(ureform_trouble, "Couldn't remove '%s'\n", shown, errno);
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
	drop(ur.qft, temp_of(ur.qfn));
	drop(ur.nud, ur.nun);
	drop(ur.cft, temp_of("CONFIG.DAT"));
	drop(ur.sut, temp_of(ur.sun));
}

bool c_old_to_new1()
{
	if (c_open() != ureform_ok)
		return false;
	int status = c_convert();
	if (status == ureform_ok)
		status = c_finish_files();
	// An interrupt noted from here on waits for the commit's end: the
	// renames belong together.
	if (status == ureform_ok && interrupted())
		status = fail(ureform_trouble, "%s", interrupted_line);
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
	std::string cfd = host_new("CONFIG.DAT"), cft = temp_of(cfd);
	if (!host_is_file(cft))
		return ureform_ok;
	std::printf("Finishing the conversion that was interrupted.\n");
	std::string nud = beside_list(ur.nun), oud = host_find(disk(ur.oun));
	errno = 0;
	if (host_is_file(nud) && !host_replace(nud, oud.empty() ? host_new(disk(ur.oun)) : host_target(oud)))
		return unfinished(ur.nun, ur.oun, errno);
	if (!host_replace(cft, cfd))
		return unfinished(temp_of("CONFIG.DAT"), "CONFIG.DAT", errno);
	return ureform_ok;
}

// A run cut short where it stands (it ran out of memory) ends as a failure
// at that point would: before USER.QSC took its name what it made goes,
// after it the next run finishes the job.
static void ureform_abandon()
{
	if (!ur.converted)
		c_abandon();
	else
		fail(ureform_trouble, "Run ureform again to finish the conversion.\n");
}

enum { opt_drive, opt_count };
static const cmd_option options[] = {
	{"drive", 0, "X:=FOLDER", "a folder stored on drive X: is read from FOLDER", true, host_drive_ok},
};
static_assert(std::size(options) == opt_count);

static const cmd_tool tool = {
	"ureform",
	options,
	false,
	ureform_trouble,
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
	false,
	ureform_abandon,
};

static int ureform_run()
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
		return fail(ureform_trouble, "Put USER.OLD back as USER.LST to convert again, or restore USER.QSC.\n");
	}
	if (c_check_old_struct()) {
		std::printf("Your current userrec format is unknown.\n");
		std::printf("try running convert.exe first,\n");
		return ureform_trouble;
	}
	if (ur.geo.len > qfl_max)
		return fail(ureform_trouble, "Quick-scan record of %lu bytes is too long.\n", ur.geo.len);
	if (!c_old_to_new1())
		return ureform_trouble;
	std::printf("Userlist converted.\n");
	return ureform_ok;
}

// Whatever becomes of standard output (a pager that quit, a full disk
// under a log), the conversion goes on and its status is the run's; an
// interrupt is noted and stops it at a point where nothing is half done.
static int ureform_go(const cmd_result &)
{
	interrupts_catch();
	console_unbroken();
	return console_finish_job(ureform_run());
}

int ureform_main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, ureform_go);
}
