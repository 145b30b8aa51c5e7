// Host file names on the machine the tools run on.
//
// The host names its files DOS-style: upper case, backslashes, and folders
// stored as prefixes to which a file name is appended directly ("DATA\" +
// "USER.LST"). Data carried over from DOS usually lands on a case-sensitive
// file system in whatever case the copy tool chose, so every host file is
// opened, created, removed or renamed through these helpers:
//
//   host_path  the stored folder text + the file name, backslashes as '/';
//              the prefix rule is kept, so "DATA" + "USER.LST" is
//              "DATAUSER.LST".
//   host_find  the spelling of an existing entry: the exact spelling when it
//              exists, else each component is matched among the entries of
//              its folder without regard to ASCII case (the exact spelling
//              wins, otherwise the lexicographically first variant).
//   host_new   the spelling for a file about to be created or replaced: the
//              existing case variant if there is one, else the name as given;
//              when that is a symbolic link, the file it points to
//              (host_target), so that the link stays and the replacement,
//              its temporary file included, happens in the target's folder.
//
// Messages always show the path as the program built it from the stored
// text, not the spelling found on disk.
//
// Drive letters: host_path reads a stored text that begins with a letter
// and ':' through the mapping given with host_set_drives ("C:=/srv/dos/c"
// makes "C:\BBS\DATA\" the folder "/srv/dos/c/BBS/DATA/"). For a letter
// without a mapping, the stored folder's rest after "X:\" is looked for
// below the current folder, first whole, then without its first folder, and
// so on, never the current folder itself ("C:\BBS\DATA\" tries "BBS/DATA/",
// then "DATA/"). That is decided once per stored folder (dirtext + name up
// to its last separator) and the folder taken is named on standard error;
// when none is found, or on Windows (where the stored letter is a drive of
// its own), the text is used as stored.
#ifndef HOSTREC_HOSTPATH_H
#define HOSTREC_HOSTPATH_H

#include "fail.h"

#include <string>
#include <vector>

std::string host_path(const std::string &dirtext, const std::string &name);

// "" when nothing of that name exists.
std::string host_find(const std::string &path);

std::string host_new(const std::string &path);

// The file that path finally points to when path is a symbolic link (a
// relative link read from the link's folder; the target need not exist);
// else path itself. A loop of links gives path itself too, which then
// fails to open. Where the system has no such links, path.
std::string host_target(const std::string &path);

// The entries of a folder (without "." and ".."), sorted; empty when the
// folder cannot be read. For programs that look up many names in one folder.
std::vector<std::string> host_list(const std::string &dir);

// The entry of a sorted listing that host_find would take for name, or "".
std::string host_pick(const std::vector<std::string> &sorted, const std::string &name);

// A folder's listing made ready for many lookups (the files of a list):
// host_pick over it is a binary search, not a pass over the folder. A call
// that the test seam (iofault.h) knows as stat.
struct host_listing {
	std::vector<std::string> names;    // sorted, as host_list gives them
	std::vector<std::size_t> folded;   // names' indexes in the order of their
	                                   // names without regard to ASCII case
};
host_listing host_index(const std::string &dir);
std::string host_pick(const host_listing &listing, const std::string &name);

// The folder that holds path, as the prefix that a name is appended to
// ("DATA/" for "DATA/USER.LST", "" for a name in the current folder). The
// separators are this system's: '/', and on Windows '\\' too.
std::string folder_of(const std::string &path);

// True when path names a regular file (after following links).
bool host_is_file(const std::string &path);

// True when anything at all exists under path.
bool host_exists(const std::string &path);

// The system's reason for a host file that is no regular file, disk being
// what host_find gave for it: ENOENT when nothing is there (host_find gave
// "", a link to nothing too), EISDIR for a folder, and 0 for anything else
// (a pipe, a device), for which the system has no word.
int host_not_file_reason(const std::string &disk);

// A value of --drive: a letter of either case, ":=", a folder ("C:=/x").
bool host_drive_ok(const std::string &value);

// Starts a run's drive mapping from the --drive values (each passing
// host_drive_ok; for a letter given twice, the last counts) and forgets
// the folders decided for the run before.
void host_set_drives(const std::vector<std::string> &values);

// The letter that stored text begins with when no --drive maps it, else 0.
// A tool that does not find a file under such a text says so after its
// message: host_drive_hint prints "(a drive letter: give its folder with
// --drive C:=FOLDER)" on standard error then, and nothing otherwise.
char host_unmapped_drive(const std::string &stored);
void host_drive_hint(const std::string &stored);

// A failure of a system call on a host file: the host's message fmt (whose
// one conversion is a %s for stored), then the system's reason for err,
// then, when stored (or hint_folder, when given) begins with a drive letter
// that no --drive maps, the hint to map it (host_drive_hint). Returns
// status. Here rather than in fail.h, which knows nothing of paths.
int fail_file(int status, const char *fmt, const std::string &stored, int err, const std::string &hint_folder = "");

#endif
