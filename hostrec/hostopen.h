// Opening the host's own files as the host opens them, and what a tool
// says when one will not do: every tool reads CONFIG.DAT and the data files
// through these, so that a file is found, opened and reported the same way
// in each of them.
//
// The host opens the files it reads for reading and writing, so one that
// may not be written fails as a missing one ("NOT FOUND"); the note after
// that message says when the file is there after all. A dry run opens for
// reading and asks whether the file could be written, so that it fails
// where the real run would. A tool that only ever reads opens for reading.
#ifndef HOSTREC_HOSTOPEN_H
#define HOSTREC_HOSTOPEN_H

#include "hostfile.h"
#include "hostpath.h"
#include "records.h"

#include <cstddef>
#include <string>
#include <vector>

// How a run opens a host file that it reads.
enum class host_access {
	as_host,     // for reading and writing ("r+b"), as the host does
	dry_run,     // for reading ("rb"), failing as as_host would where the
	             // file may not be written
	read_only,   // for reading ("rb"), whether it may be written or not
};

// Opens the existing regular host file path (found through host_find) as
// access says. nullptr when it will not open, with err the system's reason:
// for one that is no regular file host_not_file_reason's (hostpath.h:
// ENOENT for nothing there, EISDIR for a folder, 0 for anything else).
file_ptr host_open_as(const std::string &path, host_access access, int &err);

// The note after the message about a host file that could not be opened
// for writing, or will not be replaced: "(<stored> is there, but may not
// be written by this user)" on standard error. note_if_unwritable prints
// it only when the file at path (found through host_find) is a regular
// file that this user may not write, and says whether it did.
void note_unwritable(const std::string &stored);
bool note_if_unwritable(const std::string &stored, const std::string &path);

// What a tool prints when a host file that it reads fails: two host
// messages, each a format whose one conversion is a %s for the file as
// stored. Each is followed by the system's reason and, for a stored name
// with a drive letter that no --drive maps, the hint to map it (fail_file).
struct host_read_text {
	const char *not_found;     // the file will not open
	const char *read_failed;   // a read of it failed
};

// dirfeed's words: for CONFIG.DAT "CONFIG.DAT NOT FOUND." and "Run from
// your BBS main directory!", for a data file "<name> NOT FOUND."; for a
// failed read "Error reading <name>".
extern const host_read_text config_dat_text;
extern const host_read_text data_file_text;

// How the load of a host file went. A failure has been reported.
enum class host_read {
	ok,
	not_opened,    // text.not_found, then (but for read_only) note_if_unwritable
	read_failed,   // text.read_failed
};

// Reads up to n bytes from the start of the host file stored (at path on
// this machine, found through host_find), opened as access says, into buf;
// got is the number read. A short file leaves the rest of buf as it was.
// hint_folder, when given, is the stored text whose drive letter the hint
// is about (else stored).
host_read host_read_start(const std::string &stored, const std::string &path, void *buf, std::size_t n, long &got,
                          host_access access, const host_read_text &text, const std::string &hint_folder = "");

// Loads CONFIG.DAT from the current folder into cfg, which is zero first:
// what a short file lacks stays zero, and a note on standard error says
// so ("(CONFIG.DAT has N bytes, not 5660: the rest is taken as zero)").
host_read host_load_config(configrec &cfg, host_access access, const host_read_text &text = config_dat_text);

// Loads the whole records of DIRS.DAT in the folder datadir (the stored
// text, as CONFIG.DAT's datadir) into dirs; bytes after the last whole
// record are not read. The messages name it datadir + "DIRS.DAT", the
// drive hint is about datadir.
host_read host_load_dirs(std::vector<directoryrec> &dirs, const std::string &datadir, host_access access,
                         const host_read_text &text = data_file_text);

#endif
