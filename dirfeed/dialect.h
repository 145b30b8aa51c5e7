// The file lists that CD-ROMs and BBS file areas carry: a line names a
// file, columns follow in any order (sizes, dates, times, download
// counters), perhaps a marker, then the description, which may go on in
// indented lines below. The reader takes the list one piece at a time, as
// read_piece gives it, and gives an entry once the line after it shows
// that the entry is complete: one line of lookahead, nothing else kept.
//
// Columns count from 0 at the start of the piece; a tab moves to the next
// multiple of 8, every other byte takes one column.
#ifndef DIRFEED_DIALECT_H
#define DIRFEED_DIALECT_H

#include <string>

// True when a line may name a file: its first byte is a printable ASCII
// character or 0x7F. The host takes the bytes 0x21 to 0x7F as the start of
// a name; 0x7F (DEL) is a control byte but lies inside that range, so it is
// let through as the host lets it. A line that starts with a blank, a tab,
// another control byte or a byte above 127 names no file.
inline bool candidate_line(const char *line)
{
	unsigned char first = static_cast<unsigned char>(line[0]);
	return first >= 0x21 && first <= 0x7F;
}

enum {
	dialect_desc_max = 2000,   // a description stops growing here, however many lines continue it
};

struct dialect_entry {
	std::string name;   // the first word, or a padded 8.3 name without its blanks
	std::string desc;   // blanks and tabs made single blanks, continuations joined
	bool bare;          // the line ended right after its last word taken and no line
	                    // continued it: it gave no description at all (desc is empty)
};

// The reading of one list. It starts as zero (dialect_state{}).
struct dialect_state {
	bool open;   // held is an entry that the next line may continue
	dialect_entry held;
	int column;   // where held's description began; -1 while it has none
};

// Reads one piece. True when it completes the entry held until now, which
// is then in out; the piece itself is taken as a continuation of that
// entry, as the start of a new one, or passed over.
bool dialect_line(dialect_state &st, const char *piece, dialect_entry &out);
// At the end of the list: true when an entry was still held, in out.
bool dialect_end(dialect_state &st, dialect_entry &out);

#endif
