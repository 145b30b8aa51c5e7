#include "dirlist.h"

#include "cmdline.h"
#include "console.h"
#include "cp437.h"
#include "dirpick.h"
#include "fail.h"
#include "hostopen.h"
#include "hostsignal.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

dirlist_state dl;

// The list goes out in pieces of about this size: into a pipe as it is
// made, without holding a whole file base in memory.
enum : std::size_t { out_chunk = 64 * 1024 };

// ---- The lists -----------------------------------------------------------------

uint64_t kbytes_of(uint32_t n)
{
	return (uint64_t{n} + 1023) / 1024;
}

static bool control_byte(char c)
{
	auto b = static_cast<unsigned char>(c);
	return b < 0x20 || b == 0x7F;
}

// True when one of the eight bytes that word holds is a control byte (bit
// tricks on the whole word: a byte below 0x20, or equal to 0x7F, sets its
// top bit in the result, and no byte flags another).
static bool control8(uint64_t word)
{
	constexpr uint64_t ones = ~uint64_t{0} / 255, tops = ones * 0x80;
	uint64_t del = word ^ (ones * 0x7F);
	return (((word - ones * 0x20) & ~word) | ((del - ones) & ~del)) & tops;
}

void append_shown(std::string &out, std::string_view text)
{
	std::size_t at = out.size();
	out += text;
	char *p = out.data() + at;
	std::size_t i = 0;
	for (; i + 8 <= text.size(); i += 8) {
		uint64_t word;
		std::memcpy(&word, p + i, 8);
		if (control8(word))
			for (std::size_t j = i; j < i + 8; j++)
				if (control_byte(p[j]))
					p[j] = '?';
	}
	for (; i < text.size(); i++)
		if (control_byte(p[i]))
			p[i] = '?';
}

// The string held in a text field, as a view of its bytes.
template <std::size_t N> static std::string_view field_view(const char (&f)[N])
{
	return {f, field_len(f)};
}

static std::string_view trim_right(std::string_view s)
{
	while (!s.empty() && s.back() == ' ')
		s.remove_suffix(1);
	return s;
}

// Writes listed_name(u) at p (at most sizeof u.filename - 1 bytes);
// returns the end.
static char *put_listed_name(char *p, const uploadsrec &u)
{
	std::string_view s = field_view(u.filename);
	// A name not in the aligned form (shorter, no dot at its place) as it is.
	if (s.size() != aligned_len || s[aligned_base] != '.') {
		std::string_view name = trim_right(s);
		return std::copy(name.begin(), name.end(), p);
	}
	// The base and the extension without their blanks, as plain_name
	// gives them, wildcards "?" kept.
	std::string_view base = trim_right(s.substr(0, aligned_base)), ext = trim_right(s.substr(aligned_base + 1));
	p = std::copy(base.begin(), base.end(), p);
	if (!ext.empty()) {
		*p++ = '.';
		p = std::copy(ext.begin(), ext.end(), p);
	}
	return p;
}

std::string listed_name(const uploadsrec &u)
{
	char name[sizeof u.filename];
	return std::string(name, put_listed_name(name, u));
}

bool is_new(const uploadsrec &u, uint32_t since)
{
	return u.daten >= since;
}

uint32_t new_since(long long now, long days)
{
	long long since = now - static_cast<long long>(days) * 86400;
	return since <= 0 ? 0 : since >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(since);
}

