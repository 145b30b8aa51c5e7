// The description an archive gives of itself: the text of its FILE_ID.DIZ,
// else of its DESC.SDI, brought to one entry's description by the rule of
// diz_description.
//
// Archives are read through libarchive, decided by their bytes: ZIP (a
// self-extracting .EXE one too, read through its central directory only),
// LHA, RAR, 7-Zip, CAB, TAR (plain or gzip-compressed) and ISO 9660.
// Nothing is extracted to disk: only the chosen member's first
// diz_member_max bytes are read into memory.
#ifndef DIRFEED_DIZ_H
#define DIRFEED_DIZ_H

#include "records.h"

#include <cstdio>
#include <string>
#include <string_view>

enum {
	diz_member_max = 65536,   // bytes of a member that are looked at
	diz_field = 58,           // the longest description an entry holds
};
static_assert(diz_field == sizeof(uploadsrec::description) - 1);

// The description that a FILE_ID.DIZ or DESC.SDI of these bytes gives, in
// its CP437 bytes as they are; "" when it gives none. Only the bytes before
// the first Ctrl-Z and within the first diz_member_max count.
std::string diz_description(std::string_view member);

// What a ZIP's central directory says of a member that holds a
// description: the first of its name by the rule of archive_look.
struct zip_described {
	bool there = false;
	int method = 0;   // 0 stored, 1 shrink, 2 to 5 reduce, 6 implode, 8 deflate...
	bool encrypted = false;
};

// The FILE_ID.DIZ and DESC.SDI of a ZIP, read from its central directory's
// bytes alone; known is false (and the members not there) for a file with
// no such directory, a ZIP64 archive, one of several volumes, a directory
// of more than 16 MiB, and one that does not hold whole the entries its
// end record counts.
struct zip_directory {
	bool known = false;
	zip_described diz, sdi;
};
zip_directory zip_directory_of(std::FILE *f);

// What reading an archive for its description came to.
struct diz_found {
	std::string desc;     // the description; "" for none
	std::string why;      // when there is none and the file looks like an
	                      // archive, by its name or its bytes: why
	bool seven = false;   // what holds the description is 7-Zip's to read
	                      // (why then names it, without advice)
};

// The words for an archive whose reading was stopped at the limits.
inline constexpr const char diz_no_memory[] = "needs more than 256 MiB of memory to read";
inline constexpr const char diz_no_time[] = "takes more than 2 s to read";

// The description of the archive open for reading as f, read from its
// start (its position afterwards is any): from the first top-level
// FILE_ID.DIZ in any letter case, "./" before it allowed, else from the
// first DESC.SDI; none when it gives none (no such member, a member that
// will not decompress or is encrypted, no archive, a damaged one), with
// the reason when the file looks like an archive: named_as_archive (its
// extension is an archive's), or by its first bytes.
diz_found archive_look(std::FILE *f, bool named_as_archive);

// The same for the file at path, the spelling on disk, in this process;
// none when it will not open.
diz_found archive_look(const std::string &path);

// The same, read by a helper process of its own within the limits of
// memory and processor time (in this process where there can be none), and
// by 7-Zip where libarchive cannot read it; stored is the path as the host
// stores it, which 7-Zip's words name in place of path.
diz_found archive_read(const std::string &path, const std::string &stored);

// Names the reader of archive_read as this program's helper; the program's
// main calls it before the command line is read (on Windows a copy started
// as the reader reads archives there, and never returns).
void diz_reader_here();

// Which 7-Zip archive_read runs: program (a name on PATH or a path), "none"
// for none, "" for 7zz, then 7z, on PATH (then the one in the 7-Zip folder
// of %ProgramFiles%).
void diz_use_7zip(const std::string &program);

// The description of the file at path (on disk) as archive_read gives it;
// when there is none and there is a reason, it is said on standard error:
// "<tool>: <stored>: <why>; no description taken", unless the file has
// a description of its own to fall back on (has_own).
std::string archive_description(const std::string &path, const std::string &stored, bool has_own = false);

#endif
