#include "qscsplit.h"

#include "cmdline.h"
#include "console.h"
#include "fail.h"
#include "hostopen.h"
#include "hostpath.h"
#include "hostsignal.h"
#include "iofault.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>

// An old record holds the words of message bases 0 to 63 in two halves:
// qscn and qscnptr (whose 33rd pointer no program reads) for bases 0 to 31,
// qscn2 and qscnptr2 for bases 32 to 63.
constexpr int half_bases = std::extent_v<decltype(olduserrec::qscnptr2)>;
constexpr int split_bases = 2 * half_bases;
constexpr int split_bit_words = 2;   // qscn and qscn2
constexpr int qscan_bit_words = std::extent_v<decltype(qscanrec::qscn)>;
constexpr int qscan_ptrs = std::extent_v<decltype(qscanrec::qscnptr)>;
// The pointers of the bases an old record has none for start as 1.
enum { unsplit_ptr = 1 };
// Records written between hints to start writing them to the disk (about
// 2 MB), so that the flush at the end has little left to wait for.
enum { writeback_records = 2048 };

qscsplit_state qs;

qscanrec prepared_user2()
{
	qscanrec user2;
	std::memset(&user2, 0, sizeof user2);
	for (int i1 = split_bases; i1 < qscan_ptrs; i1++)
		user2.qscnptr[i1] = unsplit_ptr;
	return user2;
}

qscanrec split_user(const olduserrec &user, const qscanrec &user2)
{
	qscanrec split = user2;
	split.qscn[0] = user.qscn;
	split.qscn[1] = user.qscn2;
	for (int i1 = split_bit_words; i1 < qscan_bit_words; i1++)
		split.qscn[i1] = 0xFFFFFFFFu;
	for (int i1 = 0; i1 < half_bases; i1++)
		split.qscnptr[i1] = user.qscnptr[i1];
	for (int i1 = half_bases; i1 < split_bases; i1++)
		split.qscnptr[i1] = user.qscnptr2[i1 - half_bases];
	return split;
}

// "Processing User %d of %d...\r" for user n of num, put together by hand:
// it is printed for every record, and printf's parsing of the format costs
// more than the rest of a record's work.
static void show_progress(long long n)
{
	enum { digits = 20 };   // the most a long long needs
	char line[16 + digits + 4 + digits + 4], *p = line;
	std::memcpy(p, "Processing User ", 16);
	p = std::to_chars(p + 16, p + 16 + digits, n).ptr;
	std::memcpy(p, " of ", 4);
	p = std::to_chars(p + 4, p + 4 + digits, qs.num).ptr;
	std::memcpy(p, "...\r", 4);
	std::fwrite(line, 1, static_cast<std::size_t>(p + 4 - line), stdout);
}

// Opened for writing too, as the host does, though it is only read: a
// list that may not be written counts as missing.
static bool open_users()
{
	int err;
	qs.f = host_open_as("USER.LST", host_access::as_host, err);
	long long len = qs.f ? file_length(qs.f.get()) : -1;
	if (len < 0) {
		fail_reason(qscsplit_failed, "%s NOT FOUND.\n", "USER.LST", qs.f ? errno : err);
		if (!note_if_unwritable("USER.LST", "USER.LST") && host_find("USER.LST").empty())
			note("(qscsplit is run in the data folder, where USER.LST lies)\n");
		return false;
	}
	qs.buffers.reset(new qscsplit_buffers);
	std::setvbuf(qs.f.get(), qs.buffers->in, _IOFBF, qscsplit_buffers::size);
	qs.num = len / userrec_len;
	return true;
}

