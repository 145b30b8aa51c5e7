// dirtidy: keeps file directories true to their folders. It removes the
// entries whose files are gone (--missing) and those listed again
// (--dupes), corrects the sizes (--sizes), sorts the entries (--sort),
// reports the files kept twice (--same-content), and puts back the entry
// file as it was before the last change (--undo).
//
// Each directory's entry file is read whole, changed in memory, and
// written once, whole, by a durable replacement, after the file as it was
// is kept as its .BAK. A directory that nothing changed is not written.
#ifndef DIRTIDY_DIRTIDY_H
#define DIRTIDY_DIRTIDY_H

#include "entryfile.h"
#include "records.h"

#include <string>
#include <vector>

enum {
	dirtidy_ok = 0,
	dirtidy_trouble = 1,   // a directory was left by the guard, a write failed, an interrupt
	dirtidy_refused = 2,   // the command line
};

enum class sort_key { none, name, date, size, downloads };

// A file that --same-content compares: entry name of directory dn, found
// at disk, len bytes long.
struct content_file {
	int dn;
	std::string name;     // the aligned name
	std::string stored;   // the file as the stored texts name it, for messages
	std::string disk;
	long long len;
};

// What the lookup of an entry's file found.
struct entry_look {
	long long len;   // -1: not there, or not to be examined
	int err;         // when len is -1: ENOENT for not there, else the reason
	std::string disk;
};

// The whole state of a run. It starts as zero; dirtidy_main starts a run by
// assigning a fresh value.
struct dirtidy_state {
	configrec syscfg;
	std::vector<directoryrec> directories;
	std::string datadir;   // CONFIG.DAT's datadir, as stored

	bool missing, dupes, sizes, same_content, undo, dry;
	sort_key sort;

	entry_file ef;                       // the directory in hand
	entry_folder ff;                     // the folder of its files
	int written;                         // entry files replaced (or put back) so far
	std::vector<content_file> content;   // --same-content: the files met, in order
	int status;
};

extern dirtidy_state tidy;

// The words of --sort.
bool sort_key_of(const std::string &word, sort_key &key);
const char *sort_word(sort_key key);

// Whether entry a goes before entry b in the order of key.
bool sorts_before(sort_key key, const uploadsrec &a, const uploadsrec &b);

// The folder that the stored path text dirtext stands for, as a path ("" or
// ending in a separator): the folder part of dirtext + a file name.
std::string files_folder(const std::string &dirtext);

// Tidies directory dn as the run's options ask; its lines on standard
// output. Sets tidy.status to 1 where the run's status is 1.
void tidy_dir(int dn);

// Puts back directory dn's .BAK (--undo).
void undo_dir(int dn);

// After the directories: the groups of files with the same bytes among
// tidy.content, as lists of indexes into it, each in its order, the groups
// in the order of their first files. A file that cannot be read is left
// out, with its reason on standard error.
std::vector<std::vector<std::size_t>> same_content_groups(const std::vector<content_file> &files);

int dirtidy_main(int argc, char **argv);

#endif
