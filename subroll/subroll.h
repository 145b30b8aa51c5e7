// subroll: prints the listing of the host's message bases (SUBS.DAT).
#ifndef SUBROLL_SUBROLL_H
#define SUBROLL_SUBROLL_H

#include "records.h"

#include <string>

enum { max_bases = 254 };      // the host lists at most this many bases

extern configrec syscfg;       // CONFIG.DAT as read
extern subboardrec subboards[max_bases];
extern int16_t num_subs;       // whole records read into subboards

// Number of bytes of value 3 in st.
int16_t spaces(const char *st);
// The AR column: the letter of the highest set bit of ar, or "" for 0.
void ar_text(uint16_t ar, char s2[3]);
// The listing row of base i (0-based), ending in "\r\n".
std::string base_row(int i, const subboardrec &sub);
// The whole page as the program writes it to the text stream, before the
// stream turns each line feed into CR LF.
std::string listing();
// Hands the page to the printer; false when it could not be printed.
bool print_page(const std::string &page);

// Clears the module state, as a fresh process has it.
void subroll_reset();
// The whole run; returns the exit status.
int subroll_main();

#endif
