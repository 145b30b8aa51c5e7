// The directories a run names, for the tools that work on many of them
// (dirtidy, dirlist): a directory is named by its number in DIRS.DAT, 0 to
// the last, and --all (or no number, where a tool takes that for all)
// means every directory whose entry file is there.
//
// The words are read only once DIRS.DAT is, so that a number out of range
// is refused with the range, before any entry file is opened.
#ifndef HOSTREC_DIRPICK_H
#define HOSTREC_DIRPICK_H

#include "records.h"

#include <string>
#include <vector>

// The exit status of a refused directory word, as for a refused command line.
enum { dirpick_refused = 2 };

// The directories that words name, in number order, a directory named twice
// once. A word is a number when it is all decimal digits. False, after
// "<tool>: no directory <word> (DIRS.DAT holds directories 0 to <last>)"
// on standard error for the first word that is no number from 0 to
// num_dirs - 1 (with no directory at all: "(DIRS.DAT holds no directories)").
bool dir_pick(const std::vector<std::string> &words, int num_dirs, std::vector<int> &picked);

// The entry file of directory d as the host names it (datadir, filename,
// ".DIR"), for messages, and its path on this machine as built from the
// stored texts (host_path; not yet looked up on disk).
std::string dir_entry_name(const std::string &datadir, const directoryrec &d);
std::string dir_entry_path(const std::string &datadir, const directoryrec &d);

// True when the entry file of d is there, in any letter case.
bool dir_has_entry_file(const std::string &datadir, const directoryrec &d);

// Every directory whose entry file is there, in number order.
std::vector<int> dirs_with_entry_file(const std::string &datadir, const std::vector<directoryrec> &dirs);

// A count and its word: "1 entry", "2 entries", "0 entries".
std::string counted(long n, const char *one, const char *many);

#endif
