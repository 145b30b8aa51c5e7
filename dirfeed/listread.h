// The reading of a FILES.BBS: the DOS text rules (pieces of a line), the
// word rules of the host's three formats, and the dialects' reader
// (dialect.h) that the fourth feeds, in memory that does not grow with the
// list.
#ifndef DIRFEED_LISTREAD_H
#define DIRFEED_LISTREAD_H

#include "dialect.h"

#include <cstdio>
#include <string>

enum {
	list_piece = 249,   // the host reads FILES.BBS in pieces this long
	format_auto = -1,   // the list format that reads the dialects of dialect.h
};

// A list read under the DOS text rules: as its bytes are (CP437), or, with
// utf8, as UTF-8 text read into CP437 (cp437_from_utf8 of the whole list,
// its byte-order mark dropped, converted a line at a time).
struct dos_text {
	std::FILE *f;
	bool utf8;
	bool begun;          // the list's first bytes have been read
	std::string carry;   // under utf8: the bytes read of a character not yet complete
};

// One piece of the list read under the DOS text rules into buf (at least
// list_piece + 1 bytes): carriage returns dropped, Ctrl-Z ends the file, at
// most list_piece characters, the line feed kept; the rest of a longer
// line is passed over. 1 for a piece, 0 at the end of the list, -1 when a
// read fails (a signal that breaks off a waiting read included).
int read_piece(dos_text &t, char *buf);
// The same over a list read as its bytes are.
int read_piece(std::FILE *f, char *buf);

// Reads the list f, a regular file, once through in bounded memory: bom
// when it begins with the UTF-8 byte-order mark, utf8 when its bytes up to
// its first Ctrl-Z are UTF-8 text (cp437.h's utf8_text). Then back at its
// start. False, with errno the reason, when a read fails.
bool list_first_pass(std::FILE *f, bool &bom, bool &utf8);

// Cuts a piece into the file name and the description under the word rules
// of the format; false when the line is to be skipped without a message.
// fn is empty after a line that is no candidate (candidate_line), and holds
// the name after one that names a file but gives no description.
bool split_line(const char *line, int type, std::string &fn, std::string &desc);

// One entry of the list, whatever its format.
struct listed {
	std::string fn, desc;
	bool described;   // false: the line names a file but gives no description
	                  // at all (desc is empty)
};

// The reading of one list in format type (words to skip, or format_auto).
struct list_state {
	dos_text text;
	int type;
	char line[list_piece + 1];
	dialect_state dialect;
	dialect_entry held;
	bool ended;    // no more entries: the list ended, a read failed, or an interrupt
	bool failed;   // a read failed, err its reason
	bool cut;      // an interrupt stopped the reading
	int err;
};

// The next entry of the list: false when there is none. An interrupt
// ends the list before the next read; an entry that the dialect reader
// holds then, whose continuations may still be to come, is not given.
bool next_listed(list_state &ls, listed &out);

#endif
