#include "qscsplit.h"

#include "hostfile.h"
#include "hostpath.h"
#include "writeback.h"

#include <cstdio>
#include <cstring>
#include <string>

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
	std::string qsn = host_new("QSCAN.LST"), tmp;
	std::FILE *f2 = safe_create(qsn, tmp);
	if (!f2) {
		std::fclose(f);
		std::printf("Couldn't create 'QSCAN.LST'\n");
		return qscsplit_failed;
	}
	std::setvbuf(f2, outbuf, _IOFBF, sizeof outbuf);

	std::printf("\r");
	prepare_user2();
	const char *trouble = nullptr;
	for (long long i = 0; i < num && !trouble; i++) {
		std::printf("Processing User %lld of %lld...\r", i + 1, num);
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
