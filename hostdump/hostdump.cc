#include "hostdump.h"

#include "cmdline.h"
#include "fail.h"
#include "hostfile.h"
#include "hostpath.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

enum class host_kind { none, config, subs, dirs, dir, qscan, qsc, users };

// One value of a record, shown on a line of its own: a field, an element
// of an array, or a field of a nested record ("sl[3].ability").
struct leaf {
	std::string path;
	std::size_t offset, size;
	field_kind kind;
};

// How to write one record as JSON: each value with the text before it;
// tail closes the object.
struct json_step {
	std::string before;
	std::size_t offset, size;
	field_kind kind;
	render_style style;
};
struct json_plan {
	std::vector<json_step> steps;
	std::string tail;
};

// A host file opened for reading, and what is known of its records.
struct host_file {
	std::string name;            // as given, for every message
	host_kind kind = host_kind::none;
	const record_layout *layout = nullptr;
	std::vector<field_info> qsc_fields;  // USER.QSC: its four parts
	record_layout qsc_layout{};
	long reclen = 0;             // bytes of one record in the file
	long long length = 0;
	long long records = 0;       // whole records; CONFIG.DAT: 1 unless empty
	long long trailing = 0;      // bytes after the last whole record
	uint32_t count = 0;          // a .DIR file: its header's numbytes
	std::string assumed;         // the first line: what was taken, and why
	std::vector<char> iobuf;     // the stream's buffer, which outlives f
	file_ptr f;
	std::vector<unsigned char> rec;  // the record just read (layout size)
};

struct hostdump_state {
	std::string layout, other_layout, config, type, other;
	long subs = 0, dirs = 0;     // 0: from CONFIG.DAT
	long long first = 0, last = LLONG_MAX;
	std::vector<std::string> fields;
	bool all = false, json = false, check = false, diff = false;
	std::string out;             // output not yet written
	int status = hostdump_ok;
};

hostdump_state st;

enum : long long { four_gib = 4LL << 30 };
enum { max_entries = 32767 };   // the most a .DIR file's 16-bit count holds

// ---- The command line --------------------------------------------------------

bool digits_ok(const std::string &v)
{
	return !v.empty() && v.size() <= 18 && v.find_first_not_of("0123456789") == std::string::npos;
}

long long number(const std::string &v)
{
	long long n = 0;
	std::from_chars(v.data(), v.data() + v.size(), n);
	return n;
}

bool range_ok(const std::string &v)
{
	std::size_t dash = v.find('-');
	return dash != std::string::npos && digits_ok(v.substr(0, dash)) &&
	       digits_ok(v.substr(dash + 1)) && number(v.substr(0, dash)) <= number(v.substr(dash + 1));
}

bool count_ok(const std::string &v)
{
	return digits_ok(v) && number(v) >= 1 && number(v) <= 65535;
}

bool layout_ok(const std::string &v)
{
	return v == "old" || v == "old2" || v == "new1";
}

host_kind kind_of(const std::string &name);

bool type_ok(const std::string &v)
{
	return kind_of(v) != host_kind::none;
}

const cmd_option options[] = {
	{"layout", 0, "L", "a user list's layout: old, old2 or new1", false, layout_ok},
	{"other-layout", 0, "L", "the layout of the user list OTHER (--diff)", false, layout_ok},
	{"config", 0, "PATH", "the CONFIG.DAT for userreclen and USER.QSC's geometry"},
	{"subs", 0, "S", "USER.QSC: S message bases", false, count_ok},
	{"dirs", 0, "D", "USER.QSC: D file directories", false, count_ok},
	{"type", 't', "NAME", "read FILE as the file NAME (DIRS.DAT, X.DIR...)", false,
	 type_ok},
	{"record", 'r', "N", "only record N", false, digits_ok},
	{"records", 0, "A-B", "only records A to B", false, range_ok},
	{"field", 'f', "NAME", "only field NAME (repeatable)", true},
	{"all", 'a', nullptr, "also the bytes after each text's NUL (JSON: all bytes)"},
	{"json", 0, nullptr, "one JSON object per record (JSON Lines)"},
	{"diff", 0, "OTHER", "compare FILE with OTHER field by field"},
	{"check", 0, nullptr, "report the damage the tools would meet"},
};
enum {
	opt_layout, opt_other_layout, opt_config, opt_subs, opt_dirs, opt_type, opt_record,
	opt_records, opt_field, opt_all, opt_json, opt_diff, opt_check, opt_count,
};
static_assert(std::size(options) == opt_count);

