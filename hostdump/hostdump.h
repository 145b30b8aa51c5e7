// hostdump: shows what a host file holds, record by record and field by
// field, compares two of them, and checks one for the damage the tools
// would meet. It only reads: every file is opened read-only, and nothing is
// written, renamed or created.
//
// The record type comes from the file's name (any letter case): CONFIG.DAT,
// SUBS.DAT, DIRS.DAT, <name>.DIR, QSCAN.LST, USER.QSC and the user lists
// USER.LST, USER.OLD and USER.NEW; --type names it for any other name. The
// fields are those of the shared field tables (record_fields.h), so a value
// is always read at the offset the tools use. How one value is written
// is render.h's.
#ifndef HOSTDUMP_HOSTDUMP_H
#define HOSTDUMP_HOSTDUMP_H

enum {
	hostdump_ok = 0,        // shown; equal; no damage
	hostdump_differ = 1,    // --diff: the files differ; --check: damage
	hostdump_trouble = 2,   // a bad command line, a file that won't do
};

// The whole run, from the command line on (as main has it); the exit status.
int hostdump_main(int argc, char **argv);

#endif
