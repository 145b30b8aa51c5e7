// subroll: prints the listing of the host's message bases (SUBS.DAT).
#ifndef SUBROLL_SUBROLL_H
#define SUBROLL_SUBROLL_H

#include "records.h"

#include <string>

enum { max_bases = 254 };   // the host lists at most this many bases

// Everything one run holds. It starts as zero, and each run begins by
// assigning it a fresh value.
struct subroll_state {
	configrec syscfg;   // CONFIG.DAT as read
	subboardrec subboards[max_bases];
	int16_t num_subs;   // whole records read into subboards
	bool to_console;    // the page goes to standard output, where
	                    // a terminal gets its texts as console_text
};
extern subroll_state sr;

// Number of bytes of value 3 in st. In the host's texts that byte starts a
// colour code, which its console shows in no column; the listing gives a
// name one more blank for each, as the host's own listing does.
int16_t spaces(const char *st);
// The AR column: the letter of the highest set bit of ar, or "" for 0.
void ar_text(uint16_t ar, char s2[3]);
// The listing row of base i (0-based), ending in "\r\n".
std::string base_row(int i, const subboardrec &sub);
// The whole page of sr as the program writes it to a text stream, before
// the stream turns each line feed into CR LF.
std::string listing();

// The whole run, the page going to output: the printer for "", standard
// output for "-", else that file. Returns the exit status.
int subroll_run(const std::string &output);
// Reads the command line (help, version, -o, --drive), then runs; returns
// the exit status.
int subroll_command(int argc, char **argv);

#endif