static void append_number(std::string &out, uint64_t n)
{
	char buf[24];
	out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

static void append_counted(std::string &out, long n, const char *one, const char *many)
{
	out += counted(n, one, many);
}

void allfiles_title(std::string &out, std::string_view systemname, std::string_view today, long new_days)
{
	append_shown(out, systemname);
	if (new_days > 0) {
		out += " - files of the last ";
		append_counted(out, new_days, "day", "days");
		out += ", ";
	} else {
		out += " - all files, ";
	}
	append_shown(out, today);
	out += "\r\n\r\n";
}

void allfiles_head(std::string &out, int dn, std::string_view name, long files, uint64_t kbytes)
{
	out += '#';
	append_number(out, static_cast<uint64_t>(dn));
	out += ' ';
	append_shown(out, name);
	out += ": ";
	append_counted(out, files, "file", "files");
	out += ", ";
	append_number(out, kbytes);
	out += "k\r\n";
	out.append(79, '-');
	out += "\r\n";
}

// Copies the string of an n-byte text field to p (which has room for n
// bytes), each control byte as "?"; returns its end. One pass finds both
// the NUL (a control byte too) and the bytes to show as "?".
static char *put_shown(char *p, const char *field, std::size_t n)
{
	std::memcpy(p, field, n);
	std::size_t len = n - 1, i = 0;   // a field holds at most n - 1 characters
	for (; i + 8 <= len; i += 8) {
		uint64_t word;
		std::memcpy(&word, p + i, 8);
		if (control8(word))
			break;
	}
	for (; i < len; i++) {
		if (p[i] == 0)
			return p + i;
		if (control_byte(p[i]))
			p[i] = '?';
	}
	return p + len;
}

void allfiles_entry(std::string &out, const uploadsrec &u)
{
	// The line is put together in one buffer and appended whole: the list
	// has one of these for every entry of the file base.
	char line[sizeof u.filename + sizeof u.date + sizeof u.description + 32];
	char *p = put_shown(line, u.filename, sizeof u.filename);
	while (p < line + aligned_len)
		*p++ = ' ';
	*p++ = ' ';
	char digits[24];
	char *end = std::to_chars(digits, digits + sizeof digits, kbytes_of(u.numbytes)).ptr;
	for (auto n = end - digits; n < 6; n++)
		*p++ = ' ';
	p = std::copy(digits, end, p);
	*p++ = 'k';
	*p++ = ' ';
	p = put_shown(p, u.date, sizeof u.date);
	*p++ = ' ';
	p = put_shown(p, u.description, sizeof u.description);
	*p++ = '\r';
	*p++ = '\n';
	out.append(line, static_cast<std::size_t>(p - line));
}

void allfiles_end(std::string &out)
{
	out += "\r\n";
}

void allfiles_total(std::string &out, long files, uint64_t kbytes, long dirs)
{
	append_counted(out, files, "file", "files");
	out += ", ";
	append_number(out, kbytes);
	out += "k in ";
	append_counted(out, dirs, "directory", "directories");
	out += "\r\n";
}

std::string to_utf8(std::string_view cp437)
{
	std::string out;
	out.reserve(cp437.size() + cp437.size() / 8);
	for (char c : cp437)
		if (c != '\r')
			out += cp437_utf8(static_cast<unsigned char>(c));
	return out;
}

void files_line(std::string &out, const uploadsrec &u, int format)
{
	append_shown(out, listed_name(u));
	if (format >= 1) {
		out += ' ';
		append_number(out, u.numbytes);
	}
	if (format == 2) {
		// One word, as dirfeed skips it: an empty date would let the
		// description's first word be taken for it.
		out += ' ';
		std::string_view date = field_view(u.date);
		if (date.empty())
			out += '-';
		for (char c : date)
			out += c == '/' || c == ' ' ? '-' : control_byte(c) ? '?' : c;
	}
	out += ' ';
	append_shown(out, field_view(u.description));
	out += "\r\n";
}

std::string json_head(int dn, std::string_view area)
{
	std::string head = "{\"dir\":";
	append_number(head, static_cast<uint64_t>(dn));
	head += ",\"area\":";
	append_json_cp437(head, area);
	return head;
}

template <std::size_t N> static char *put_text(char *p, const char (&text)[N])
{
	std::memcpy(p, text, N - 1);
	return p + N - 1;
}

static char *put_number(char *p, uint32_t n)
{
	return std::to_chars(p, p + 10, n).ptr;   // 4294967295 at most
}

void json_line(std::string &out, std::string_view head, const uploadsrec &u)
{
	// What follows the head is put together in one buffer and appended
	// whole, as allfiles_entry does: the list has a line for every entry.
	char line[json_room(sizeof u.filename) + json_room(sizeof u.description) + json_room(sizeof u.date) +
	          json_room(sizeof u.upby) + 3 * 10 + 80];
	char name[sizeof u.filename];
	char *p = put_text(line, ",\"file\":");
	p = put_json_cp437(p, {name, static_cast<std::size_t>(put_listed_name(name, u) - name)});
	p = put_text(p, ",\"description\":");
	p = put_json_cp437(p, field_view(u.description));
	p = put_text(p, ",\"date\":");
	p = put_json_cp437(p, field_view(u.date));
	p = put_text(p, ",\"time\":");
	p = put_number(p, u.daten);
	p = put_text(p, ",\"bytes\":");
	p = put_number(p, u.numbytes);
	p = put_text(p, ",\"downloads\":");
	p = put_number(p, u.numdloads);
	p = put_text(p, ",\"uploader\":");
	p = put_json_cp437(p, field_view(u.upby));
	p = put_text(p, "}\n");
	out += head;
	out.append(line, static_cast<std::size_t>(p - line));
}

// ---- The run -------------------------------------------------------------------

// A CP437 list as a terminal shows it: each line's text through
// console_text (on a UTF-8 terminal the characters its bytes stand for),
// the line ends kept.
static std::string terminal_lines(std::string_view list)
{
	std::string out;
	while (!list.empty()) {
		std::size_t end = std::min(list.find_first_of("\r\n"), list.size());
		out += console_text(list.substr(0, end));
		std::size_t next = std::min(list.find_first_not_of("\r\n", end), list.size());
		out.append(list.substr(end, next - end));
		list.remove_prefix(next);
	}
	return out;
}

// Writes what the list holds so far, or (unless all) only once it has
// grown to a chunk. After a failed write nothing more is written.
static void flush_list(bool all)
{
	if (dl.out.size() < out_chunk && !all)
		return;
	if (!dl.write_err && !dl.out.empty()) {
		std::string shown;
		if (dl.utf8)
			shown = to_utf8(dl.out);
		else if (dl.terminal)
			shown = terminal_lines(dl.out);
		const std::string &bytes = dl.utf8 || dl.terminal ? shown : dl.out;
		if (dl.to_file)
			dl.write_err = output_write(dl.file, bytes.data(), bytes.size());
		else if (!stdout_write(bytes))
			dl.write_err = errno ? errno : EIO;
	}
	dl.out.clear();
}

static bool shown(const uploadsrec &u)
{
	return !dl.only_new || is_new(u, dl.since);
}

static void list_allfiles(int dn, std::string_view area)
{
	const entry_file &ef = dl.ef;
	long files = 0;
	uint64_t kbytes = 0;
	for (int k = 1; k <= ef.numf; k++) {
		const uploadsrec &u = entry(ef, k);
		if (shown(u)) {
			files++;
			kbytes += kbytes_of(u.numbytes);
		}
	}
	if (dl.only_new && files == 0)
		return;
	allfiles_head(dl.out, dn, area, files, kbytes);
	for (int k = 1; k <= ef.numf; k++) {
		const uploadsrec &u = entry(ef, k);
		if (shown(u))
			allfiles_entry(dl.out, u);
		flush_list(false);
	}
	allfiles_end(dl.out);
	dl.files += files;
	dl.kbytes += kbytes;
	dl.dirs_listed++;
}

// The entries of directory dn in the list; a directory whose entry file
// cannot be read is left out, after its message.
static void list_dir(int dn)
{
	const directoryrec &d = dl.directories[static_cast<std::size_t>(dn)];
	if (!entry_open(dl.ef, dl.datadir, field_str(d.filename), entry_mode::read)) {
		dl.status = dirlist_trouble;
		return;
	}
	std::string_view area = field_view(d.name);
	const entry_file &ef = dl.ef;
	switch (dl.format) {
	case list_format::allfiles:
		list_allfiles(dn, area);
		break;
	case list_format::files0:
	case list_format::files1:
	case list_format::files2: {
		// Oldest first: an import in the list's order puts the newest at
		// record 1 again.
		int format = dl.format == list_format::files0 ? 0 : dl.format == list_format::files1 ? 1 : 2;
		for (int k = ef.numf; k >= 1; k--) {
			const uploadsrec &u = entry(ef, k);
			if (shown(u))
				files_line(dl.out, u, format);
			flush_list(false);
		}
		break;
	}
	case list_format::json: {
		std::string head = json_head(dn, area);
		for (int k = 1; k <= ef.numf; k++) {
			const uploadsrec &u = entry(ef, k);
			if (shown(u))
				json_line(dl.out, head, u);
			flush_list(false);
		}
		break;
	}
	}
	dl.ef = entry_file{};
}

// The message for a list file that could not be written, err its reason.
static int unwritten(int err)
{
	fail(dirlist_trouble, "Couldn't write '%s'\n", dl.output.c_str());
	say_disk_reason(dl.output, err);
	return dirlist_trouble;
}

// The end of the list: its last line, the rest written, the file renamed
// into place. Returns the run's status.
static int finish_list()
{
	if (dl.format == list_format::allfiles)
		allfiles_total(dl.out, dl.files, dl.kbytes, dl.dirs_listed);
	flush_list(true);
	if (!dl.to_file)
		// A reader that had enough (| head) ends the run as it ends cat:
		// status 1, without a word.
		return console_finish_product(dl.status, dirlist_trouble, dl.write_err, true);
	if (!dl.write_err)
		dl.write_err = output_end(dl.file);
	if (dl.write_err)
		return unwritten(dl.write_err);
	return dl.status;
}

// ---- The command line ------------------------------------------------------------

static bool format_ok(const std::string &v)
{
	return v == "allfiles" || v == "0" || v == "1" || v == "2" || v == "json";
}

static list_format format_of(const std::string &v)
{
	return v == "0"      ? list_format::files0
	       : v == "1"    ? list_format::files1
	       : v == "2"    ? list_format::files2
	       : v == "json" ? list_format::json
	                     : list_format::allfiles;
}

// A whole number from 1, of at most 9 digits (any more days reach before 1970).
static bool days_ok(const std::string &v)
{
	return !v.empty() && v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos &&
	       v.find_first_not_of('0') != std::string::npos;
}

static bool charset_ok(const std::string &v)
{
	return v == "cp437" || v == "utf-8";
}

enum { opt_format, opt_new, opt_charset, opt_output, opt_all, opt_drive, opt_count };
static const cmd_option options[] = {
	{"format", 0, "NAME", "allfiles (the default), 0, 1, 2 (a FILES.BBS) or json", false, format_ok},
	{"new", 0, "DAYS", "only the entries of the last DAYS days", false, days_ok},
	{"charset", 0, "SET", "allfiles in cp437 (the default, CR LF) or utf-8 (LF)", false, charset_ok},
	{"output", 'o', "FILE", "write the list to FILE (- for standard output)"},
	{"all", 0, nullptr, "every directory that has an entry file (as no number)"},
	{"drive", 0, "X:=FOLDER", "read folders stored on drive X: from FOLDER", true, host_drive_ok},
};
static_assert(std::size(options) == opt_count);
static const cmd_tool tool = {
	"dirlist",
	options,
	true,
	dirlist_refused,
	R"(Usage: dirlist [OPTION]... [DIRECTORY]...
Lists the entries of the BBS's file directories, each DIRECTORY a number of
DIRS.DAT (0 is the first); none, or --all, lists every directory that has
an entry file. Reads only. Run it in the BBS's main folder.
  --format allfiles  the all-files list: a title, each directory's entries
                     under its head, the totals (CP437, CR LF)
  --format 0, 1, 2   one directory as a FILES.BBS that "dirfeed N 0|1|2"
                     reads back: name [size [date]] description, oldest first
  --format json      one JSON object per entry and line (UTF-8)
)",
	R"(Exit status: 0 listed; 1 an entry file could not be read (that directory
is left out) or the list could not be written; 2 the command line was
refused, or names no directory of DIRS.DAT.
)",
	opt_drive,
	true,
};

