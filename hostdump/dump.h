// What the parts of hostdump's run share (hostdump.cc shows, diff.cc
// compares, check.cc checks): the run's state, a host file opened for
// reading, the values of its records, and the output they all write to.
#ifndef HOSTDUMP_DUMP_H
#define HOSTDUMP_DUMP_H

#include "hostdump.h"
#include "render.h"

#include "hostfile.h"

#include <climits>
#include <string>
#include <vector>

enum class host_kind { none, config, subs, dirs, dir, qscan, qsc, users };

// One value of a record, shown on a line of its own: a field, an element
// of an array, or a field of a nested record ("sl[3].ability").
struct leaf {
	std::string path;
	std::size_t offset, size;
	field_kind kind;
};

// A host file opened for reading, and what is known of its records.
struct host_file {
	std::string name;   // as given, for every message
	host_kind kind = host_kind::none;
	const record_layout *layout = nullptr;
	std::vector<field_info> qsc_fields;   // USER.QSC: its four parts
	record_layout qsc_layout{};
	long reclen = 0;   // bytes of one record in the file
	long long length = 0;
	long long records = 0;     // whole records; CONFIG.DAT: 1 unless empty
	long long trailing = 0;    // bytes after the last whole record
	uint32_t count = 0;        // a .DIR file: its header's numbytes
	std::string assumed;       // the first line: what was taken, and why
	std::vector<char> iobuf;   // the stream's buffer, which outlives f
	file_ptr f;
	std::vector<unsigned char> rec;   // the record just read (layout size)
};

struct hostdump_state {
	std::string layout, other_layout, config, type, other;
	long subs = 0, dirs = 0;   // 0: from CONFIG.DAT
	long long first = 0, last = LLONG_MAX;
	bool one_record = false;   // --record: first (== last) must be there
	std::vector<std::string> fields;
	bool all = false, json = false, check = false, diff = false;
	bool show_secrets = false;   // passwords shown, not hidden
	std::string out;             // output not yet written
	int write_err = 0;           // errno of a failed write of the output;
	                             // from then on nothing more is written
	int status = hostdump_ok;
};

extern hostdump_state st;

// ---- The output (hostdump.cc) ------------------------------------------------

// Keeps the worst status of the run; returns status.
int keep_status(int status);

// Writes the output gathered in st.out; maybe_flush when there is much of
// it. False once the output could not be written: the run then stops.
void flush_out();
bool maybe_flush();

// Reports trouble with a file, fmt taking its name, followed by the
// system's reason err (none for 0); the run goes on with the next file and
// ends with status 2.
bool trouble(const char *fmt, const std::string &name, int err = 0);

// False (reported) when --record names a record past the end of h.
bool record_there(const host_file &h);

// ---- Files, records and fields (hostdump.cc) ---------------------------------

// The two fields a .DIR file's record 0 holds.
const record_layout &header_layout();

// "1 record", "2 records".
std::string counted(long long n, const char *word);

// Reads record r into h.rec; false (reported) on a failed read. Records
// are read in order, so only the first of a run seeks.
bool read_rec(host_file &h, long long r, bool seek);

// The top-level fields that --field names or names a part of (all without
// it), in layout order, that lie in the file's records; false (reported)
// when a name is no value the output shows nor a part of one.
bool selected(const host_file &h, const record_layout &l, std::vector<const field_info *> &out);

// Whether --field asks for the value at path ("sl[3].ability"): it names
// it or a part that holds it; every value without --field.
bool leaf_wanted(const std::string &path);

// Whether --field asks for all of f: it names f, or no --field is given.
bool whole_field(const field_info &f);

// The values of field f at base, named path, one leaf each.
void add_leaves(std::vector<leaf> &out, const field_info &f, std::size_t base, const std::string &path);

// The values of fields that --field asks for.
std::vector<leaf> leaves_of(const std::vector<const field_info *> &fields);

// Whether the value at path of h's records is a password: newuserpw and
// systempw of CONFIG.DAT, pw of a user record. Unless --show-secrets asks
// for them, they are hidden: a dump is what a sysop pastes when asking
// for help.
bool secret(const host_file &h, const std::string &path);

// A hidden password of the n bytes at p: "(hidden, 6 characters)", its
// length up to the NUL and no byte of it.
std::string hidden(const unsigned char *p, std::size_t n);

// The first line for a file: what was assumed; the note on a part record.
void show_heading(const host_file &h);
void trailing_note(const host_file &h);

// ---- Comparing (diff.cc) and checking (check.cc) -----------------------------

void diff_files(host_file &a, host_file &b);
void check_file(host_file &h);

#endif
