// dirfeed: imports a directory's FILES.BBS list into its entry file.
//
// The entry file (hostrec's entryfile.h) is kept in memory: the entries it
// had when the run began, and those this run adds, in the order of their
// lines. The file on disk is replaced whole (crash-safely) from that
// state; a stopped run leaves it as before the run or as at its last
// replacement. The list is read by listread.h.
#ifndef DIRFEED_DIRFEED_H
#define DIRFEED_DIRFEED_H

#include "entryfile.h"
#include "listread.h"
#include "records.h"

#include <ctime>
#include <string>
#include <vector>

enum { charset_auto, charset_cp437, charset_utf8 };

// The whole state of a run. It starts as zero; dirfeed_main starts a run
// by assigning a fresh value.
struct dirfeed_state {
	configrec syscfg;                        // CONFIG.DAT as read
	std::vector<directoryrec> directories;   // DIRS.DAT's whole records

	int dn;                                // the directory whose list is imported
	entry_file dl;                         // its entry file
	entry_folder files;                    // the folder its files lie in
	std::time_t dated;                     // the second that date was formatted for
	char date[sizeof(uploadsrec::date)];   // the local date then, MM/DD/YY

	bool dry;                                // --dry-run: nothing is created or written
	bool diz_blank;                          // --diz (or --diz-first, --scan): a line without a description
	                                         // takes its archive's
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

// Makes dn the run's directory and opens (creating it when missing) its
// entry file into feed.dl; false after a message when it cannot be used. A
// dry run opens it for reading only, and takes a missing or too short one
// as empty once it has checked that the real run could make it.
bool dliscan1(int dn);

// Imports the FILES.BBS of the run's directory, skipping type words after
// each name, or reading its dialect for format_auto; returns the run's exit
// status.
int upload_files(int type);
// The steps of one line, a file name fn and its description desc: true to
// go on with the next line, false to end the import (a replacement of the
// entry file failed, or the directory is full).
//   maybe_upload  aligns fn and passes over a name the directory holds;
//   upload_file   for an aligned fn, measures the file in the directory's
//                 folder and adds its entry.
// described is false for a line that gives no description at all.
bool maybe_upload(const char *fn, const char *desc, bool described = true);
bool upload_file(const char *fn, const char *desc, bool described = true);

// True when name is a DOS file name: 1 to 8 characters, then perhaps a dot
// and 1 to 3 more, each a letter, a digit or one of DOS's signs.
bool dos_name(const std::string &name);

// The whole run, the command line read as the program reads it; returns
// the exit status.
int dirfeed_main(int argc, char **argv);

#endif
