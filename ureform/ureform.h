// ureform: converts the user list (middle layout) and QSCAN.LST into a
// new1 user list and USER.QSC, and records the new settings in CONFIG.DAT.
// Run from the BBS's main folder; the data files lie in the data folder
// that CONFIG.DAT names.
#ifndef UREFORM_UREFORM_H
#define UREFORM_UREFORM_H

#include "records.h"

#include <cstdint>
#include <cstdio>
#include <string>

enum {
	ureform_ok = 0,              // converted, or converted already
	ureform_trouble = 1,         // anything else; the data folder unconverted
};

extern configrec syscfg;       // CONFIG.DAT as loaded, then as it is stored
extern std::string oun, nun, qfn, sun, qsn;  // USER.LST .NEW .QSC .OLD, QSCAN.LST
extern std::FILE *ouf, *nuf, *qf, *qsf;      // their handles while converting
extern unsigned long qfl_need; // 4 x (S + Ws + Wd + 1), before it is cut to 16 bits
extern uint16_t qfl;           // length of a USER.QSC record
extern uint32_t *qsc;          // the USER.QSC record buffer, qfl bytes
extern uint32_t *qsc_n, *qsc_q, *qsc_p;      // its directory, bit and pointer parts

// Loads CONFIG.DAT, forms the five paths, applies the defaults and sizes
// the quick-scan record.
void c_setup();
// 1 when s names a file (a folder does not count), else 0.
int exist(const std::string &s);
// 1 when anything at all exists under qfn, else 0.
int c_check();
// 0 when syscfg describes a user-record layout this program reads, else 1.
int c_check_old_struct();
// Converts the user list and the quick-scan file; true once it ran to its
// end and the data folder is converted.
bool c_old_to_new1();

// The new1 record for the middle-layout record old.
userrec convert_user(const olduserrec2 &old);
// Fills the USER.QSC record buffer from a user record and its QSCAN.LST
// record (nullptr when the user has none).
void fill_qsc(const olduserrec2 &old, const oldqscanrec *qscn);

// Clears the module state, as a fresh process has it.
void ureform_reset();
// The whole run; returns the exit status.
int ureform_main();

#endif