static int dirlist_go(const cmd_result &cmd)
{
	dl = dirlist_state{};
	report_messages_to_stderr(true);
	dl.format = format_of(cmd_last(cmd, opt_format));
	bool one_dir = dl.format == list_format::files0 || dl.format == list_format::files1 ||
	               dl.format == list_format::files2;
	bool all = cmd_given(cmd, opt_all);
	if (cmd_given(cmd, opt_charset) && dl.format != list_format::allfiles)
		return cmd_refuse(tool, "--charset goes with --format allfiles only");
	if (all && !cmd.operands.empty())
		return cmd_refuse(tool, "give directory numbers or --all, not both");
	if (one_dir && (all || cmd.operands.empty()))
		return cmd_refuse(tool, "--format " + cmd_last(cmd, opt_format) + " lists one directory: name it");
	dl.utf8 = cmd_last(cmd, opt_charset) == "utf-8";
	dl.output = cmd_last(cmd, opt_output);
	dl.to_file = !dl.output.empty() && dl.output != "-";
	if (!dl.to_file)
		broken_pipe_ignore();
	// A CP437 list on a terminal is shown as the BBS shows it (JSON and
	// UTF-8 are UTF-8 already).
	dl.terminal = !dl.to_file && console_is_terminal() && !dl.utf8 && dl.format != list_format::json;

	if (host_load_config(dl.syscfg, host_access::read_only) != host_read::ok)
		return dirlist_trouble;
	dl.datadir = field_str(dl.syscfg.datadir);
	if (host_load_dirs(dl.directories, dl.datadir, host_access::read_only) != host_read::ok)
		return dirlist_trouble;
	std::vector<int> picked;
	if (cmd.operands.empty())
		picked = dirs_with_entry_file(dl.datadir, dl.directories);
	else if (!dir_pick(cmd.operands, static_cast<int>(dl.directories.size()), picked))
		return dirlist_refused;
	if (one_dir && picked.size() != 1)
		return cmd_refuse(tool,
		                  "--format " + cmd_last(cmd, opt_format) + " lists one directory: name only one");

	std::time_t now = std::time(nullptr);
	std::tm tm{};
	char date[sizeof(uploadsrec::date)] = "";
	if (local_date(now, tm))
		format_date(tm, date);
	dl.today = date;
	long days = 0;
	if (cmd_given(cmd, opt_new)) {
		days = std::stol(cmd_last(cmd, opt_new));
		dl.only_new = true;
		dl.since = new_since(now, days);
	}
	if (dl.to_file) {
		if (int err = output_begin(dl.file, dl.output))
			return unwritten(err);
	}
	if (dl.format == list_format::allfiles)
		allfiles_title(dl.out, field_view(dl.syscfg.systemname), dl.today, days);
	for (int dn : picked) {
		list_dir(dn);
		if (dl.write_err)
			break;
	}
	return finish_list();
}

int dirlist_command(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, dirlist_go);
}
