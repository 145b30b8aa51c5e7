#include "dirfeed.h"

#include "cmdline.h"
#include "diz.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostfs.h"
#include "hostopen.h"
#include "hostpath.h"
#include "hostsignal.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

enum { exit_ok = 0, exit_trouble = 1 };

static constexpr uint64_t max_numbytes = std::numeric_limits<decltype(uploadsrec::numbytes)>::max();

dirfeed_state feed;

static const char usage_line[] = "\nUsage:  DIRFEED [directory] [format]\n\n";
static const char usage_body[] = "[directory] - Corvane directory number from the directory editor\n"
				 "[format]    - FILES.BBS format:\n"
				 "              0. <filename> <description>\n"
				 "              1. <filename> <size> <description>\n"
				 "              2. <filename> <size> <date> <description>\n"
				 "           auto. <filename> <sizes, dates, times...> <description>,\n"
				 "                 the description continued on indented lines\n\n"
				 "Example:  DIRFEED 25 2\n";

// A failed call on the entry file, its message printed: the run's status.
static bool entry_trouble()
{
	feed.status = exit_trouble;
	return false;
}

bool dliscan1(int dn)
{
	feed.dn = dn;
	entry_mode mode = feed.dry ? entry_mode::check : entry_mode::write;
	if (!entry_open(feed.dl, field_str(feed.syscfg.datadir), field_str(feed.directories[dn].filename), mode))
		return entry_trouble();
	return true;
}

// Brings the entry file up to the state in memory; when that fails, the
// console says how many of the entries it showed were given up.
static bool commit_entries()
{
	if (entry_commit(feed.dl))
		return true;
	entry_trouble();
	say("%d of the entries shown above were not added.\n", feed.dl.lost);
	return false;
}

// The length of the listed file that aligned stands for in the directory's
// folder, or -1 when there is no such file or it cannot be read; disk is
// its spelling on disk.
static long long listed_length(const char *aligned, std::string &disk)
{
	int err;
	return folder_find(feed.files, field_str(feed.directories[feed.dn].path), aligned, disk, err);
}

// The size line, as "%s: %4ldk :%s\n" prints it: put together here, since
// printf's reading of its format was a sixth of the program's own work.
static void print_size_line(const uploadsrec &u, long kb)
{
	if (console_is_terminal()) {
		std::printf("%s: %4ldk :%s\n", console_text(u.filename).c_str(), kb,
		            console_text(u.description).c_str());
		return;
	}
	char line[sizeof u.filename + 32 + sizeof u.description];
	std::size_t n = field_len(u.filename);
	std::memcpy(line, u.filename, n);
	line[n++] = ':';
	line[n++] = ' ';
	char digits[24];
	std::size_t d = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, kb).ptr - digits);
	for (std::size_t i = d; i < 4; i++)
		line[n++] = ' ';
	std::memcpy(line + n, digits, d);
	n += d;
	std::memcpy(line + n, "k :", 3);
	n += 3;
	std::size_t dl = field_len(u.description);
	std::memcpy(line + n, u.description, dl);
	n += dl;
	line[n++] = '\n';
	std::fwrite(line, 1, n, stdout);
}

bool upload_file(const char *fn, const char *desc, bool described)
{
	uploadsrec u;
	std::memset(&u, 0, sizeof u);
	// The calendar is asked once a second, not once a line.
	std::time_t now = std::time(nullptr);
	std::tm local;
	if (now != feed.dated || !feed.date[0]) {
		feed.dated = now;
		feed.date[0] = 0;
		if (local_date(now, local))
			format_date(local, feed.date);
	}

	field_put(u.filename, sizeof u.filename, fn, std::strlen(fn));
	align(u.filename);
	u.ownerusr = 1;
	std::string disk;
	long long len = listed_length(u.filename, disk);
	if (len < 0) {
		feed.count.not_found++;
		if (*desc)
			std::printf("%s: %s\n", console_text(u.filename).c_str(), console_text(desc).c_str());
		else
			std::printf("%s does not exist!\n", console_text(u.filename).c_str());
		return true;
	}
	if (static_cast<unsigned long long>(len) > max_numbytes) {
		feed.count.too_large++;
		std::printf("%s: too large.\n", console_text(u.filename).c_str());
		return true;
	}
	u.numbytes = static_cast<uint32_t>(len);
	static const char sysop[] = "Sysop #1";
	field_put(u.upby, sizeof u.upby, sysop, sizeof sysop - 1);
	field_copy(u.date, feed.date);
	// A line's description is taken as the host takes it, the archive's
	// as diz_description made it: cut to the field either way.
	std::string own;
	bool blank = !described || !*desc;
	if (feed.diz_first || (feed.diz_blank && blank))
		own = archive_description(disk);
	if (own.empty())
		own = desc;
	field_put(u.description, sizeof u.description, own.data(), own.size());
	print_size_line(u, static_cast<long>((len + 1023) / 1024));
	if (!u.description[0]) {
		feed.count.bare++;
		std::printf("%s: no description, not added.\n", console_text(u.filename).c_str());
		return true;
	}
	if (feed.dl.numf >= max_dir_entries) {
		feed.count.full++;
		feed.status = fail(exit_trouble, "Directory full: %s not added.\n", console_text(u.filename).c_str());
		return false;
	}
	u.daten = static_cast<uint32_t>(std::time(nullptr));
	if (!entry_add(feed.dl, u)) {
		entry_trouble();
		say("%d of the entries shown above were not added.\n", feed.dl.lost);
		return false;
	}
	return true;
}

