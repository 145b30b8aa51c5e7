// dirlist: offers the entries of the host's file directories as lists: the
// all-files list a BBS offers for download, a FILES.BBS of one directory
// that dirfeed reads back, or JSON Lines. It only reads: CONFIG.DAT,
// DIRS.DAT and the entry files are opened for reading, and nothing but the
// list (-o FILE) is ever written.
//
// The lists are CP437 with CR LF line ends, as the host's own texts are,
// but for allfiles under --charset utf-8 (UTF-8, LF) and for JSON (UTF-8,
// LF). A control byte (below 0x20, and 0x7F) of a stored text becomes "?"
// in every list but JSON, which escapes it: the list goes to other people's
// terminals, and a line end inside a description would break a FILES.BBS.
#ifndef DIRLIST_DIRLIST_H
#define DIRLIST_DIRLIST_H

#include "entryfile.h"
#include "hostfile.h"
#include "records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum {
	dirlist_ok = 0,
	dirlist_trouble = 1,   // an entry file that could not be read; the output not written
	dirlist_refused = 2,   // a refused command line, or no such directory
};

// The list's shape (--format).
enum class list_format { allfiles, files0, files1, files2, json };

// Everything one run holds. It starts as zero, and each run begins by
// assigning it a fresh value.
struct dirlist_state {
	configrec syscfg;                        // CONFIG.DAT as read
	std::vector<directoryrec> directories;   // DIRS.DAT
	std::string datadir;                     // syscfg's, as stored
	list_format format;
	bool utf8;           // allfiles in UTF-8 with LF line ends
	bool only_new;       // --new: only the entries of the last days
	uint32_t since;      // then: the oldest daten shown
	std::string today;   // MM/DD/YY, for the title
	entry_file ef;       // the directory being listed

	std::string out;      // the list not yet written
	bool to_file;         // -o FILE, else standard output
	bool terminal;        // a CP437 list on a terminal, shown as console_text shows it
	output_file file;     // then: where the list goes
	std::string output;   // FILE as given
	int write_err;        // the errno of the write that failed, or 0

	long files;   // allfiles: the entries listed, their k, the directories
	uint64_t kbytes;
	long dirs_listed;
	int status;
};
extern dirlist_state dl;

// ---- The lists, piece by piece (no file is touched) -------------------------

// The k of a file of n bytes as dirfeed's size line shows it: rounded up.
uint64_t kbytes_of(uint32_t n);

// Appends a stored text (CP437) as the lists but JSON show it: each control
// byte as "?".
void append_shown(std::string &out, std::string_view text);

// The name an entry is listed under: the file its aligned name stands for
// ("FOO.ZIP"); for a name that stands for no one file ("?" in it, blank),
// the same spelling all the same (its parts without their trailing blanks).
std::string listed_name(const uploadsrec &u);

// True when the entry counts as new for --new: its daten is since or later.
bool is_new(const uploadsrec &u, uint32_t since);

// The oldest daten that --new DAYS shows at the time now (0 when that lies
// before 1970).
uint32_t new_since(long long now, long days);

// allfiles, in CP437 with CR LF (to_utf8 turns the whole into the UTF-8 form):
// the title, a directory's head, an entry's line, a directory's end, the
// last line.
void allfiles_title(std::string &out, std::string_view systemname, std::string_view today, long new_days);
void allfiles_head(std::string &out, int dn, std::string_view name, long files, uint64_t kbytes);
void allfiles_entry(std::string &out, const uploadsrec &u);
void allfiles_end(std::string &out);
void allfiles_total(std::string &out, long files, uint64_t kbytes, long dirs);

// CP437 text with CR LF line ends, and no control bytes, as UTF-8 with LF.
std::string to_utf8(std::string_view cp437);

// An entry as a FILES.BBS line of format 0, 1 or 2, which dirfeed reads
// back: the name, (format 1 and 2) its size in bytes, (format 2) its date
// with "-" for "/", the description, CR LF.
void files_line(std::string &out, const uploadsrec &u, int format);

// An entry as one JSON object and LF; head is json_head of its directory,
// dn named area: the start of every object of that directory.
std::string json_head(int dn, std::string_view area);
void json_line(std::string &out, std::string_view head, const uploadsrec &u);

// ---- The run -------------------------------------------------------------------

// Reads the command line, then lists; returns the exit status.
int dirlist_command(int argc, char **argv);

#endif