const cmd_tool tool = {
	"hostdump", options, true, hostdump_trouble,
	"Usage: hostdump [options] FILE...\n"
	"       hostdump --diff OTHER [options] FILE\n"
	"       hostdump --check [options] FILE...\n"
	"Shows the records of the BBS's data files field by field, compares two\n"
	"files of one type, or checks files for damage. Reads only.\n"
	"The type comes from the name: CONFIG.DAT, SUBS.DAT, DIRS.DAT, *.DIR,\n"
	"QSCAN.LST, USER.QSC, USER.LST, USER.OLD, USER.NEW (any letter case).\n",
	"Exit status: 0 shown, equal or undamaged; 1 the files differ (--diff) or\n"
	"damage was found (--check); 2 trouble.\n",
};

int keep_status(int status)
{
	st.status = std::max(st.status, status);
	return status;
}

void flush_out()
{
	std::fwrite(st.out.data(), 1, st.out.size(), stdout);
	st.out.clear();
}

void maybe_flush()
{
	if (st.out.size() >= (1 << 16))
		flush_out();
}

// Reports trouble with a file, fmt taking its name; the run goes on with
// the next file and ends with status 2.
bool trouble(const char *fmt, const std::string &name)
{
	flush_out();
	keep_status(fail(hostdump_trouble, fmt, name.c_str()));
	return false;
}

// A command line that cmd_read accepts but whose options do not go together.
bool refuse(const char *fault)
{
	std::printf("hostdump: %s\nTry 'hostdump --help'.\n", fault);
	return false;
}

// ---- File names and types ------------------------------------------------------

std::size_t last_separator(const std::string &path)
{
	std::size_t s = path.find_last_of("/\\");
	return s == std::string::npos ? 0 : s + 1;
}

// The folder of path as a prefix ("" for the current one).
std::string folder_of(const std::string &path)
{
	return path.substr(0, last_separator(path));
}

// The folder above a prefix, as a prefix.
std::string parent_of(const std::string &dir)
{
	std::string d = dir;
	while (!d.empty() && (d.back() == '/' || d.back() == '\\'))
		d.pop_back();
	std::string last = d.substr(last_separator(d));
	if (d.empty() || last == "." || last == "..")
		return dir + "../";
	return d.substr(0, last_separator(d));
}

std::string upper_name(const std::string &path)
{
	std::string n = path.substr(last_separator(path));
	for (char &c : n)
		if (c >= 'a' && c <= 'z')
			c = static_cast<char>(c - 'a' + 'A');
	return n;
}

host_kind kind_of(const std::string &name)
{
	std::string n = upper_name(name);
	struct {
		const char *name;
		host_kind kind;
	} const names[] = {
		{"CONFIG.DAT", host_kind::config}, {"SUBS.DAT", host_kind::subs},
		{"DIRS.DAT", host_kind::dirs},     {"QSCAN.LST", host_kind::qscan},
		{"USER.QSC", host_kind::qsc},      {"USER.LST", host_kind::users},
		{"USER.OLD", host_kind::users},    {"USER.NEW", host_kind::users},
	};
	for (const auto &k : names)
		if (n == k.name)
			return k.kind;
	if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".DIR") == 0)
		return host_kind::dir;
	return host_kind::none;
}

const record_layout &user_layout(const std::string &name)
{
	return name == "old" ? olduserrec_layout : name == "old2" ? olduserrec2_layout : userrec_layout;
}

// The two fields a .DIR file's record 0 holds.
const record_layout &header_layout()
{
	static const field_info fields[] = {*find_field(uploadsrec_layout, "daten"),
	                                    *find_field(uploadsrec_layout, "numbytes")};
	static const record_layout header{"header", uploadsrec_len, fields};
	return header;
}

bool is_file(const std::string &path)
{
	std::string disk = host_find(path);
	return !disk.empty() && host_is_file(disk);
}

// The CONFIG.DAT for a file: --config, else the one in the folder above
// the file's, else the one beside it. False when there is none; a --config
// that will not open is trouble.
bool find_config(const std::string &name, std::string &path, configrec &cfg, bool &bad)
{
	bad = false;
	if (!st.config.empty()) {
		path = st.config;
	} else {
		std::string dir = folder_of(name);
		path = parent_of(dir) + "CONFIG.DAT";
		if (!is_file(path))
			path = dir + "CONFIG.DAT";
		if (!is_file(path))
			return false;
	}
	std::memset(&cfg, 0, sizeof cfg);
	if (!is_file(path) || host_load(host_find(path), "rb", &cfg, sizeof cfg) < 0) {
		bad = true;
		return trouble("Couldn't open '%s'\n", path);
	}
	return true;
}

std::string number_text(long long n)
{
	return std::to_string(n);
}