bool maybe_upload(const char *fn, const char *desc, bool described)
{
	std::string s = aligned_name(fn);
	if (known(feed.dl, s.c_str())) {
		feed.count.already++;
		std::printf("%s already in directory.\n", console_text(s).c_str());
		return true;
	}
	return upload_file(s.c_str(), desc, described);
}

bool dos_name(const std::string &name)
{
	auto dos_char = [](char c) {
		return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
		       (c && std::strchr("!#$%&'()-@^_{}~`", c));
	};
	std::size_t dot = name.find('.');
	std::size_t base = dot == std::string::npos ? name.size() : dot;
	std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
	if (base < 1 || base > aligned_base || (dot != std::string::npos && (ext < 1 || ext > aligned_ext)))
		return false;
	for (std::size_t i = 0; i < name.size(); i++)
		if (i != dot && !dos_char(name[i]))
			return false;
	return true;
}

// The list may be any file that reads as text (a pipe too), not a folder.
// nullptr, with errno the system's reason, when it will not open.
static file_ptr open_list(const std::string &path)
{
	std::string p = host_find(path);
	if (p.empty() || is_directory(p)) {
		errno = p.empty() ? ENOENT : EISDIR;
		return nullptr;
	}
	return file_ptr(file_open(p, "rb"));
}

// The list is read in memory that does not grow with it, a line at a
// time. A regular file is first read once through, so that its characters
// can be told from all of its text (unless --charset cp437 says them), and
// so that a read of it that fails adds nothing; a pipe is taken as it
// comes, as CP437 unless --charset utf-8 says otherwise. Before the first
// line, the list's failed read or its interrupt, in ls.
static void start_list(list_state &ls, const std::string &path)
{
	ls.text.utf8 = feed.charset == charset_utf8;
	if (feed.charset == charset_cp437 || !is_regular_file(host_find(path)))
		return;
	bool bom, utf8;
	if (!list_first_pass(ls.text.f, bom, utf8)) {
		ls.ended = true;
		ls.err = errno;
		ls.cut = interrupted();
		ls.failed = !ls.cut;
		return;
	}
	ls.text.utf8 = ls.text.utf8 || bom || utf8;
}

// Under --scan, after the list: every regular file of the directory's
// folder that no line of the list names, oldest first, taken as a line
// without a description. False when the import is to end: a replacement
// failed, the directory is full, or an interrupt came (then cut is set).
static bool scan_folder(const std::string &listpath, bool &cut)
{
	struct taken {
		std::string aligned;
		folder_file file;
	};
	std::vector<taken> files;
	std::sort(feed.names_listed.begin(), feed.names_listed.end());
	std::string list = host_find(listpath);
	for (folder_file &f : folder_files(feed.files.dir.get())) {
		if (f.name[0] == '.')
			continue;
		std::string aligned = aligned_name(f.name);
		if (std::binary_search(feed.names_listed.begin(), feed.names_listed.end(), aligned))
			continue;
		std::string path = feed.files.disk + f.name;
		if (same_file(path, list) || same_file(path, feed.dl.path))
			continue;
		files.push_back({std::move(aligned), std::move(f)});
	}
	std::sort(files.begin(), files.end(), [](const taken &x, const taken &y) {
		if (x.file.mtime != y.file.mtime)
			return x.file.mtime < y.file.mtime;
		if (x.aligned != y.aligned)
			return x.aligned < y.aligned;
		return x.file.name < y.file.name;
	});
	for (const taken &f : files) {
		console_tick();
		if (interrupted()) {
			cut = true;
			return false;
		}
		if (!dos_name(f.file.name)) {
			feed.count.not_dos++;
			std::printf("%s: not a DOS file name, not added.\n", console_name(f.file.name).c_str());
			continue;
		}
		if (!maybe_upload(f.file.name.c_str(), "", false))
			return false;
	}
	return true;
}

