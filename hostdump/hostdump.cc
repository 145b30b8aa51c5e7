/*
 * Shows the records of host files as text or JSON, and holds the run that also leads to comparing
 * and checking. hostdump_go resets st, fills it through take_options and has open_host settle a
 * file's type, layout, record length and record count. show_file then reads the records in order
 * into h.rec and renders them from lists of values worked out once per file. Output gathers in
 * st.out and is written in blocks, while keep_status holds the worst result for the end. Trouble
 * with one file lets the run go on to the next; a failed write of the output stops it.
 */
#include "dump.h"

#include "ascii.h"
#include "cmdline.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostfs.h"
#include "hostpath.h"
#include "hostsignal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

hostdump_state st;

namespace {

// How to write one record as JSON: each value with the text before it;
// tail closes the object.
struct json_step {
	// The JSON text since the previous value: keys, commas and brackets. It is fixed for the file,
	// so a record adds just its values.
	std::string before;
	std::size_t offset, size;
	field_kind kind;
	render_style style;
};
struct json_plan {
	std::vector<json_step> steps;
	std::string tail;
};

// 4 shifted left by 30 is 4294967296; open_host refuses a file of exactly this length too.
enum : long long { four_gib = 4LL << 30 };

// ---- The command line --------------------------------------------------------

bool digits_ok(const std::string &v)
{
	// 18 digits fit a long long, whose largest value has 19, so number cannot overflow on a text
	// that passed here.
	return !v.empty() && v.size() <= 18 && v.find_first_not_of("0123456789") == std::string::npos;
}

// Expects a text that passed digits_ok; an empty one would give 0.
long long number(const std::string &v)
{
	long long n = 0;
	std::from_chars(v.data(), v.data() + v.size(), n);
	return n;
}

// Splits at the first dash. "3-7" and "5-5" pass; "7-3" fails on order, "3-" on its empty end, and
// "1-2-3" because "2-3" is not all digits.
bool range_ok(const std::string &v)
{
	std::size_t dash = v.find('-');
	return dash != std::string::npos && digits_ok(v.substr(0, dash)) && digits_ok(v.substr(dash + 1)) &&
	       number(v.substr(0, dash)) <= number(v.substr(dash + 1));
}

// Zero is refused because 0 in st.subs and st.dirs means that the number comes from CONFIG.DAT.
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

// The rows must stand in the order of the opt_ numbers below, which index the parsed results. The
// static_assert compares the counts alone, so two swapped rows would still compile and exchange
// their meanings.
const cmd_option options[] = {
	{"layout", 0, "L", "a user list's layout: old, old2 or new1 (--diff: the first's)", false, layout_ok},
	{"other-layout", 0, "L", "--diff: the layout of the second user list", false, layout_ok},
	{"config", 0, "PATH", "the CONFIG.DAT for userreclen and USER.QSC's geometry"},
	{"subs", 0, "S", "USER.QSC: S message bases", false, count_ok},
	{"dirs", 0, "D", "USER.QSC: D file directories", false, count_ok},
	{"type", 't', "NAME", "read FILE as the file NAME (DIRS.DAT, X.DIR...)", false, type_ok},
	{"record", 'r', "N", "only record N", false, digits_ok},
	{"records", 0, "A-B", "only records A to B", false, range_ok},
	{"field", 'f', "NAME", "only field NAME (repeatable)", true},
	{"all", 'a', nullptr, "also the bytes after each text's NUL (JSON: all bytes)"},
	{"json", 0, nullptr, "one JSON object per record (JSON Lines)"},
	{"diff", 0, "OTHER", "compare FILE and OTHER field by field, first to second"},
	{"check", 0, nullptr, "report the damage the tools would meet"},
	{"show-secrets", 0, nullptr, "show the passwords, which are hidden otherwise"},
};
enum {
	opt_layout,
	opt_other_layout,
	opt_config,
	opt_subs,
	opt_dirs,
	opt_type,
	opt_record,
	opt_records,
	opt_field,
	opt_all,
	opt_json,
	opt_diff,
	opt_check,
	opt_show_secrets,
	opt_count,
};
static_assert(std::size(options) == opt_count);

const cmd_tool tool = {
	"hostdump",
	options,
	true,
	hostdump_trouble,
	"Usage: hostdump [options] FILE...\n"
	"       hostdump --diff OTHER [options] FILE\n"
	"       hostdump --check [options] FILE...\n"
	"Shows the records of the BBS's data files field by field, compares two\n"
	"files of one type, or checks files for damage. Reads only.\n"
	"The type comes from the name: CONFIG.DAT, SUBS.DAT, DIRS.DAT, *.DIR,\n"
	"QSCAN.LST, USER.QSC, USER.LST, USER.OLD, USER.NEW (any letter case).\n",
	"Exit status: 0 shown, equal or undamaged; 1 the files differ (--diff) or\n"
	"damage was found (--check); 2 trouble.\n",
	-1,
	true,
};

// ---- File names and types ------------------------------------------------------

std::size_t last_separator(const std::string &path)
{
	std::size_t s = path.find_last_of("/\\");
	return s == std::string::npos ? 0 : s + 1;
}

// The folder above a prefix, as a prefix.
std::string parent_of(const std::string &dir)
{
	// "a/b/" gives "a/", and "DATA/" gives an empty prefix, the current folder. An empty prefix,
	// "./" and "../" have no name to strip, so "../" is appended to them instead.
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
	return ascii_upper(std::string_view(path).substr(last_separator(path)));
}

host_kind kind_of(const std::string &name)
{
	std::string n = upper_name(name);
	struct {
		const char *name;
		host_kind kind;
	} const names[] = {
		{"CONFIG.DAT", host_kind::config}, {"SUBS.DAT", host_kind::subs},  {"DIRS.DAT", host_kind::dirs},
		{"QSCAN.LST", host_kind::qscan},   {"USER.QSC", host_kind::qsc},   {"USER.LST", host_kind::users},
		{"USER.OLD", host_kind::users},    {"USER.NEW", host_kind::users},
	};
	for (const auto &k : names)
		if (n == k.name)
			return k.kind;
	// The fixed names did not match, so the ending decides; a name that is just ".DIR" counts too.
	if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".DIR") == 0)
		return host_kind::dir;
	return host_kind::none;
}