// "1 record", "2 records".
std::string counted(long long n, const char *word)
{
	return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The user list's layout and record length; false on trouble.
bool type_users(host_file &h, const std::string &layout, const std::string &type_name)
{
	std::string name = layout, why = "as given";
	std::string n = upper_name(type_name);
	if (name.empty()) {
		if (n == "USER.OLD") {
			name = "old2", why = "the default for USER.OLD";
		} else if (n == "USER.NEW") {
			name = "new1", why = "the default for USER.NEW";
		} else if (is_file(folder_of(h.name) + "USER.QSC")) {
			name = "new1", why = "a USER.QSC lies beside it";
		} else {
			name = "old2", why = "no USER.QSC lies beside it";
		}
	}
	h.layout = &user_layout(name);
	std::string cfgpath, lenwhy;
	configrec cfg;
	bool bad;
	h.reclen = userrec_len;
	if (find_config(h.name, cfgpath, cfg, bad)) {
		if (cfg.userreclen == short_userrec_len || cfg.userreclen == userrec_len) {
			h.reclen = cfg.userreclen;
			lenwhy = "userreclen of " + cfgpath;
		} else {
			lenwhy = "userreclen " + number_text(cfg.userreclen) + " of " + cfgpath +
			         (cfg.userreclen ? " is no user-record length" : " means 917");
		}
	} else if (bad) {
		return false;
	} else {
		lenwhy = "no CONFIG.DAT found";
	}
	h.assumed = h.name + ": " + h.layout->name + " (layout " + name + ", " + why + "), " +
	            number_text(h.reclen) + "-byte records (" + lenwhy + ")";
	return true;
}

// USER.QSC's four parts, sized by the numbers of message bases and
// directories; false on trouble.
bool type_qsc(host_file &h)
{
	std::string cfgpath;
	configrec cfg;
	bool bad;
	bool found = find_config(h.name, cfgpath, cfg, bad);
	if (bad)
		return false;
	long subs = st.subs, dirs = st.dirs;
	if (found) {
		if (!subs)
			subs = cfg.max_subs ? cfg.max_subs : 64;
		if (!dirs)
			dirs = cfg.max_dirs ? cfg.max_dirs : 64;
	}
	if (!subs || !dirs)
		return trouble("%s: no CONFIG.DAT for its geometry (give --subs and --dirs)\n", h.name);
	std::size_t wd = (static_cast<std::size_t>(dirs) + 31) / 32;
	std::size_t ws = (static_cast<std::size_t>(subs) + 31) / 32;
	std::size_t s = static_cast<std::size_t>(subs);
	// Four arrays, the header word too, so that a script finds each part
	// in the same shape.
	h.qsc_fields = {
		{"header", 0, 4, field_kind::array, field_kind::u32, 1, nullptr},
		{"dirs", 4, 4 * wd, field_kind::array, field_kind::bits, wd, nullptr},
		{"bits", 4 + 4 * wd, 4 * ws, field_kind::array, field_kind::bits, ws, nullptr},
		{"pointers", 4 + 4 * (wd + ws), 4 * s, field_kind::array, field_kind::u32, s, nullptr},
	};
	h.reclen = static_cast<long>(4 * (1 + wd + ws + s));
	h.qsc_layout = {"qsc", static_cast<std::size_t>(h.reclen), h.qsc_fields};
	h.layout = &h.qsc_layout;
	std::string why = st.subs && st.dirs ? "as given" : "from " + cfgpath;
	h.assumed = h.name + ": qsc, " + number_text(h.reclen) + "-byte records (" +
	            number_text(subs) + " subs and " + number_text(dirs) + " dirs, " + why + ")";
	return true;
}

// Opens name as a host file; false (reported) when it will not do.
bool open_host(host_file &h, const std::string &name, const std::string &type,
               const std::string &layout)
{
	h.name = name;
	std::string disk = host_find(name);
	if (disk.empty())
		return trouble("Couldn't open '%s'\n", name);
	if (!host_is_file(disk))
		return trouble("%s: not a regular file\n", name);
	h.f.reset(file_open(disk, "rb"));
	h.length = h.f ? file_length(h.f.get()) : -1;
	if (h.length < 0)
		return trouble("Couldn't open '%s'\n", name);
	if (h.length >= four_gib) {
		flush_out();
		keep_status(fail(hostdump_trouble, "%s: %lld bytes; no host file reaches 4 GiB\n", name.c_str(),
		           h.length));
		return false;
	}
	std::string type_name = type.empty() ? name : type;
	h.kind = kind_of(type_name);
	switch (h.kind) {
	case host_kind::none:
		return trouble("%s: no host file of this name (give --type)\n", name);
	case host_kind::users:
		if (!type_users(h, layout, type_name))
			return false;
		break;
	case host_kind::qsc:
		if (!type_qsc(h))
			return false;
		break;
	default:
		h.layout = h.kind == host_kind::config ? &configrec_layout
		           : h.kind == host_kind::subs ? &subboardrec_layout
		           : h.kind == host_kind::dirs ? &directoryrec_layout
		           : h.kind == host_kind::dir  ? &uploadsrec_layout
		                                       : &qscanrec_layout;
		h.reclen = static_cast<long>(h.layout->size);
		h.assumed = h.name + ": " + h.layout->name + ", " + number_text(h.reclen) + "-byte records";
	}
	if (h.kind == host_kind::config) {
		// One record, read as the tools read it: what a short file lacks is zero.
		h.records = h.length > 0;
		h.assumed = h.name + ": configrec, one record of 5660 bytes";
		if (h.length < h.reclen)
			h.assumed += ", " + number_text(h.length) + " of them in the file";
	} else {
		h.records = h.length / h.reclen;
		h.trailing = h.length % h.reclen;
		h.assumed += ", " + counted(h.records, "record");
		if (h.kind == host_kind::dir)
			h.assumed += " (record 0 the header)";
	}
	h.iobuf.resize(1 << 18);
	std::setvbuf(h.f.get(), h.iobuf.data(), _IOFBF, h.iobuf.size());
	h.rec.assign(std::max(h.layout->size, static_cast<std::size_t>(h.reclen)), 0);
	if (h.kind == host_kind::dir && h.records > 0) {
		unsigned char head[uploadsrec_len];
		if (!read_at(h.f.get(), 0, head, sizeof head))
			return trouble("Error reading %s\n", name);
		std::memcpy(&h.count, head + 140, 4);
	}
	return true;
}

// Reads record r into h.rec; false (reported) on a failed read. Records
// are read in order, so only the first of a run seeks.
bool read_rec(host_file &h, long long r, bool seek)
{
	if (seek && !seek_to(h.f.get(), r * h.reclen))
		return trouble("Error reading %s\n", h.name);
	bool ok;
	if (h.kind == host_kind::config)
		ok = read_some(h.f.get(), h.rec.data(), h.rec.size()) >= 0;
	else
		ok = read_record(h.f.get(), h.rec.data(), static_cast<std::size_t>(h.reclen));
	return ok || trouble("Error reading %s\n", h.name);
}

// ---- Which fields ----------------------------------------------------------------

// The top-level fields that --field names (all without it), in layout
// order, that lie in the file's records; false when a name is no field.
bool selected(const host_file &h, const record_layout &l, std::vector<const field_info *> &out)
{
	out.clear();
	for (const std::string &name : st.fields)
		if (!find_field(l, name) && &l != &header_layout()) {
			flush_out();
			keep_status(fail(hostdump_trouble, "%s: no field '%s' in a %s record\n", h.name.c_str(),
			           name.c_str(), l.name));
			return false;
		}
	for (const field_info &f : l.fields)
		if (f.offset < static_cast<std::size_t>(h.reclen) &&
		    (st.fields.empty() ||
		     std::find(st.fields.begin(), st.fields.end(), f.name) != st.fields.end()))
			out.push_back(&f);
	return true;
}

void add_leaves(std::vector<leaf> &out, const field_info &f, std::size_t base, const std::string &path)
{
	std::size_t at = base + f.offset;
	if (f.kind != field_kind::array && f.kind != field_kind::record) {
		out.push_back({path, at, f.size, f.kind});
		return;
	}
	std::size_t es = element_size(f);
	for (std::size_t i = 0; i < f.count; i++) {
		std::string p = f.kind == field_kind::array ? path + "[" + std::to_string(i) + "]" : path;
		if (f.element == field_kind::record) {
			for (const field_info &g : f.nested->fields)
				add_leaves(out, g, at + i * es, p + "." + g.name);
		} else {
			out.push_back({p, at + i * es, es, f.element});
		}
	}
}

std::vector<leaf> leaves_of(const std::vector<const field_info *> &fields)
{
	std::vector<leaf> out;
	for (const field_info *f : fields)
		add_leaves(out, *f, 0, f->name);
	return out;
}

// ---- Showing -----------------------------------------------------------------------

void json_value(json_plan &p, std::string &pending, const field_info &f, std::size_t base,
                render_style style);

void json_field(json_plan &p, std::string &pending, const field_info &f, std::size_t base, bool first)
{
	pending += first ? "\"" : ",\"";
	pending += f.name;
	pending += "\":";
	json_value(p, pending, f, base, render_style::json);
	bool bytes = f.element == field_kind::real || (st.all && f.element == field_kind::text);
	if (bytes) {
		pending += ",\"";
		pending += f.name;
		pending += f.element == field_kind::real ? "_bytes\":" : "_raw\":";
		json_value(p, pending, f, base, render_style::hex);
	}
}

void json_value(json_plan &p, std::string &pending, const field_info &f, std::size_t base,
                render_style style)
{
	std::size_t at = base + f.offset;
	auto one = [&](std::size_t off) {
		if (f.element == field_kind::record) {
			pending += '{';
			bool first = true;
			for (const field_info &g : f.nested->fields) {
				json_field(p, pending, g, off, first);
				first = false;
			}
			pending += '}';
		} else {
			p.steps.push_back({pending, off, element_size(f), f.element, style});
			pending.clear();
		}
	};
	if (f.kind != field_kind::array) {
		one(at);
		return;
	}
	pending += '[';
	for (std::size_t i = 0; i < f.count; i++) {
		if (i)
			pending += ',';
		one(at + i * element_size(f));
	}
	pending += ']';
}

json_plan json_plan_of(const std::vector<const field_info *> &fields)
{
	json_plan p;
	for (const field_info *f : fields)
		json_field(p, p.tail, *f, 0, false);
	p.tail += "}\n";
	return p;
}

void show_json(const json_plan &p, const host_file &h, long long r, const char *type)
{
	st.out += "{\"record\":";
	st.out += std::to_string(r);
	st.out += ",\"type\":\"";
	st.out += type;
	st.out += '"';
	for (const json_step &s : p.steps) {
		st.out += s.before;
		render_value(st.out, h.rec.data() + s.offset, s.size, s.kind, s.style, st.all);
	}
	st.out += p.tail;
}

std::vector<std::string> people_prefixes(const std::vector<leaf> &leaves)
{
	std::vector<std::string> out;
	for (const leaf &l : leaves)
		out.push_back("  " + l.path + " = ");
	return out;
}

void show_people(const std::vector<leaf> &leaves, const std::vector<std::string> &prefix,
                 const host_file &h, long long r, const char *what)
{
	st.out += "record ";
	st.out += std::to_string(r);
	st.out += " (";
	if (h.kind == host_kind::config && h.length < h.reclen)
		st.out += std::to_string(h.length) + " of ";
	st.out += std::to_string(h.reclen);
	st.out += " bytes";
	st.out += what;
	st.out += ")\n";
	for (std::size_t i = 0; i < leaves.size(); i++) {
		st.out += prefix[i];
		render_value(st.out, h.rec.data() + leaves[i].offset, leaves[i].size, leaves[i].kind,
		             render_style::people, st.all);
		st.out += '\n';
	}
}

void show_heading(const host_file &h)
{
	if (st.json) {
		st.out += "{\"file\":";
		append_json_string(st.out, h.name);
		st.out += ",\"type\":";
		append_json_string(st.out, h.layout->name);
		st.out += ",\"record_length\":" + std::to_string(h.reclen) +
		          ",\"records\":" + std::to_string(h.records) +
		          ",\"trailing\":" + std::to_string(h.trailing) + ",\"assumed\":";
		append_json_string(st.out, h.assumed);
		st.out += "}\n";
		return;
	}
	st.out += h.assumed;
	st.out += '\n';
}

void trailing_note(const host_file &h)
{
	if (h.trailing > 0 && h.kind != host_kind::config)
		st.out += h.name + ": " + std::to_string(h.trailing) +
		          " bytes after the last whole record, ignored by the tools\n";
}

void show_file(host_file &h)
{
	std::vector<const field_info *> fields, head_fields;
	if (!selected(h, *h.layout, fields) || !selected(h, header_layout(), head_fields))
		return;
	show_heading(h);
	if (!st.json)
		trailing_note(h);
	std::vector<leaf> leaves = leaves_of(fields), head_leaves = leaves_of(head_fields);
	std::vector<std::string> prefix = people_prefixes(leaves), head_prefix = people_prefixes(head_leaves);
	json_plan plan = json_plan_of(fields), head_plan = json_plan_of(head_fields);
	long long last = std::min(st.last, h.records - 1);
	for (long long r = st.first; r <= last; r++) {
		if (!read_rec(h, r, r == st.first))
			return;
		bool header = h.kind == host_kind::dir && r == 0;
		if (st.json && header)
			show_json(head_plan, h, r, "header");
		else if (st.json)
			show_json(plan, h, r, h.layout->name);
		else if (header)
			show_people(head_leaves, head_prefix, h, r, ", the header");
		else
			show_people(leaves, prefix, h, r,
			            h.kind == host_kind::dir && r > h.count ? ", after the header's count" : "");
		maybe_flush();
	}
}

// ---- Comparing ---------------------------------------------------------------------

// A value of FILE and the value of OTHER it is compared with.
struct leaf_pair {
	leaf a, b;
	bool text_only;              // texts of two layouts: compared up to the NUL
};

std::string join(const std::vector<std::string> &v)
{
	std::string s;
	for (const std::string &x : v)
		s += (s.empty() ? "" : ", ") + x;
	return s;
}

bool same_shape(const field_info &a, const field_info &b)
{
	return a.size == b.size && a.kind == b.kind && a.element == b.element && a.count == b.count &&
	       a.nested == b.nested;
}

// Pairs the fields of a and b by name; what has no partner, or no partner
// of its size, is listed once.
std::vector<leaf_pair> pair_fields(const host_file &a, const std::vector<const field_info *> &fa,
                                   const host_file &b, const std::vector<const field_info *> &fb)
{
	std::vector<leaf_pair> pairs;
	std::vector<std::string> only_a, only_b, resized;
	bool across = a.layout->name != std::string_view(b.layout->name);
	for (const field_info *f : fa) {
		auto g = std::find_if(fb.begin(), fb.end(), [&](const field_info *x) {
			return std::string_view(x->name) == f->name;
		});
		if (g == fb.end()) {
			only_a.push_back(f->name);
			continue;
		}
		bool texts = f->element == field_kind::text && (*g)->element == field_kind::text &&
		             f->count == (*g)->count;
		if (!same_shape(*f, **g) && !texts) {
			resized.push_back(std::string(f->name) + " (" + std::to_string(f->size) + " -> " +
			                  std::to_string((*g)->size) + " bytes)");
			continue;
		}
		std::vector<leaf> la, lb;
		add_leaves(la, *f, 0, f->name);
		add_leaves(lb, **g, 0, f->name);
		for (std::size_t i = 0; i < la.size(); i++)
			pairs.push_back({la[i], lb[i], texts && (across || la[i].size != lb[i].size)});
	}
	for (const field_info *g : fb)
		if (std::none_of(fa.begin(), fa.end(),
		                 [&](const field_info *x) { return std::string_view(x->name) == g->name; }))
			only_b.push_back(g->name);
	if (!only_a.empty())
		st.out += "only in " + a.name + " (" + a.layout->name + "): " + join(only_a) + "\n";
	if (!only_b.empty())
		st.out += "only in " + b.name + " (" + b.layout->name + "): " + join(only_b) + "\n";
	if (!resized.empty())
		st.out += "changed in size: " + join(resized) + "\n";
	if (!only_a.empty() || !only_b.empty() || !resized.empty())
		keep_status(hostdump_differ);
	return pairs;
}

std::string_view text_of(const unsigned char *p, std::size_t n)
{
	const void *nul = std::memchr(p, 0, n);
	std::size_t len = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - p) : n;
	return {reinterpret_cast<const char *>(p), len};
}