// What the run did, on standard error.
static void closing_count()
{
	std::string line = "dirfeed: ";
	char part[120];
	int added = static_cast<int>(feed.dl.saved);
	std::snprintf(part, sizeof part, feed.dry ? "would add %d" : "%d added", added);
	line += part;
	std::snprintf(part, sizeof part, ", %d already in the directory, %d not found, %d without a description",
	              feed.count.already, feed.count.not_found, feed.count.bare);
	line += part;
	const std::pair<int, const char *> rare[] = {{feed.count.not_dos, ", %d not DOS file names"},
	                                             {feed.count.too_large, ", %d too large"},
	                                             {feed.count.full, ", %d not added: directory full"}};
	for (const auto &[n, fmt] : rare) {
		if (n != 0) {
			std::snprintf(part, sizeof part, fmt, n);
			line += part;
		}
	}
	note("%s\n", line.c_str());
	int most = feed.directories[feed.dn].maxfiles;
	if (added > 0 && most != 0 && feed.dl.numf > most)
		note("dirfeed: directory #%d now holds %d files; its maxfiles is %d\n", feed.dn, feed.dl.numf, most);
}

int upload_files(int type)
{
	feed.status = exit_ok;
	if (!dliscan1(feed.dn))
		return feed.status;
	std::string stored = field_str(feed.directories[feed.dn].path);
	std::string listname = stored + "FILES.BBS", listpath = host_path(stored, "FILES.BBS");
	file_ptr list = open_list(listpath);
	int err = errno;
	if (feed.scan && (list || err == ENOENT)) {
		std::size_t slash = listpath.find_last_of('/');
		folder_use(feed.files, slash == std::string::npos ? "" : listpath.substr(0, slash + 1));
		if (!feed.files.dir) {
			// The folder's own reason: missing, or not to be read.
			err = feed.files.err;
			list.reset();
		}
	}
	if (!list && (!feed.scan || err != ENOENT || !feed.files.dir)) {
		feed.status = fail_file(exit_trouble, "%s not found!\n\n", listname, err, stored);
		return feed.status;
	}
	list_state ls{};
	ls.text.f = list.get();
	ls.type = type;
	ls.ended = !list;
	if (list)
		start_list(ls, listpath);
	listed e{};
	bool stopped = false;
	while (next_listed(ls, e)) {
		if (feed.scan)
			feed.names_listed.push_back(aligned_name(e.fn));
		// Without --diz, a line that names a file and gives no description
		// is passed over.
		if (!e.described && !feed.diz_blank)
			continue;
		if (!maybe_upload(e.fn.c_str(), e.desc.c_str(), e.described)) {
			stopped = true;
			break;
		}
	}
	if (feed.scan && !ls.failed && !ls.cut && !stopped)
		scan_folder(listpath, ls.cut);
	commit_entries();
	if (ls.failed)
		feed.status = fail_file(exit_trouble, "Error reading %s\n", listname, ls.err);
	feed.cut = ls.cut;
	if (ls.cut && feed.dry)
		feed.status = fail(exit_trouble, "Interrupted: nothing was written.\n");
	else if (ls.cut)
		feed.status = fail(exit_trouble, "Interrupted: %d entries added.\n", static_cast<int>(feed.dl.saved));
	closing_count();
	return feed.status;
}

// Loads CONFIG.DAT from the current folder; a short one leaves the rest
// of syscfg zero.
static bool load_config()
{
	return host_load_config(feed.syscfg, feed.dry ? host_access::dry_run : host_access::as_host) == host_read::ok;
}

// Loads DIRS.DAT's whole records into the directory table.
static bool load_dirs(const std::string &datadir)
{
	return host_load_dirs(feed.directories, datadir, feed.dry ? host_access::dry_run : host_access::as_host) ==
	       host_read::ok;
}

// The usage text, and why the directory number was refused.
static int usage(bool number_given)
{
	std::fputs(usage_line, stdout);
	std::fputs(usage_body, stdout);
	if (number_given && num_dirs() > 1)
		note("(DIRS.DAT holds directories 1 to %d)\n", num_dirs() - 1);
	else if (number_given)
		note("(DIRS.DAT holds no directory from 1 on)\n");
	return exit_trouble;
}