const record_layout &user_layout(const std::string &name)
{
	// Names other than "old" and "old2" give the newest layout; layout_ok and the defaults in
	// type_users let only "new1" get that far.
	return name == "old" ? olduserrec_layout : name == "old2" ? olduserrec2_layout : userrec_layout;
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
	// A path from --config is not tested here, so that a missing file is reported below and not
	// passed over as "none found".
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
	// Zeroed first, so that the fields a short CONFIG.DAT does not reach read as zero. When no
	// file was found, the function has returned before this and cfg is unset.
	std::memset(&cfg, 0, sizeof cfg);
	std::string disk = host_find(path);
	int err = disk.empty() ? path_trouble(path) : !host_is_file(disk) ? EISDIR : 0;
	if (err || host_load(disk, "rb", &cfg, sizeof cfg) < 0) {
		bad = true;
		return trouble("Couldn't open '%s'\n", path, err ? err : errno);
	}
	return true;
}

std::string number_text(long long n)
{
	return std::to_string(n);
}

// The user list's layout and record length; false on trouble.
bool type_users(host_file &h, const std::string &layout, const std::string &type_name)
{
	std::string name = layout, why = "as given";
	std::string n = upper_name(type_name);
	// Without a given layout, the name decides for USER.OLD and USER.NEW. For other user lists a
	// USER.QSC in the same folder points to the new layout, and its absence to old2.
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
	// The full length holds unless CONFIG.DAT names one of the two known lengths. Some other
	// value, zero included, changes just the explanation in the heading.
	h.reclen = userrec_len;
	if (find_config(h.name, cfgpath, cfg, bad)) {
		if (cfg.userreclen == short_userrec_len || cfg.userreclen == userrec_len) {
			h.reclen = cfg.userreclen;
			lenwhy = "userreclen of " + cfgpath;
		} else {
			lenwhy = "userreclen " + number_text(cfg.userreclen) + " of " + cfgpath +
			         (cfg.userreclen ? " is no user-record length" : " means " + number_text(userrec_len));
		}
	} else if (bad) {
		return false;
	} else {
		lenwhy = "no CONFIG.DAT found";
	}
	// The heading names both guesses and their reasons, so that a reader can see which option
	// would correct a wrong one.
	h.assumed = h.name + ": " + h.layout->name + " (layout " + name + ", " + why + "), " + number_text(h.reclen) +
	            "-byte records (" + lenwhy + ")";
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
	// Past this test cfg was either loaded or is not needed: with no CONFIG.DAT, both numbers come
	// from the options, and the choices below leave the unset cfg alone.
	if (!found && (!st.subs || !st.dirs))
		return trouble("%s: no CONFIG.DAT for its geometry (give --subs and --dirs)\n", h.name);
	const qsc_geometry g = qsc_geometry_of(st.subs ? st.subs : cfg.max_subs, st.dirs ? st.dirs : cfg.max_dirs);
	const long subs = static_cast<long>(g.subs), dirs = static_cast<long>(g.dirs);
	// Four arrays, the header word too, so that a script finds each part
	// in the same shape.
	h.qsc_fields = {
		{"header", 0, 4, field_kind::array, field_kind::u32, 1, nullptr},
		{"dirs", 4 * g.n_word, 4 * g.wd, field_kind::array, field_kind::bits, g.wd, nullptr},
		{"bits", 4 * g.q_word, 4 * g.ws, field_kind::array, field_kind::bits, g.ws, nullptr},
		{"pointers", 4 * g.p_word, 4 * g.subs, field_kind::array, field_kind::u32, g.subs, nullptr},
	};
	// The offsets above are word numbers times 4, as the geometry counts in 32-bit words, while
	// g.len is used as bytes.
	h.reclen = static_cast<long>(g.len);
	h.qsc_layout = {"qsc", static_cast<std::size_t>(h.reclen), h.qsc_fields};
	// Points into h itself, so h must stay where it is while the layout is in use; a copy would
	// still point at the old object.
	h.layout = &h.qsc_layout;
	std::string why = st.subs && st.dirs ? "as given" : "from " + cfgpath;
	h.assumed = h.name + ": qsc, " + number_text(h.reclen) + "-byte records (" + number_text(subs) + " subs and " +
	            number_text(dirs) + " dirs, " + why + ")";
	return true;
}