std::string shown(const unsigned char *p, const leaf &l, bool all)
{
	std::string s;
	render_value(s, p + l.offset, l.size, l.kind, render_style::people, all);
	return s;
}

// Compares one record of each file, printing a line per differing value
// after label ("record 12 " or "entry \"X\" changed "); the number of them.
long long diff_record(const std::vector<leaf_pair> &pairs, const unsigned char *ra,
                      const unsigned char *rb, const std::string &label)
{
	long long n = 0;
	for (const leaf_pair &p : pairs) {
		const unsigned char *va = ra + p.a.offset, *vb = rb + p.b.offset;
		bool same = p.text_only ? text_of(va, p.a.size) == text_of(vb, p.b.size)
		                        : std::memcmp(va, vb, p.a.size) == 0;
		if (same)
			continue;
		std::string sa = shown(ra, p.a, st.all), sb = shown(rb, p.b, st.all);
		if (sa == sb)
			sa = shown(ra, p.a, true), sb = shown(rb, p.b, true);
		st.out += label + p.a.path + ": " + sa + " -> " + sb + "\n";
		n++;
	}
	return n;
}

// The entries of a .DIR file that the tools take for entries: records 1
// to the header's count, at most as many as the file holds.
bool load_entries(host_file &h, std::vector<unsigned char> &out, long long &n)
{
	n = std::min<long long>({h.count, h.records - 1, max_entries});
	n = std::max(n, 0LL);
	out.resize(static_cast<std::size_t>(n) * uploadsrec_len);
	if (n && !read_at(h.f.get(), uploadsrec_len, out.data(), out.size()))
		return trouble("Error reading %s\n", h.name);
	return true;
}

