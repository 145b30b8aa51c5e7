// ureform: converts the user list (middle layout) and QSCAN.LST into a
// new1 user list and USER.QSC, and records the new settings in CONFIG.DAT.
// Run from the BBS's main folder; the data files lie in the data folder
// that CONFIG.DAT names.
//
// The host's own names for the files are kept, paired by a stem; the
// letter after it says what the name holds: n the path as shown (built
// from the stored data folder), f the open file, d its spelling on disk,
// t the temporary file beside it while this run owns one.
//
//   stem          file          role in the conversion
//   ou (n f d)    USER.LST      the list read, records 1 on; at the end it
//                               holds the new list
//   qs (n f)      QSCAN.LST     read, record k for user k; left in place
//   nu (n f d)    USER.NEW      the new list while written; becomes USER.LST
//   qf (n d t)    USER.QSC      the new quick-scan file (qf itself the open
//                               file), written as USER.QSC.$$$; once it
//                               has its name the folder counts as converted
//   su (n d t)    USER.OLD      the old list's second name, made as
//                               USER.OLD.$$$
//   cf (d t)      CONFIG.DAT    the configuration, rewritten as CONFIG.DAT.$$$
//   qfl                         the length of one USER.QSC record
//   qsc                         the USER.QSC record being built; qsc_n,
//                               qsc_q and qsc_p are its directory-bit,
//                               base-bit and pointer parts
#ifndef UREFORM_UREFORM_H
#define UREFORM_UREFORM_H

#include "hostfile.h"
#include "records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum {
	ureform_ok = 0,        // converted, or converted already
	ureform_trouble = 1,   // anything else; the data folder unconverted
};

// The buffers of the four streams of a conversion, page-aligned. Input
// buffers of 256 KB ran faster than 1 MB ones (what a read puts there is
// still in the processor's cache when the records are copied out); smaller
// output buffers ran no faster.
struct ureform_buffers {
	enum { in = 1 << 18, out = 1 << 20 };
	alignas(4096) char ou[in], qs[in], nu[out], q[out];
};

// Everything a run keeps; c_setup starts a run from a fresh value.
struct ureform_state {
	configrec syscfg;                      // CONFIG.DAT as loaded, then as it is stored
	std::string oun, nun, qfn, sun, qsn;   // USER.LST .NEW .QSC .OLD, QSCAN.LST, as shown
	uint16_t stored_qscn_len;              // qscn_len as CONFIG.DAT held it
	qsc_geometry geo;                      // of a USER.QSC record, its length not cut to 16 bits
	uint16_t qfl;                          // length of a USER.QSC record
	std::vector<uint32_t> qsc;             // the USER.QSC record, qfl bytes
	uint32_t *qsc_n, *qsc_q, *qsc_p;       // its directory, bit and pointer parts
	// Declared before the handles, so that a stream is closed before the
	// buffer it writes from goes.
	std::unique_ptr<ureform_buffers> buffers;
	file_ptr ouf, qsf;   // USER.LST and QSCAN.LST while converting
	file_ptr nuf, qf;    // USER.NEW and USER.QSC.$$$ while written
	// Spellings on disk of the files of one conversion, and the temporary
	// names beside them; a temporary name is set while this run owns it.
	std::string oud, nud, qfd, qft, sud, sut, cfd, cft;
	bool converted;      // USER.QSC has its name: no way back
	long long missing;   // users without a QSCAN.LST record
};
extern ureform_state ur;

// Starts a fresh run: loads CONFIG.DAT, forms the five paths, applies the
// defaults and sizes the quick-scan record. ureform_trouble when CONFIG.DAT
// is there but cannot be read.
int c_setup();
// 1 when s names a file (a folder does not count); 0 when nothing or only
// a folder is there.
int exist(const std::string &s);
// 1 when anything at all (a folder too) is there under qfn; 0 when nothing
// is. With exist(qfn) it tells a converted folder.
int c_check();
// 1 when USER.QSC is gone but USER.OLD and the stored qscn_len show that
// the list was converted already (the run refuses); 0 otherwise.
int c_check_converted_before();
// 1 when syscfg describes a user-record layout this program does not know
// (the run refuses); 0 when it is one it reads (917 or 700 bytes, the
// fields where the middle layout has them, or unset).
int c_check_old_struct();
// Converts the user list and the quick-scan file; true once it ran to its
// end and the data folder is converted.
bool c_old_to_new1();

// The new1 record for the middle-layout record old.
userrec convert_user(const olduserrec2 &old);
// Fills the USER.QSC record buffer from a user record and its QSCAN.LST
// record (nullptr when the user has none).
void fill_qsc(const olduserrec2 &old, const oldqscanrec *qscn);

// The whole run with the program's arguments; returns the exit status.
int ureform_main(int argc, char **argv);

#endif