// Opens name as a host file; false (reported) when it will not do.
bool open_host(host_file &h, const std::string &name, const std::string &type, const std::string &layout)
{
	h.name = name;
	std::string disk = host_find(name);
	if (disk.empty())   // missing, or behind a folder that may not be entered
		return trouble("Couldn't open '%s'\n", name, path_trouble(name));
	if (!host_is_file(disk))
		return trouble("%s: not a regular file\n", name);
	h.f.reset(file_open(disk, "rb"));
	// A failed open and a failed length both end up as -1, and so share the message below.
	h.length = h.f ? file_length(h.f.get()) : -1;
	if (h.length < 0)
		return trouble("Couldn't open '%s'\n", name, errno);
	if (h.length >= four_gib) {
		flush_out();
		keep_status(
			fail(hostdump_trouble, "%s: %lld bytes; no host file reaches 4 GiB\n", name.c_str(), h.length));
		return false;
	}
	// With --type, the given name stands in for the real one when the type is chosen; the messages
	// keep the real name.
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
		h.assumed = h.name + ": configrec, one record of " + number_text(configrec_len) + " bytes";
		if (h.length < h.reclen)
			h.assumed += ", " + number_text(h.length) + " of them in the file";
	} else {
		// For example, 1050 bytes in 100-byte records are 10 records and 50 trailing bytes.
		h.records = h.length / h.reclen;
		h.trailing = h.length % h.reclen;
		h.assumed += ", " + counted(h.records, "record");
		if (h.kind == host_kind::dir)
			h.assumed += " (record 0 the header)";
	}
	h.iobuf.resize(1 << 18);
	std::setvbuf(h.f.get(), h.iobuf.data(), _IOFBF, h.iobuf.size());
	// The buffer covers the layout even when the file's records are shorter, and starts as zeros.
	// A field that runs past a short record therefore reads zeros there, not memory outside the
	// buffer.
	h.rec.assign(std::max(h.layout->size, static_cast<std::size_t>(h.reclen)), 0);
	// The count is needed before the records are shown or compared: it marks the records after it
	// and limits the entries that a comparison loads.
	if (h.kind == host_kind::dir && h.records > 0) {
		unsigned char head[uploadsrec_len];
		if (!read_at(h.f.get(), 0, head, sizeof head))
			return trouble("Error reading %s\n", name, errno);
		std::memcpy(&h.count, head + offsetof(uploadsrec, numbytes), sizeof h.count);
	}
	return true;
}

