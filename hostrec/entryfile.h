// A directory's entry file, <filename>.DIR in the data folder, as every
// program that reads or writes one sees it.
//
// The file is an array of uploadsrec: record 0 is a header whose numbytes
// holds the number of entries, records 1 to numf are the entries, the
// newest first. A new entry always goes in at record 1. Bytes after the
// last entry (a file longer than its count says) are no entries; the host
// never reads them.
//
// A program keeps one entry_file of its own in its state and works on it
// with the plain functions below. The file is read whole when opened and
// kept in memory: the records it had, and the entries added since, in the
// order they were added. The file on disk is only ever replaced whole, by
// a new file written beside it and renamed over it (hostfile.h's safe_*),
// so that a stop at any instant leaves it as before or as at its last
// replacement.
//
// Failures: the functions that print say so. They print the host's own
// message (fail_file: the message, then the system's reason) and return
// false, errno the reason; the caller's exit status for them is 1.
#ifndef HOSTREC_ENTRYFILE_H
#define HOSTREC_ENTRYFILE_H

#include "hostfolder.h"
#include "hostpath.h"
#include "records.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// ---- Aligned names ---------------------------------------------------------
//
// The aligned name, as an entry's filename holds it: the name part, a dot,
// the extension, blank-padded, upper case; "?" matches any character.

enum : std::size_t {
	aligned_base = 8,
	aligned_ext = 3,
	aligned_len = aligned_base + 1 + aligned_ext,
};
static_assert(aligned_len == sizeof(uploadsrec::filename) - 1);

// ASCII's a to z as A to Z; every other byte as it is.
char upcase(char ch);
std::string upcase(std::string s);

// Rewrites s (at least aligned_len + 1 bytes) into its aligned form: "*"
// fills the rest of its part with "?"; a name that starts with a dot or
// holds one of \/:<>| becomes the blank name.
void align(char *s);

// The aligned form of the name fn.
std::string aligned_name(const std::string &fn);

// 1 when the first aligned_len characters of s1 and s2 match, "?" matching
// anything; else 0. Note: 1 means "the same", the reverse of strcmp.
int compare(const char *s1, const char *s2);

// A name as a folder's listing gives it, in the host's character set: a
// UTF-8 name with characters outside ASCII, every one of them in CP437,
// in CP437 ("CAF\xc3\x89.ZIP" is "CAF\x90.ZIP"); any other as its bytes are.
std::string cp437_name(const std::string &name);

// The file an aligned name stands for ("FOO.ZIP" for "FOO     .ZIP"); ""
// for a name with "?" or a blank one, which stand for no one file.
std::string plain_name(const char *aligned);

// The entry's date field for the local time t: MM/DD/YY.
void format_date(const std::tm &t, char date[sizeof(uploadsrec::date)]);

// ---- The entry file in memory ----------------------------------------------

// How a program opens an entry file.
enum class entry_mode {
	write,   // as the host does, for reading and writing: one that may not be
	         // written fails as a missing one would; a missing one, or one too
	         // short to hold a header, is made afresh (a header of count 0,
	         // written beside and renamed into place)
	check,   // a dry run of write: opened for reading only, then asked whether
	         // it could be written; a missing or too short one is taken as
	         // empty once it is checked that write could make it. Nothing is
	         // created or written, ever (entry_commit and entry_replace only
	         // ask whether they could replace it).
	read,    // for reading only, nothing asked, nothing created: a missing one
	         // is taken as empty with exists false, a too short one as empty.
	         // Not to be replaced (entry_replace refuses with EBADF).
};

// A slot of the index of entry names: ref 0 free, k > 0 record k of the
// file as opened, k < 0 added[-k - 1]; hash, that of the entry's name.
struct name_slot {
	int ref;
	uint32_t hash;
};

struct entry_file {
	std::string name;   // as the host names it, for messages: the data folder, filename, ".DIR"
	std::string path;   // its spelling on disk (a link's target; may not exist yet)
	entry_mode mode;
	bool exists;   // there was a file when it was opened (false: created afresh,
	               // or a read or check of a missing one)

	std::vector<char> bytes;        // the records: as opened (a header at least), then as edited
	int oldf;                       // the entries among them
	std::deque<uploadsrec> added;   // entries added since, oldest first (in blocks: no
	                                // copy of them all as they grow)
	int numf;                       // oldf + added.size()
	std::size_t saved;              // of added, those the file on disk holds
	bool edited;                    // an edit (remove, numbytes, sort) not yet on disk
	bool keep_rest;                 // a replacement carries the bytes after the entries
	                                // (true when opened; false writes nothing after them)
	int lost;                       // the added entries a failed commit gave up

	bool index_built;                // index and wild hold every entry (known builds them)
	std::vector<name_slot> index;    // hash slots of the entries whose names hold no "?"
	std::size_t indexed;             // the slots taken
	std::vector<std::string> wild;   // the names of the entries that hold "?"

	long commit_ms;                                   // entry_add replaces at least this often
	std::chrono::steady_clock::time_point replaced;   // the last replacement, or the open
	uint32_t bad_count;                               // after a refused open: the header's count
};

// Opens the entry file of the directory whose filename field is filename,
// in the data folder of the stored text datadir, into a fresh ef (found in
// any letter case; a link is followed to its target, which is where it is
// replaced). False after the message when it cannot be used: "Cannot open
// %s\n" or "Error reading %s\n" with the reason, or "%s: bad entry count
// %lu.\n" when the header counts more entries than the file holds, or more
// than max_dir_entries (bad_count is that count; the file is left as it is).
bool entry_open(entry_file &ef, const std::string &datadir, const std::string &filename, entry_mode mode);

