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

// The description of the archive open for reading as f, read from its
// start (its position afterwards is any): from the first top-level
// FILE_ID.DIZ in any letter case, "./" before it allowed, else from the
// first DESC.SDI; "" when it gives none (no such member, a member that
// will not decompress or is encrypted, no archive, a damaged one).
std::string archive_description(std::FILE *f);

// The same for the file at path, the spelling on disk; "" when it will not
// open.
std::string archive_description(const std::string &path);

#endif