// ---- Showing -----------------------------------------------------------------------

void json_value(json_plan &p, std::string &pending, const field_info &f, std::size_t base, render_style style);

// Appends one key and its value to pending. first leaves out the comma, as for the first key of a
// nested object.
void json_field(json_plan &p, std::string &pending, const field_info &f, std::size_t base, bool first)
{
	pending += first ? "\"" : ",\"";
	pending += f.name;
	pending += "\":";
	json_value(p, pending, f, base, render_style::json);
	// A real gets a second key with its bytes in hex, and so does a text under --all. The element
	// kind is tested, so arrays of these get the second key as well.
	bool bytes = f.element == field_kind::real || (st.all && f.element == field_kind::text);
	if (bytes) {
		pending += ",\"";
		pending += f.name;
		pending += f.element == field_kind::real ? "_bytes\":" : "_raw\":";
		json_value(p, pending, f, base, render_style::hex);
	}
}

// Walks a field once to plan its output. Fixed text gathers in pending until a plain value comes
// up; that value's step takes the text and pending starts afresh. For a two-element array "x", the
// first step gets the key and "[", the second gets ",", and "]" waits for the next step or the
// tail.
void json_value(json_plan &p, std::string &pending, const field_info &f, std::size_t base, render_style style)
{
	std::size_t at = base + f.offset;
	auto one = [&](std::size_t off) {
		if (f.element == field_kind::record) {
			pending += '{';
			bool first = true;
			// The offsets of nested fields count from the start of their own record, so off is
			// passed down as the new base.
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

// One value that --field names inside a field, under its path as key.
void json_leaf(json_plan &p, const leaf &l)
{
	// The tail serves as the pending text: it holds what follows the last step, and the next step
	// takes it over.
	p.tail += ",\"" + l.path + "\":";
	p.steps.push_back({p.tail, l.offset, l.size, l.kind, render_style::json});
	p.tail.clear();
	if (l.kind == field_kind::real || (st.all && l.kind == field_kind::text)) {
		p.tail += ",\"" + l.path + (l.kind == field_kind::real ? "_bytes\":" : "_raw\":");
		p.steps.push_back({p.tail, l.offset, l.size, l.kind, render_style::hex});
		p.tail.clear();
	}
}

json_plan json_plan_of(const host_file &h, const std::vector<const field_info *> &fields)
{
	json_plan p;
	for (const field_info *f : fields) {
		// A hidden password becomes null, and so does its _raw key; without this, --all would
		// print its bytes in hex. No step is made, so the value is not read at all.
		if (whole_field(*f) && secret(h, f->name)) {
			p.tail += ",\"" + std::string(f->name) + "\":null";
			if (st.all)
				p.tail += ",\"" + std::string(f->name) + "_raw\":null";
			continue;
		}
		if (whole_field(*f)) {
			// first is false even for the first field, because show_json has already written
			// "record" and "rectype" before it.
			json_field(p, p.tail, *f, 0, false);
			continue;
		}
		// The field was asked for in part, so the wanted values inside it are written flat, with
		// paths such as "sl[3].ability" as keys.
		std::vector<leaf> parts;
		add_leaves(parts, *f, 0, f->name);
		for (const leaf &l : parts)
			if (leaf_wanted(l.path))
				json_leaf(p, l);
	}
	p.tail += "}\n";
	return p;
}

void show_json(const json_plan &p, const host_file &h, long long r, const char *type)
{
	st.out += "{\"record\":";
	st.out += std::to_string(r);
	st.out += ",\"rectype\":\"";
	st.out += type;
	st.out += '"';
	// The steps hold offsets and not pointers, so one plan serves whichever record h.rec holds at
	// the moment.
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

// prefix must come from people_prefixes for the same leaves, as both are read by one index. what
// goes inside the brackets of the record's first line and may be empty.
void show_people(const std::vector<leaf> &leaves, const std::vector<std::string> &prefix, const host_file &h,
                 long long r, const char *what)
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
		if (secret(h, leaves[i].path))
			st.out += hidden(h.rec.data() + leaves[i].offset, leaves[i].size);
		else
			render_value(st.out, h.rec.data() + leaves[i].offset, leaves[i].size, leaves[i].kind,
			             render_style::people, st.all);
		st.out += '\n';
	}
}

void show_file(host_file &h)
{
	std::vector<const field_info *> fields, head_fields;
	// The header's selection raises no complaint about names, so a valid entry field such as
	// "filename" simply leaves record 0 without values.
	if (!selected(h, *h.layout, fields) || !selected(h, header_layout(), head_fields) || !record_there(h))
		return;
	show_heading(h);
	// In JSON the heading object already carries the trailing bytes, and a plain text line would
	// break the one-object-per-line form.
	if (!st.json)
		trailing_note(h);
	std::vector<leaf> leaves = leaves_of(fields), head_leaves = leaves_of(head_fields);
	std::vector<std::string> prefix = people_prefixes(leaves), head_prefix = people_prefixes(head_leaves);
	json_plan plan = json_plan_of(h, fields), head_plan = json_plan_of(h, head_fields);
	// Cuts the open default of st.last down to the file. An empty file gives -1, so the loop does
	// not run.
	long long last = std::min(st.last, h.records - 1);
	for (long long r = st.first; r <= last; r++) {
		// The first read seeks even for record 0, because open_host has moved the file position
		// when it read a .DIR header.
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
		if (!maybe_flush())
			return;
	}
}

// ---- The run -----------------------------------------------------------------------

// Takes the options into st; the fault of options that do not go
// together, or nullptr.
const char *take_options(const cmd_result &r)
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
	st.show_secrets = cmd_given(r, opt_show_secrets);
	st.fields = r.values[opt_field];
	if (cmd_given(r, opt_subs))
		st.subs = static_cast<long>(number(cmd_last(r, opt_subs)));
	if (cmd_given(r, opt_dirs))
		st.dirs = static_cast<long>(number(cmd_last(r, opt_dirs)));
	// The options are stored before their combinations are tested, so st counts only when nullptr
	// comes back. With --record and --records together the range overwrites the single number
	// here, and the fault is returned further down.
	st.one_record = cmd_given(r, opt_record);
	if (st.one_record)
		st.first = st.last = number(cmd_last(r, opt_record));
	if (cmd_given(r, opt_records)) {
		const std::string &v = cmd_last(r, opt_records);
		// range_ok has accepted the text, so the dash is there: "3-7" gives 3 and 7.
		st.first = number(v.substr(0, v.find('-')));
		st.last = number(v.substr(v.find('-') + 1));
	}
	if (r.operands.empty())
		return "no FILE given";
	if (st.diff && st.check)
		return "give --diff or --check, not both";
	if (st.json && (st.diff || st.check))
		return "--json goes with showing records, not with --diff or --check";
	if (st.diff && r.operands.size() != 1)
		return "--diff compares one FILE with OTHER";
	if (cmd_given(r, opt_record) && cmd_given(r, opt_records))
		return "give --record or --records, not both";
	if (cmd_given(r, opt_other_layout) && !st.diff)
		return "--other-layout goes with --diff";
	return nullptr;
}

}   // namespace

