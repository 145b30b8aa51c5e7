// qscsplit: takes the quick-scan words out of the records of an old-layout
// USER.LST and writes them, one qscanrec per user record, to QSCAN.LST.
// Both files are those of the current folder (the BBS's data folder).
#ifndef QSCSPLIT_QSCSPLIT_H
#define QSCSPLIT_QSCSPLIT_H

#include "hostfile.h"
#include "records.h"

#include <memory>
#include <string>

enum {
	qscsplit_done = 1,     // a completed run; the upgrade path expects 1
	qscsplit_failed = 2,   // nothing usable was written
};

// The record that every QSCAN.LST record starts from: the entries that no
// user record supplies are set here, once, and carried by every record.
qscanrec prepared_user2();
// user2 with the quick-scan words of user put in; the entries that user
// does not supply are user2's own.
qscanrec split_user(const olduserrec &user, const qscanrec &user2);

// Everything one run holds. It starts as zero, and each run begins by
// assigning it a fresh value.
// The buffers of the two streams, page-aligned: the system copies a read
// into a buffer that starts off a page boundary markedly slower.
struct qscsplit_buffers {
	enum { size = 1 << 20 };
	alignas(4096) char in[size], out[size];
};

struct qscsplit_state {
	long long num;                               // whole records of USER.LST, each handled
	long writeback_every;                        // records between hints to start writing
	olduserrec user;                             // the user record just read
	qscanrec user2;                              // the record being built; never cleared
	std::string qsn, tmp;                        // QSCAN.LST as spelt on disk, and its temporary file
	std::unique_ptr<qscsplit_buffers> buffers;   // declared before the streams
	file_ptr f;                                  // USER.LST, read
	file_ptr f2;                                 // the new QSCAN.LST, written
};
extern qscsplit_state qs;

// The whole run; returns the exit status.
int qscsplit_main();
// Reads the command line (help and version only), then runs; returns the
// exit status.
int qscsplit_command(int argc, char **argv);

#endif
