// qscsplit: takes the quick-scan words out of the records of an old-layout
// USER.LST and writes them, one qscanrec per user record, to QSCAN.LST.
// Both files are those of the current folder (the BBS's data folder).
#ifndef QSCSPLIT_QSCSPLIT_H
#define QSCSPLIT_QSCSPLIT_H

#include "records.h"

enum {
	qscsplit_done = 1,           // a completed run; the upgrade path expects 1
	qscsplit_failed = 2,         // nothing usable was written
};

extern long long num;          // whole records of USER.LST, each handled
extern olduserrec user;        // the user record just read
extern qscanrec user2;         // the record being built; never cleared

// The entries of user2 that no user record supplies: set once, before the
// first record, and carried by every record written.
void prepare_user2();
// Puts the quick-scan words of user into user2.
void split_user();

// Clears the module state, as a fresh process has it.
void qscsplit_reset();
// The whole run; returns the exit status.
int qscsplit_main();

#endif