// The headers of two .DIR files, compared as headers; false on trouble.
bool diff_header(host_file &a, host_file &b, const std::vector<leaf_pair> &pairs, long long &records,
                 long long &fields)
{
	if (a.records > 0 && b.records > 0) {
		if (!read_rec(a, 0, true) || !read_rec(b, 0, true))
			return false;
		long long n = diff_record(pairs, a.rec.data(), b.rec.data(), "header ");
		records += n > 0;
		fields += n;
	} else if (a.records > 0 || b.records > 0) {
		st.out += "header: only in " + (a.records ? a.name : b.name) + "\n";
		records++;
	}
	return true;
}

void diff_dir(host_file &a, host_file &b, long long &records, long long &fields)
{
	std::vector<const field_info *> ha, fa;
	selected(a, header_layout(), ha);
	selected(a, *a.layout, fa);
	std::vector<leaf_pair> hp = pair_fields(a, ha, b, ha), ep = pair_fields(a, fa, b, fa);
	// --record and --records narrow to the entries at those places in
	// either file; a pair is compared when one of its two lies there.
	auto wanted = [](long long r) { return r >= st.first && r <= st.last; };
	if (wanted(0) && !diff_header(a, b, hp, records, fields))
		return;
	std::vector<unsigned char> ea, eb;
	long long na, nb;
	if (!load_entries(a, ea, na) || !load_entries(b, eb, nb))
		return;
	auto key = [](const std::vector<unsigned char> &e, long long i) {
		return std::string(text_of(e.data() + i * uploadsrec_len, 13));
	};
	std::map<std::string, std::deque<long long>> in_b;
	for (long long j = 0; j < nb; j++)
		in_b[key(eb, j)].push_back(j);
	std::vector<bool> matched(static_cast<std::size_t>(nb));
	const leaf name_leaf{"filename", 0, 13, field_kind::text};
	for (long long i = 0; i < na; i++) {
		const unsigned char *ra = ea.data() + i * uploadsrec_len;
		std::string label = "entry " + shown(ra, name_leaf, false);
		std::deque<long long> &js = in_b[key(ea, i)];
		if (js.empty()) {
			if (wanted(i + 1)) {
				st.out += label + " removed (record " + std::to_string(i + 1) + ")\n";
				records++;
			}
			continue;
		}
		long long j = js.front();
		js.pop_front();
		matched[static_cast<std::size_t>(j)] = true;
		if (!wanted(i + 1) && !wanted(j + 1))
			continue;
		long long n = diff_record(ep, ra, eb.data() + j * uploadsrec_len, label + " changed ");
		records += n > 0;
		fields += n;
		maybe_flush();
	}
	for (long long j = 0; j < nb; j++)
		if (!matched[static_cast<std::size_t>(j)] && wanted(j + 1)) {
			st.out += "entry " + shown(eb.data() + j * uploadsrec_len, name_leaf, false) +
			          " added (record " + std::to_string(j + 1) + ")\n";
			records++;
		}
}