// ---- What the parts of the run share ---------------------------------------------

int keep_status(int status)
{
	// Relies on the statuses rising with severity: 0, then 1 for differences or damage, then 2 for
	// trouble. The return value is the status passed in, not the worst so far.
	st.status = std::max(st.status, status);
	return status;
}

void flush_out()
{
	// After the first failed write nothing more is written, yet st.out is still cleared so that it
	// does not grow. EIO stands in when errno is 0, since a zero write_err means success.
	if (!st.write_err && std::fwrite(st.out.data(), 1, st.out.size(), stdout) != st.out.size())
		st.write_err = errno ? errno : EIO;
	st.out.clear();
}

bool maybe_flush()
{
	// 1 << 16 is 65536 bytes, so small records do not cost a write each. The result also tells the
	// loops when to stop.
	if (st.out.size() >= (1 << 16))
		flush_out();
	return !st.write_err;
}

bool trouble(const char *fmt, const std::string &name, int err)
{
	// The output gathered so far is handed over before the message. The caller's errno came in by
	// value, so this write cannot change the reason reported below.
	flush_out();
	keep_status(fail(hostdump_trouble, fmt, name.c_str()));
	say_disk_reason(name, err);
	return false;
}

bool record_there(const host_file &h)
{
	// Only --record insists on its record. A range from --records that reaches past the end is cut
	// short without a message.
	if (!st.one_record || st.first < h.records)
		return true;
	flush_out();
	keep_status(fail(hostdump_trouble, "%s: no record %lld (the file has %lld records)\n", h.name.c_str(), st.first,
	                 h.records));
	return false;
}