// A word that the host reads as a number: text that does not start with
// one reads as 0.
static bool reads_as_number(const std::string &word)
{
	char *end;
	std::strtol(word.c_str(), &end, 10);
	return end != word.c_str();
}

// The format word as the host reads it, or format_auto.
static int format_of(const std::string &word)
{
	if (word == "auto")
		return format_auto;
	long type = std::strtol(word.c_str(), nullptr, 10);
	if (!reads_as_number(word))
		note("(format '%s' is taken as 0)\n", word.c_str());
	return type == 1 || type == 2 ? static_cast<int>(type) : 0;
}

// The run once the command line is read: operands are the directory number
// and the format, as the host reads them; format, when not empty, is the
// --format word, and the operands are the directory number alone.
static int dirfeed_run(const std::vector<std::string> &operands, const std::string &format)
{
	if (!load_config() || !load_dirs(field_str(feed.syscfg.datadir)))
		return exit_trouble;
	if (operands.size() < (format.empty() ? 2u : 1u))
		return usage(false);
	long dn = std::strtol(operands[0].c_str(), nullptr, 10);
	if (dn < 1 || dn > num_dirs() - 1)
		return usage(true);
	int listdn = static_cast<int>(dn);
	int filestype = format_of(format.empty() ? operands[1] : format);
	std::printf("\nUploading FILES.BBS for #%d - %s\n\n", listdn,
	            console_text(field_str(feed.directories[listdn].name)).c_str());
	feed.dn = listdn;
	return upload_files(filestype);
}

static bool format_ok(const std::string &word)
{
	return word == "0" || word == "1" || word == "2" || word == "auto";
}

static bool charset_ok(const std::string &value)
{
	return value == "cp437" || value == "utf-8";
}

enum { opt_dry_run, opt_drive, opt_format, opt_diz, opt_diz_first, opt_scan, opt_charset, opt_count };
static const cmd_option options[] = {
	{"dry-run", 'n', nullptr, "show what the import would do; create or write nothing"},
	{"drive", 0, "X:=FOLDER", "read folders stored on drive X: from FOLDER", true, host_drive_ok},
	{"format", 0, "NAME", "0, 1, 2 or auto, given in place of FORMAT", false, format_ok},
	{"diz", 0, nullptr, "a line without a description takes its archive's own"},
	{"diz-first", 0, nullptr, "the archive's description wherever it has one"},
	{"scan", 0, nullptr, "after the list, add the folder's files it does not name"},
	{"charset", 0, "SET", "FILES.BBS is in cp437 or utf-8, not as its bytes tell", false, charset_ok},
};
static_assert(std::size(options) == opt_count);
static const std::string help_head =
	std::string("Usage: dirfeed [OPTION]... DIRECTORY FORMAT\n"
                    "Imports the FILES.BBS list of a file directory into its entry file: every\n"
                    "listed file that is in the directory's folder and not yet in the directory\n"
                    "gets an entry. Run it from the BBS's main folder, where CONFIG.DAT lies,\n"
                    "never while the BBS is running. Try a list with --dry-run first.\n\n") +
	usage_body;
static const cmd_tool tool = {
	"dirfeed",
	options,
	true,
	exit_trouble,
	help_head.c_str(),
	R"(Exit status: 0 when the whole list was read; 1 when the run failed or was
interrupted, or the command line was refused (a dry run: the status the
import would have had).
)",
	opt_drive,
};

static int dirfeed_go(const cmd_result &cmd)
{
	console_pace();
	// With --format, a second operand would be a second format.
	if (cmd_given(cmd, opt_format) && cmd.operands.size() > 1)
		return cmd_refuse(tool, "give the format as FORMAT or with --format, not both");
	feed = dirfeed_state{};
	feed.dry = cmd_given(cmd, opt_dry_run);
	feed.scan = cmd_given(cmd, opt_scan);
	feed.diz_first = cmd_given(cmd, opt_diz_first);
	feed.diz_blank = cmd_given(cmd, opt_diz) || feed.diz_first || feed.scan;
	const std::string &set = cmd_last(cmd, opt_charset);
	feed.charset = set == "cp437" ? charset_cp437 : set == "utf-8" ? charset_utf8 : charset_auto;
	interrupts_catch();
	int status = dirfeed_run(cmd.operands, cmd_last(cmd, opt_format));
	if (feed.dry && !feed.cut)
		std::printf("Dry run: nothing was written.\n");
	return console_finish_job(status);
}

int dirfeed_main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, dirfeed_go);
}