// The same for the file at path (built by host_path) that the host names
// stored: a .BAK to put back, say.
bool entry_open_at(entry_file &ef, const std::string &stored, const std::string &path, entry_mode mode);

// Whether a header's count fits an entry file of length bytes, as
// entry_open asks of it: at most max_dir_entries, and no more entries than
// the records after the header. For a file looked at without opening it
// (a .BAK to put back).
bool entry_count_fits(uint32_t count, long long length);

// Entry k (1 to numf), newest first.
const uploadsrec &entry(const entry_file &ef, int k);

// Record number (1 to numf) of the newest entry matching the aligned name
// s ("?" matching anything, on either side), or -1.
int recno(const entry_file &ef, const char *s);

// True when an entry matches the aligned name s: through the index for a
// name without "?" (built by the first such call, kept up by entry_add),
// through recno for one with.
bool known(entry_file &ef, const char *s);

// ---- Adding entries (the import's fast path) ---------------------------------

// Adds u as the newest entry (record 1). When commit_ms have passed since
// the last replacement, the file is brought up to date (entry_commit): a
// long import reaches the disk about once a second. False only when that
// replacement failed (after its message).
bool entry_add(entry_file &ef, const uploadsrec &u);

// Brings the file on disk up to the state in memory, when the two differ:
// the entries added (and any edit) since the last replacement. When that
// fails, "Error writing %s\n" with the reason, and the added entries the
// file does not hold are given up (lost says how many), so that memory
// and disk agree again. In check mode it asks whether the replacement
// could be made (and gives them up when not). True when nothing was to do.
bool entry_commit(entry_file &ef);

// ---- Editing entries (dirtidy) -------------------------------------------------
//
// An edit works on every entry, those added included, and is not on disk
// until entry_commit or entry_replace; each sets edited when it changes
// anything.

// Takes out every entry k (1 to numf) for which gone[k - 1] is true; the
// others keep their order. Its records leave the file.
void entry_remove(entry_file &ef, const std::vector<bool> &gone);

// Gives entry k (1 to numf) the length n; every other byte kept.
void entry_set_numbytes(entry_file &ef, int k, uint32_t n);

// Puts the entries in the order of before (a strict weak order; record 1
// first), entries that tie keeping their order.
void entry_sort(entry_file &ef, const std::function<bool(const uploadsrec &, const uploadsrec &)> &before);

// Replaces the file on disk now with the state in memory, durably: the
// header with its count set to numf (and, when entries were added, its
// daten that of the newest) and every other byte as it was, the entries
// from record 1 on, then, while keep_rest, the bytes that followed the
// entries but for the records the new entries now take. False after
// "Error writing %s\n" with the reason. In check mode it asks whether it
// could be made; in read mode it refuses (errno EBADF).
bool entry_replace(entry_file &ef);

// ---- The file as it was: <name>.BAK ---------------------------------------------
//
// Before a program first replaces an entry file, it may keep the file as it
// is on disk then beside it: the entry file's name on disk with .BAK for
// .DIR in the same letter case ("test.dir" keeps "test.bak"), beside a
// link's target. The host never reads it.

// The .BAK's spelling on disk, and its name as the host would give it (for
// messages): the data folder, filename, ".BAK".
std::string entry_backup_path(const entry_file &ef);
std::string entry_backup_name(const entry_file &ef);

// Keeps the entry file on disk as its .BAK: a hard link where the file
// system has them, else a copy that reaches the disk; either replaces an
// older .BAK found in any letter case, in one rename. False, with errno the
// reason, when it could not be made (no message; an older .BAK is then as
// it was). Nothing to keep (the file is not there) is a failure too
// (ENOENT).
bool entry_backup(const entry_file &ef);

// Whether entry_backup could be made, opening and making nothing; false
// with errno the reason.
bool entry_backup_possible(const entry_file &ef);

// ---- The files of a directory's folder ---------------------------------------
//
// Every program finds the file an entry or a listed name stands for the
// same way: in the folder of the directory's stored path (a prefix: what
// follows its last separator is the start of the file's name), by its
// spelling first, then in any letter case, through one listing of the
// folder that is read only once a name is not found as spelled; then, for
// a name with CP437 letters (bytes 0x80 and above), by its UTF-8 spelling
// in any letter case (a CD-ROM copied by a system that writes names in
// UTF-8). Letter case is folded for ASCII letters only.

struct entry_folder {
	std::string folder;     // the folder looked in, as built from the stored text ("" or ending in '/')
	std::string disk;       // its spelling on disk, ending in '/' unless ""
	folder_ptr dir;         // it, open for finding files in it; nullptr when it is not there
	int err;                // when dir is nullptr: why (ENOENT when not there)
	bool looked;            // folder was looked up
	host_listing listing;   // its entries, once listing_read
	bool listing_read;
	int failed;   // a look into the folder failed (it would not open, or
	              // not be listed) for a reason other than its absence:
	              // the reason; 0 while none has
};

// Makes folder (a path built from a stored folder text, "" or ending in a
// separator) the one that is looked in: found on disk and opened once for
// all the files in it, each later call for the same folder doing nothing.
void folder_use(entry_folder &ff, const std::string &folder);

// The file the aligned name stands for in the folder of the stored path
// text dirtext: its length, and disk its spelling on disk. -1 when there is
// none, err ENOENT (a name that stands for no one file, or a folder that is
// not there, too), or when it is there but cannot be examined or read (err
// the reason: EACCES, EIO; EISDIR for a folder of that name, EINVAL for a
// pipe or a device), or when the folder could not be looked into (err its
// reason, and ff.failed set).
long long folder_find(entry_folder &ff, const std::string &dirtext, const char *aligned, std::string &disk, int &err);

#endif