void diff_files(host_file &a, host_file &b)
{
	show_heading(a);
	show_heading(b);
	trailing_note(a);
	trailing_note(b);
	bool users = a.kind == host_kind::users && b.kind == host_kind::users;
	if (a.kind != b.kind && !users) {
		flush_out();
		keep_status(fail(hostdump_trouble, "%s and %s: not files of one type\n", a.name.c_str(),
		           b.name.c_str()));
		return;
	}
	long long records = 0, fields = 0;
	if (a.kind == host_kind::dir) {
		diff_dir(a, b, records, fields);
	} else {
		std::vector<const field_info *> fa, fb;
		if (!selected(a, *a.layout, fa) || !selected(b, *b.layout, fb))
			return;
		std::vector<leaf_pair> pairs = pair_fields(a, fa, b, fb);
		long long last = std::min(st.last, std::max(a.records, b.records) - 1);
		for (long long r = st.first; r <= last; r++) {
			if (r >= a.records || r >= b.records) {
				st.out += "record " + std::to_string(r) + ": only in " +
				          (r < a.records ? a.name : b.name) + "\n";
				records++;
				continue;
			}
			if (!read_rec(a, r, r == st.first) || !read_rec(b, r, r == st.first))
				return;
			long long n = diff_record(pairs, a.rec.data(), b.rec.data(),
			                          "record " + std::to_string(r) + " ");
			records += n > 0;
			fields += n;
			maybe_flush();
		}
	}
	st.out += counted(records, "differing record") + ", " + counted(fields, "differing field") + "\n";
	if (records || fields)
		keep_status(hostdump_differ);
}

