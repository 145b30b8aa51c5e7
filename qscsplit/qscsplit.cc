#include "qscsplit.h"

#include "hostfile.h"
#include "hostpath.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// Pointers of message bases 64 to 253: no old record has them, and 1 is
// what every one of them starts as.
enum { first_unsplit = 64, unsplit_ptr = 1 };
// Records written between hints to start writing them to the disk (about
// 2 MB), so that the flush at the end has little left to wait for.
enum { writeback_every = 2048 };

long long num;
olduserrec user;
qscanrec user2;

static char inbuf[1 << 20], outbuf[1 << 20];

void prepare_user2()
{
	for (int i1 = first_unsplit; i1 < 254; i1++)
		user2.qscnptr[i1] = unsplit_ptr;
}

void split_user()
{
	user2.qscn[0] = user.qscn;
	user2.qscn[1] = user.qscn2;
	for (int i1 = 2; i1 < 8; i1++)
		user2.qscn[i1] = 0xFFFFFFFFu;
	for (int i1 = 0; i1 < 32; i1++)
		user2.qscnptr[i1] = user.qscnptr[i1];
	for (int i1 = 32; i1 < 64; i1++)
		user2.qscnptr[i1] = user.qscnptr2[i1 - 32];
}

// "Processing User %d of %d...\r" for user n of num, put together by hand:
// it is printed for every record, and printf's parsing of the format costs
// more than the rest of a record's work.
static void show_progress(long long n)
{
	enum { digits = 20 };       // the most a long long needs
	char line[16 + digits + 4 + digits + 4], *p = line;
	std::memcpy(p, "Processing User ", 16);
	p = std::to_chars(p + 16, p + 16 + digits, n).ptr;
	std::memcpy(p, " of ", 4);
	p = std::to_chars(p + 4, p + 4 + digits, num).ptr;
	std::memcpy(p, "...\r", 4);
	std::fwrite(line, 1, static_cast<std::size_t>(p + 4 - line), stdout);
}

void qscsplit_reset()
{
	num = 0;
	std::memset(&user, 0, sizeof user);
	std::memset(&user2, 0, sizeof user2);
}

int qscsplit_main()
{
	// Opened for writing too, as the host does, though it is only read: a
	// list that may not be written counts as missing.
	std::FILE *f = host_open("USER.LST", "r+b");
	long long len = f ? file_length(f) : -1;
	if (len < 0) {
		if (f)
			std::fclose(f);
		std::printf("USER.LST NOT FOUND.\n");
		return qscsplit_failed;
	}
	std::setvbuf(f, inbuf, _IOFBF, sizeof inbuf);
	num = len / userrec_len;

	// The new list is written beside the old one and takes its name only
	// when it is complete, so QSCAN.LST is never a short one.
	// An old QSCAN.LST that may not be written, or a folder of that name,
	// is not replaced: it could not be opened for writing either.
	std::string qsn = host_new("QSCAN.LST"), tmp;
	bool in_way = host_exists(qsn) && (!host_is_file(qsn) || access(qsn.c_str(), W_OK) != 0);
	std::FILE *f2 = in_way ? nullptr : safe_create(qsn, tmp);
	if (!f2) {
		std::fclose(f);
		std::printf("Couldn't create 'QSCAN.LST'\n");
		return qscsplit_failed;
	}
	std::setvbuf(f2, outbuf, _IOFBF, sizeof outbuf);
	file_reserve(f2, num * static_cast<long long>(qscanrec_len));

	std::printf("\r");
	prepare_user2();
	const char *trouble = nullptr;
	for (long long i = 0; i < num && !trouble; i++) {
		show_progress(i + 1);
		if (std::fread(&user, userrec_len, 1, f) != 1) {
			trouble = "Error reading USER.LST\n";
			break;
		}
		split_user();
		if (std::fwrite(&user2, qscanrec_len, 1, f2) != 1 ||
		    (i % writeback_every == writeback_every - 1 && !file_writeback(f2)))
			trouble = "Error writing QSCAN.LST\n";
	}
	if (trouble) {
		safe_abandon(f2, tmp);
	} else if (!safe_commit(f2, tmp, qsn)) {
		trouble = "Error writing QSCAN.LST\n";
	}
	std::fclose(f);
	if (trouble) {
		std::printf("%s", trouble);
		return qscsplit_failed;
	}
	return qscsplit_done;
}