const record_layout &header_layout()
{
	// The copied fields keep their offsets within uploadsrec, so they can be read from a full
	// record in h.rec. Both names must exist in that layout, as the results are dereferenced.
	// selected recognises this layout by its address, so there must be just one such object.
	static const field_info fields[] = {*find_field(uploadsrec_layout, "daten"),
	                                    *find_field(uploadsrec_layout, "numbytes")};
	static const record_layout header{"header", uploadsrec_len, fields};
	return header;
}

std::string counted(long long n, const char *word)
{
	// 0 and 2 give "0 records" and "2 records"; just 1 goes without the "s".
	return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

bool secret(const host_file &h, const std::string &path)
{
	if (st.show_secrets)
		return false;
	if (h.kind == host_kind::config)
		return path == "newuserpw" || path == "systempw";
	return h.kind == host_kind::users && path == "pw";
}

std::string hidden(const unsigned char *p, std::size_t n)
{
	const void *nul = std::memchr(p, 0, n);
	// A password that fills its field has no NUL, and then the field's full width is its length.
	std::size_t len = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - p) : n;
	return "(hidden, " + counted(static_cast<long long>(len), "character") + ")";
}

bool read_rec(host_file &h, long long r, bool seek)
{
	// Without the seek, the read goes on where the last one ended, so callers must ask for
	// consecutive records.
	if (seek && !seek_to(h.f.get(), r * h.reclen))
		return trouble("Error reading %s\n", h.name, errno);
	bool ok;
	// CONFIG.DAT may be shorter than its record: a short read is accepted, and the rest of h.rec
	// keeps the zeros from open_host.
	if (h.kind == host_kind::config)
		ok = read_some(h.f.get(), h.rec.data(), h.rec.size()) >= 0;
	else
		ok = read_record(h.f.get(), h.rec.data(), static_cast<std::size_t>(h.reclen));
	return ok || trouble("Error reading %s\n", h.name, errno);
}

// ---- Which fields ----------------------------------------------------------------

// Whether name, as --field gives it, stands for the value at path or for
// a part that holds it: "sl" and "sl[3]" stand for "sl[3].ability".
static bool stands_for(const std::string &name, const std::string &path)
{
	// The character after the match must end a path part, so "s" does not stand for "sl[3]". The
	// equal-length test comes first, which keeps the index inside path.
	return path.compare(0, name.size(), name) == 0 &&
	       (path.size() == name.size() || path[name.size()] == '[' || path[name.size()] == '.');
}

// Whether name is a value the output of a record of layout l shows, or a
// part of one.
static bool shown_in(const record_layout &l, const std::string &name)
{
	for (const field_info &f : l.fields) {
		if (!stands_for(f.name, name))
			continue;
		// The values are listed in full, so an index past the end of an array matches none of them
		// and the name is refused.
		std::vector<leaf> parts;
		add_leaves(parts, f, 0, f.name);
		for (const leaf &x : parts)
			if (stands_for(name, x.path))
				return true;
	}
	return false;
}

bool leaf_wanted(const std::string &path)
{
	return st.fields.empty() || std::any_of(st.fields.begin(), st.fields.end(),
	                                        [&](const std::string &n) { return stands_for(n, path); });
}

bool whole_field(const field_info &f)
{
	// Needs the exact field name: "sl" asks for the whole of sl, while "sl[3]" alone does not.
	return st.fields.empty() || std::find(st.fields.begin(), st.fields.end(), f.name) != st.fields.end();
}

