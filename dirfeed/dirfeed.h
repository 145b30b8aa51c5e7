// dirfeed: imports a directory's FILES.BBS list into its entry file.
//
// The entry file <filename>.DIR is an array of uploadsrec: record 0 is a
// header whose numbytes holds the number of entries, records 1 to numf are
// the entries, the newest first. A new entry always goes in at record 1.
//
// The run keeps the entry file in memory: the entries it had when the run
// began, and those this run adds, in the order of their lines. The file on
// disk is replaced whole (crash-safely) from that state; a stopped run
// leaves it as before the run or as at its last replacement.
#ifndef DIRFEED_DIRFEED_H
#define DIRFEED_DIRFEED_H

#include "dialect.h"
#include "hostfolder.h"
#include "hostpath.h"
#include "records.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

enum {
	list_piece = 249,   // the host reads FILES.BBS in pieces this long
	format_auto = -1,   // the list format that reads the dialects of dialect.h
};

enum { charset_auto, charset_cp437, charset_utf8 };

// The aligned name, as an entry's filename holds it: the name part, a dot,
// the extension, blank-padded.
enum : std::size_t {
	aligned_base = 8,
	aligned_ext = 3,
	aligned_len = aligned_base + 1 + aligned_ext,
};
static_assert(aligned_len == sizeof(uploadsrec::filename) - 1);

// A slot of the index of entry names: ref 0 free, k > 0 old entry k,
// k < 0 added[-k - 1]; hash, that of the entry's name.
struct name_slot {
	int ref;
	uint32_t hash;
};

// The whole state of a run. It starts as zero; dirfeed_main starts a run
// by assigning a fresh value.
struct dirfeed_state {
	configrec syscfg;                        // CONFIG.DAT as read
	std::vector<directoryrec> directories;   // DIRS.DAT's whole records

	std::string dlname;                               // the entry file as the host names it, for messages
	std::string dlpath;                               // its spelling on disk
	std::vector<char> dlfile;                         // its bytes when the run began (a header at least)
	int oldf;                                         // the entries among them
	std::deque<uploadsrec> added;                     // entries added by this run, oldest first
	                                                  // (in blocks: no copy of them all as they grow)
	int numf;                                         // oldf + added.size()
	std::size_t saved;                                // of added, those the file on disk holds
	std::vector<name_slot> index;                     // hash slots of the entries whose names hold no "?"
	std::size_t indexed;                              // the slots taken
	std::vector<std::string> wild;                    // the names of the entries that hold "?"
	std::chrono::steady_clock::time_point replaced;   // the last replacement, or the run's start
	std::time_t dated;                                // the second that date was formatted for
	char date[sizeof(uploadsrec::date)];              // the local date then, MM/DD/YY
	long commit_ms;                                   // the file is replaced at least this often

	std::string listfolder;   // the folder whose listing is in listing
	std::string listdisk;     // its spelling on disk
	folder_ptr listdir;       // it, open for finding files in it
	host_listing listing;     // its entries, once listing_read
	bool listing_read;
	bool listed;   // listfolder was looked up (listdir open when it is there)

	bool dry;                                // --dry-run: nothing is created or written
	bool diz;                                // --diz: a line without a description takes its archive's
	bool diz_first;                          // --diz-first: the archive's description wins
	bool scan;                               // --scan: the folder's unlisted files are taken too
	int charset;                             // the list's: charset_auto, charset_cp437, charset_utf8
	std::vector<std::string> names_listed;   // under --scan, the aligned names of the list's lines
	struct {
		int already, not_found, bare, not_dos, too_large, full;
	} count;      // the lines of each outcome but "added"
	bool cut;     // an interrupt ended the import
	int status;   // exit status once the import ends
};

extern dirfeed_state feed;

// The number of directories in the table.
inline int num_dirs()
{
	return static_cast<int>(feed.directories.size());
}

// Opens (creating it when missing) the entry file of directory dn and
// loads it into the run's fresh state; false after a message when it
// cannot be used. A dry run opens it for reading only, and takes a missing
// or too short one as empty once it has checked that the real run could
// make it.
bool dliscan1(int dn);

char upcase(char ch);
// Rewrites s (at least aligned_len + 1 bytes) into its aligned form.
void align(char *s);
// 1 when the first aligned_len characters of s1 and s2 match, "?" matching
// anything.
int compare(const char *s1, const char *s2);
// Record number (1 to numf) of the newest entry matching s, or -1.
int recno(const char *s);
// True when an entry matches the aligned name s: at once for a name
// without "?", through recno for one with.
bool known(const char *s);
// Entry k (1 to numf), newest first.
const uploadsrec &entry(int k);

// The entry's date field for the local time t: MM/DD/YY.
void format_date(const std::tm &t, char date[sizeof(uploadsrec::date)]);
// The file an aligned name stands for; "" for a wildcard or blank name.
std::string plain_name(const char *aligned);

// One piece of FILES.BBS read under the DOS text rules into buf (at least
// list_piece + 1 bytes): carriage returns dropped, Ctrl-Z ends the file, at
// most list_piece characters, the line feed kept; the rest of a longer
// line is passed over. 1 for a piece, 0 at the end of the list, -1 when a
// read fails (a signal that breaks off a waiting read included).
int read_piece(std::FILE *f, char *buf);
// The same over a list held in memory, from byte at on.
struct list_text {
	std::string bytes;
	std::size_t at;
};
int read_piece(list_text &t, char *buf);
// Cuts a piece into the file name and the description under the word rules
// of the format; false when the line is to be skipped without a message.
// fn is empty after a line that is no candidate, and holds the name after
// one that names a file but gives no description.
bool split_line(const char *line, int type, std::string &fn, std::string &desc);

// One entry of the list, whatever its format.
struct listed {
	std::string fn, desc;
	bool described;   // false: the line names a file but gives no description
	                  // at all (desc is empty)
};

// The reading of one list in format type (words to skip, or format_auto).
struct list_state {
	std::FILE *f;
	list_text *text;   // when not nullptr, the list as read whole into memory
	int type;
	char line[list_piece + 1];
	auto_state dialect;
	auto_entry held;
	bool ended;    // no more entries: the list ended, a read failed, or an interrupt
	bool failed;   // a read failed, err its reason
	bool cut;      // an interrupt stopped the reading
	int err;
};

// The next entry of the list: false when there is none. An interrupt
// ends the list before the next read; an entry that the dialect reader
// holds then, whose continuations may still be to come, is not given.
bool next_listed(list_state &ls, listed &out);

// Imports the FILES.BBS of directory dn, skipping type words after each
// name, or reading its dialect for format_auto; returns the run's exit
// status.
int upload_files(int dn, int type);
// The steps of one line, a file name fn and its description desc: true to
// go on with the next line, false to end the import (a replacement of the
// entry file failed, or the directory is full).
//   maybe_upload  aligns fn and passes over a name the directory holds;
//   upload_file   for an aligned fn, measures the file in dn's folder and
//                 adds its entry.
// described is false for a line that gives no description at all.
bool maybe_upload(const char *fn, int dn, const char *desc, bool described = true);
bool upload_file(const char *fn, int dn, const char *desc, bool described = true);

// True when name is a DOS file name: 1 to 8 characters, then perhaps a dot
// and 1 to 3 more, each a letter, a digit or one of DOS's signs.
bool dos_name(const std::string &name);

// The whole run, the command line read as the program reads it; returns
// the exit status.
int dirfeed_main(int argc, char **argv);

#endif