// The new list is written beside the old one and takes its name only when
// it is complete, so QSCAN.LST is never a short one. An old QSCAN.LST that
// may not be written, or a folder of that name, is not replaced: it could
// not be opened for writing either.
static bool create_qscan()
{
	const char *message = "Couldn't create '%s'\n";
	qs.qsn = host_new("QSCAN.LST");
	errno = 0;
	if (host_exists(qs.qsn) && !host_is_file(qs.qsn)) {
		fail_reason(qscsplit_failed, message, "QSCAN.LST", EISDIR);
		return false;
	}
	if (!file_replaceable(qs.qsn)) {
		fail_reason(qscsplit_failed, message, "QSCAN.LST", errno);
		note_if_unwritable("QSCAN.LST", "QSCAN.LST");
		return false;
	}
	errno = 0;
	qs.f2.reset(safe_create(qs.qsn, qs.tmp));
	if (!qs.f2) {
		fail_reason(qscsplit_failed, message, "QSCAN.LST", errno);
		return false;
	}
	std::setvbuf(qs.f2.get(), qs.buffers->out, _IOFBF, qscsplit_buffers::size);
	file_reserve(qs.f2.get(), qs.num * static_cast<long long>(qscanrec_len));
	return true;
}

// One QSCAN.LST record for each user record; the failure status, with
// its message printed, when a read or a write fails.
static int split_all()
{
	qs.user2 = prepared_user2();
	for (long long i = 0; i < qs.num; i++) {
		if (interrupted())
			return fail(qscsplit_failed, "Interrupted: nothing was written.\n");
		show_progress(i + 1);
		console_progress();
		// Whatever became of the progress line, a reason is the next call's.
		errno = 0;
		if (!read_record(qs.f.get(), &qs.user, userrec_len))
			return fail_reason(qscsplit_failed, "Error reading %s\n", "USER.LST", errno);
		const qscanrec split = split_user(qs.user, qs.user2);
		if (!write_record(qs.f2.get(), &split, qscanrec_len) ||
		    ((i + 1) % qs.writeback_every == 0 && !file_writeback(qs.f2.get())))
			return fail_reason(qscsplit_failed, "Error writing %s\n", "QSCAN.LST", errno);
	}
	return qscsplit_done;
}

static int run()
{
	if (!open_users() || !create_qscan())
		return qscsplit_failed;
	std::printf("\r");
	int status = split_all();
	if (status != qscsplit_done) {
		safe_abandon(qs.f2.release(), qs.tmp);
		return status;
	}
	errno = 0;
	if (!safe_commit(qs.f2.release(), qs.tmp, qs.qsn))
		return fail_reason(qscsplit_failed, "Error writing %s\n", "QSCAN.LST", errno);
	// The last progress line stays on a terminal; the prompt goes below it.
	if (console_is_terminal())
		std::printf("\n");
	return qscsplit_done;
}

int qscsplit_main()
{
	qs = qscsplit_state{};
	qs.writeback_every = std::max(1L, test_setting("writeback_every", writeback_records));
	int status = run();
	// Closed here, while the buffer it uses is still there.
	qs.f.reset();
	return status;
}

// A run cut short where it stands (it ran out of memory) ends as a failed
// write would: the new QSCAN.LST closed and removed, the old one kept. Cut
// short in the commit, the stream is the commit's; a temporary name that
// took its place is gone already.
static void qscsplit_abandon()
{
	if (qs.f2)
		safe_abandon(qs.f2.release(), qs.tmp);
	else if (!qs.tmp.empty())
		host_remove(qs.tmp);
	qs.f.reset();
}

static const cmd_tool tool = {
	"qscsplit",
	{},
	false,
	qscsplit_failed,
	R"(Usage: qscsplit [OPTION]...
Moves the quick-scan words out of the records of a user list of the
earliest layout (USER.LST) into QSCAN.LST, one 1048-byte record for each
user record. Run it in the BBS's data folder, where USER.LST lies.
)",
	R"(Exit status: 1 when QSCAN.LST was written (what the BBS's upgrade expects);
2 when nothing usable was written, with a message saying why, or when the
command line was refused.
)",
	-1,
	false,
	qscsplit_abandon,
};

// Whatever becomes of standard output (a pager that quit, a full disk
// under a log), the split goes on and its status is the run's; an
// interrupt is noted and stops it before the next record, the old
// QSCAN.LST kept.
static int qscsplit_go(const cmd_result &)
{
	interrupts_catch();
	console_unbroken();
	return console_finish_job(qscsplit_main());
}

int qscsplit_command(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, qscsplit_go);
}
