// hostdump: shows what a host file holds, record by record and field by
// field, compares two of them, and checks one for the damage the tools
// would meet. It only reads: every file is opened read-only, and nothing is
// written, renamed or created.
//
// The record type comes from the file's name (any letter case): CONFIG.DAT,
// SUBS.DAT, DIRS.DAT, <name>.DIR, QSCAN.LST, USER.QSC and the user lists
// USER.LST, USER.OLD and USER.NEW; --type names it for any other name. The
// fields are those of the shared field tables (record_fields.h), so a value
// is always read at the offset the tools use.
#ifndef HOSTDUMP_HOSTDUMP_H
#define HOSTDUMP_HOSTDUMP_H

#include "cp437.h"
#include "record_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum {
	hostdump_ok = 0,        // shown; equal; no damage
	hostdump_differ = 1,    // --diff: the files differ; --check: damage
	hostdump_trouble = 2,   // a bad command line, a file that won't do
};

// ---- Rendering one value (render.cc) -------------------------------------

enum class render_style {
	people,   // "name = value" lines
	json,     // a JSON value
	hex,      // the field's bytes as a JSON hex string
};

// Appends the value of a field of kind k (not array or record) held in the
// n bytes at p. With all, a text shown for people is followed by the bytes
// behind its NUL.
void render_value(std::string &out, const unsigned char *p, std::size_t n, field_kind k, render_style style, bool all);

// "1992-03-06T20:26:40Z" for seconds since 1970-01-01 00:00:00 UTC.
std::string utc_time(uint32_t t);

// ---- The run (hostdump.cc) -------------------------------------------------

int hostdump_main(int argc, char **argv);

#endif
