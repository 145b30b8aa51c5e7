// dirfeed: imports a directory's FILES.BBS list into its entry file.
//
// The entry file <filename>.DIR is an array of uploadsrec: record 0 is a
// header whose numbytes holds the number of entries, records 1 to numf are
// the entries, the newest first. A new entry always goes in at record 1.
#ifndef DIRFEED_DIRFEED_H
#define DIRFEED_DIRFEED_H

#include "records.h"

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

enum {
	max_entries = 32767,         // numf is a 16-bit signed count on the host
	list_piece = 249,            // the host reads FILES.BBS in pieces this long
};

extern configrec syscfg;         // CONFIG.DAT as read
extern directoryrec *directories;  // DIRS.DAT, whole
extern int num_dirs;             // whole records in directories
extern int listdn;               // the directory being imported into
extern int filestype;            // words skipped after the name: 0, 1 or 2
extern int dlf;                  // entry file handle: 0 never opened, -1 closed
extern int numf;                 // entries in the open entry file

// Opens (creating it when missing) the entry file of directory dn and
// loads it; false after a message when it cannot be used.
bool dliscan1(int dn);
void closedl();

char upcase(char ch);
// Rewrites s (at least 13 bytes) into its aligned 12-character form.
void align(char *s);
// 1 when the first 12 characters of s1 and s2 match, "?" matching anything.
int compare(const char *s1, const char *s2);
// Record number (1 to numf) of the newest entry matching s, or -1.
int recno(const char *s);

// The entry's date field for the local time t: MM/DD/YY.
void format_date(const std::tm &t, char date[9]);
// The file an aligned name stands for; "" for a wildcard or blank name.
std::string plain_name(const char *aligned);

// One piece of FILES.BBS read under the DOS text rules into buf (at least
// list_piece + 1 bytes): carriage returns dropped, Ctrl-Z ends the file, at
// most list_piece characters, the line feed kept. False at the end of the
// list or on a read error (see std::ferror).
bool read_piece(std::FILE *f, char *buf);
// Cuts a piece into the file name and the description under the word rules
// of the format; false when the line is to be skipped without a message.
bool split_line(const char *line, int type, std::string &fn, std::string &desc);

int upload_files(int dn, int type);
int maybe_upload(const char *fn, int dn, const char *desc);
int upload_file(const char *fn, int dn, const char *desc);

// Clears the module state, as a fresh process has it.
void dirfeed_reset();
// The whole run; returns the exit status.
int dirfeed_main(int argc, char **argv);

#endif