bool selected(const host_file &h, const record_layout &l, std::vector<const field_info *> &out)
{
	out.clear();
	// The names are checked against the record's own layout. The header is exempt because it holds
	// two of the entry's fields, and a name that is right for entries may be absent there.
	for (const std::string &name : st.fields)
		if (&l != &header_layout() && !shown_in(l, name)) {
			flush_out();
			keep_status(fail(hostdump_trouble, "%s: no field '%s' in a %s record\n", h.name.c_str(),
			                 name.c_str(), l.name));
			return false;
		}
	for (const field_info &f : l.fields)
		if (f.offset < static_cast<std::size_t>(h.reclen) &&
		    (st.fields.empty() || std::any_of(st.fields.begin(), st.fields.end(),
		                                      [&](const std::string &n) { return stands_for(f.name, n); })))
			out.push_back(&f);
	return true;
}

// Breaks a field down to plain values, calling itself for nested records. Arrays add an index to
// the path and a single record does not. With an array at offset 20 and 4-byte elements, element 3
// lies at 20 + 3 * 4 = 32.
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
	std::vector<leaf> all, out;
	for (const field_info *f : fields)
		add_leaves(all, *f, 0, f->name);
	// A kept field can hold values that were not asked for, so the single values are filtered once
	// more.
	for (leaf &l : all)
		if (leaf_wanted(l.path))
			out.push_back(std::move(l));
	return out;
}

void show_heading(const host_file &h)
{
	if (st.json) {
		st.out += "{\"file\":";
		append_json_string(st.out, h.name);
		st.out += ",\"rectype\":";
		append_json_string(st.out, h.layout->name);
		st.out += ",\"record_length\":" + std::to_string(h.reclen) +
		          ",\"records\":" + std::to_string(h.records) + ",\"trailing\":" + std::to_string(h.trailing) +
		          ",\"assumed\":";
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

static int hostdump_go(const cmd_result &r)
{
	// hostdump_main can be called repeatedly in one process, as the fuzz harness does, so the
	// options, output and status of an earlier run must not remain.
	st = hostdump_state{};
	// Standard output is the product (the tool's messages go beside it), and
	// a reader that went away is a failed write, not the end of the program.
	broken_pipe_ignore();
	if (const char *fault = take_options(r))
		return cmd_refuse(tool, fault);
	if (st.diff) {
		// From the file named first on the command line to the one named
		// second, wherever --diff stands; --layout is the first's.
		host_file a, b;
		// An OTHER whose own name gives no type is read as the type of FILE, or as --type when
		// that is given. Comparing USER.LST with a copy named "saved.bin" thus reads both as user
		// lists. If OTHER's name is known, the empty text lets that name decide.
		std::string other_type = kind_of(st.other) == host_kind::none
		                                 ? (st.type.empty() ? r.operands[0] : st.type)
		                                 : "";
		// Holds references, so the strings must outlive it: they belong to r, to st and to
		// other_type in this block.
		struct named {
			const std::string &name, &type;
		} file{r.operands[0], st.type}, other{st.other, other_type};
		// Positions on the command line decide the direction. In "--diff B A", B comes first, so
		// changes read from B to A and --layout applies to B.
		bool other_first = r.value_at[opt_diff].back() < r.operand_at[0];
		const named &first = other_first ? other : file, &second = other_first ? file : other;
		if (open_host(a, first.name, first.type, st.layout) &&
		    open_host(b, second.name, second.type, st.other_layout))
			diff_files(a, b);
	} else {
		for (const std::string &name : r.operands) {
			host_file h;
			// Once the output cannot be written, opening more files would serve nothing.
			if (st.write_err)
				break;
			// open_host has reported the trouble and kept the status, so the next file still gets
			// its turn.
			if (!open_host(h, name, st.type, st.layout))
				continue;
			if (st.check)
				check_file(h);
			else
				show_file(h);
		}
	}
	flush_out();
	// A reader that went away had what it wanted (| head): no message.
	return console_finish_product(st.status, hostdump_trouble, st.write_err, true);
}

int hostdump_main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, hostdump_go);
}