// ---- Checking ----------------------------------------------------------------------

void check_file(host_file &h)
{
	std::vector<const field_info *> fields;
	if (!selected(h, *h.layout, fields))
		return;
	show_heading(h);
	long long problems = 0;
	auto problem = [&](const std::string &what) {
		st.out += h.name + ": " + what + "\n";
		problems++;
	};
	if (h.kind == host_kind::config && h.length < static_cast<long long>(configrec_len))
		problem(std::to_string(h.length) + " bytes, shorter than one whole configrec (5660 bytes)");
	if (h.kind == host_kind::qsc && h.trailing)
		problem(std::to_string(h.length) + " bytes, not a whole number of " +
		        std::to_string(h.reclen) + "-byte records");
	else
		trailing_note(h);
	long long first = st.first, last = std::min(st.last, h.records - 1);
	if (h.kind == host_kind::dir && h.records > 0) {
		long long present = h.records - 1;
		if (h.count > max_entries)
			problem("record 0 numbytes: the count " + std::to_string(h.count) + " is above 32767");
		if (h.count > present)
			problem("record 0 numbytes: the count " + std::to_string(h.count) +
			        " is above the entries present (" + std::to_string(present) + ")");
		first = std::max(first, 1LL);
		last = std::min<long long>(last, h.count);
	}
	if (h.kind == host_kind::dir || h.kind == host_kind::users) {
		std::vector<leaf> texts;
		for (const leaf &l : leaves_of(fields))
			if (l.kind == field_kind::text)
				texts.push_back(l);
		for (long long r = first; r <= last; r++) {
			if (!read_rec(h, r, r == first))
				return;
			for (const leaf &l : texts)
				if (!std::memchr(h.rec.data() + l.offset, 0, l.size))
					problem("record " + std::to_string(r) + " " + l.path + ": no NUL in its " +
					        std::to_string(l.size) + " bytes");
			maybe_flush();
		}
	}
	if (problems) {
		st.out += h.name + ": " + counted(problems, "problem") + "\n";
		keep_status(hostdump_differ);
	} else {
		st.out += h.name + ": no damage found\n";
	}
}

