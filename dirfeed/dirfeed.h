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
	max_entries = 32767,         // numf is a 16-bit signed count on the host
	list_piece = 249,            // the host reads FILES.BBS in pieces this long
};

// A slot of the index of entry names: ref 0 free, k > 0 old entry k,
// k < 0 added[-k - 1]; hash, that of the entry's name.
struct name_slot {
	int ref;
	uint32_t hash;
};

// The whole state of a run. It starts as zero; dirfeed_main starts a run
// by assigning a fresh value.
struct dirfeed_state {
	configrec syscfg;                       // CONFIG.DAT as read
	std::vector<directoryrec> directories;  // DIRS.DAT's whole records
	int num_dirs;                           // their number
	int listdn;                             // the directory being imported into
	int filestype;                          // words skipped after the name: 0, 1 or 2

	std::string dlname;                     // the entry file as the host names it, for messages
	std::string dlpath;                     // its spelling on disk
	std::vector<char> dlfile;               // its bytes when the run began (a header at least)
	int oldf;                               // the entries among them
	std::deque<uploadsrec> added;           // entries added by this run, oldest first
	                                        // (in blocks: no copy of them all as they grow)
	int numf;                               // oldf + added.size()
	std::size_t saved;                      // of added, those the file on disk holds
	std::vector<name_slot> index;           // hash slots of the entries whose names hold no "?"
	std::size_t indexed;                    // the slots taken
	std::vector<std::string> wild;          // the 12 name bytes of the entries with "?"
	std::chrono::steady_clock::time_point replaced;  // the last replacement, or the run's start
	std::time_t dated;                      // the second that date was formatted for
	char date[9];                           // the local date then, MM/DD/YY
	long commit_ms;                         // the file is replaced at least this often

	std::string listfolder;                 // the folder whose listing is in listing
	std::string listdisk;                   // its spelling on disk
	folder_ptr listdir;                     // it, open for finding files in it
	host_listing listing;                   // its entries, once listing_read
	bool listing_read;
	bool listed;                            // listfolder was looked up (listdir open when it is there)

	bool dry;                               // --dry-run: nothing is created or written
	bool cut;                               // an interrupt ended the import
	int status;                             // exit status once the import ends
};

extern dirfeed_state feed;

// Opens (creating it when missing) the entry file of directory dn and
// loads it; false after a message when it cannot be used. A dry run opens
// it for reading only, and takes a missing or too short one as empty.
bool dliscan1(int dn);

char upcase(char ch);
// Rewrites s (at least 13 bytes) into its aligned 12-character form.
void align(char *s);
// 1 when the first 12 characters of s1 and s2 match, "?" matching anything.
int compare(const char *s1, const char *s2);
// Record number (1 to numf) of the newest entry matching s, or -1.
int recno(const char *s);
// True when an entry matches the aligned name s: at once for a name
// without "?", through recno for one with.
bool known(const char *s);
// Entry k (1 to numf), newest first.
const uploadsrec &entry(int k);

// The entry's date field for the local time t: MM/DD/YY.
void format_date(const std::tm &t, char date[9]);
// The file an aligned name stands for; "" for a wildcard or blank name.
std::string plain_name(const char *aligned);

// One piece of FILES.BBS read under the DOS text rules into buf (at least
// list_piece + 1 bytes): carriage returns dropped, Ctrl-Z ends the file, at
// most list_piece characters, the line feed kept; the rest of a longer
// line is passed over. 1 for a piece, 0 at the end of the list, -1 when a
// read fails (a signal that breaks off a waiting read included).
int read_piece(std::FILE *f, char *buf);
// Cuts a piece into the file name and the description under the word rules
// of the format; false when the line is to be skipped without a message.
bool split_line(const char *line, int type, std::string &fn, std::string &desc);

int upload_files(int dn, int type);
int maybe_upload(const char *fn, int dn, const char *desc);
int upload_file(const char *fn, int dn, const char *desc);

// The whole run, the command line read as the program reads it; returns
// the exit status.
int dirfeed_main(int argc, char **argv);

#endif