// ---- The run -----------------------------------------------------------------------

bool take_options(const cmd_result &r)
{
	st.layout = cmd_last(r, opt_layout);
	st.other_layout = cmd_last(r, opt_other_layout);
	st.config = cmd_last(r, opt_config);
	st.type = cmd_last(r, opt_type);
	st.other = cmd_last(r, opt_diff);
	st.diff = cmd_given(r, opt_diff);
	st.check = cmd_given(r, opt_check);
	st.json = cmd_given(r, opt_json);
	st.all = cmd_given(r, opt_all);
	st.fields = r.values[opt_field];
	if (cmd_given(r, opt_subs))
		st.subs = static_cast<long>(number(cmd_last(r, opt_subs)));
	if (cmd_given(r, opt_dirs))
		st.dirs = static_cast<long>(number(cmd_last(r, opt_dirs)));
	if (cmd_given(r, opt_record))
		st.first = st.last = number(cmd_last(r, opt_record));
	if (cmd_given(r, opt_records)) {
		const std::string &v = cmd_last(r, opt_records);
		st.first = number(v.substr(0, v.find('-')));
		st.last = number(v.substr(v.find('-') + 1));
	}
	if (r.operands.empty())
		return refuse("no FILE given");
	if (st.diff && st.check)
		return refuse("give --diff or --check, not both");
	if (st.json && (st.diff || st.check))
		return refuse("--json goes with showing records, not with --diff or --check");
	if (st.diff && r.operands.size() != 1)
		return refuse("--diff compares one FILE with OTHER");
	if (cmd_given(r, opt_record) && cmd_given(r, opt_records))
		return refuse("give --record or --records, not both");
	if (cmd_given(r, opt_other_layout) && !st.diff)
		return refuse("--other-layout goes with --diff");
	return true;
}

} // namespace

static int hostdump_go(const cmd_result &r)
{
	st = hostdump_state{};
	if (!take_options(r))
		return hostdump_trouble;
	if (st.diff) {
		host_file a, b;
		std::string other_type = kind_of(st.other) == host_kind::none ? (st.type.empty() ? r.operands[0] : st.type)
		                                                              : "";
		if (open_host(a, r.operands[0], st.type, st.layout) &&
		    open_host(b, st.other, other_type, st.other_layout))
			diff_files(a, b);
	} else {
		for (const std::string &name : r.operands) {
			host_file h;
			if (!open_host(h, name, st.type, st.layout))
				continue;
			if (st.check)
				check_file(h);
			else
				show_file(h);
		}
	}
	flush_out();
	std::fflush(stdout);
	return st.status;
}

int hostdump_main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, hostdump_go);
}
