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

// A write of the entry file failed, its message printed: the console
// says how many of the entries it showed were given up.
static bool entries_lost()
{
	entry_trouble();
	say("%d of the entries shown above were not added.\n", feed.dl.lost);
	return false;
}

// Brings the entry file up to the state in memory.
static bool commit_entries()
{
	return entry_commit(feed.dl) || entries_lost();
}

// What the look for a file in the directory's folder found.
enum class look { found, absent, unreadable, folder_failed };

// The folder of a stored path text (a prefix of the files' names), as
// stored: up to its last separator.
static std::string stored_folder(const std::string &stored)
{
	std::size_t sep = stored.find_last_of("\\/");
	if (sep != std::string::npos)
		return stored.substr(0, sep + 1);
	return stored.empty() ? "." : stored;
}

// The directory's folder could not be looked into: its reason, and the
// run's status 1.
static void folder_trouble()
{
	say_reason(stored_folder(field_str(feed.directories[feed.dn].path)), feed.files.failed);
	feed.status = exit_trouble;
}

// Looks for the file that aligned stands for in the directory's folder:
// its length in len, its spelling on disk in disk. A file that is there
// but cannot be read is counted, its reason on standard error; a look
// into the folder that fails for another reason than its absence is said
// there too, and ends the import with the run's status 1.
static look look_up(const char *aligned, long long &len, std::string &disk)
{
	std::string stored = field_str(feed.directories[feed.dn].path);
	int err;
	len = folder_find(feed.files, stored, aligned, disk, err);
	if (len >= 0)
		return look::found;
	if (feed.files.failed) {
		folder_trouble();
		return look::folder_failed;
	}
	if (err == ENOENT)
		return look::absent;
	feed.count.unreadable++;
	say_reason(stored + plain_name(aligned), err);
	return look::unreadable;
}

// A listed name whose line gives no description, without --diz: nothing
// is said of it on standard output, but it is counted as what it is. False
// when the import is to end (the folder could not be looked into).
static bool count_bare_line(const std::string &fn)
{
	std::string s = aligned_name(fn);
	if (known(feed.dl, s.c_str())) {
		feed.count.already++;
		return true;
	}
	long long len;
	std::string disk;
	switch (look_up(s.c_str(), len, disk)) {
	case look::found:
		feed.count.bare++;
		return true;
	case look::absent:
		feed.count.not_found++;
		return true;
	case look::unreadable:
		return true;
	case look::folder_failed:
		break;
	}
	return false;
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

// Before the run's first entry can reach the entry file, the file as it
// was is kept as its .BAK (a dry run asks whether it could be); a file
// that this run created keeps none. False after the message when it
// cannot be made: the import ends, and the entry file is not written.
static bool keep_backup()
{
	if (feed.backed_up || !feed.dl.exists)
		return true;
	if (!(feed.dry ? entry_backup_possible(feed.dl) : entry_backup(feed.dl))) {
		say_reason(entry_backup_name(feed.dl), errno);
		feed.status = exit_trouble;
		return false;
	}
	feed.backed_up = true;
	return true;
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
	long long len;
	look found = look_up(u.filename, len, disk);
	if (found == look::folder_failed)
		return false;
	// A listed file that is not there, or cannot be read, gets the host's
	// line for a file that will not open; a scanned one that cannot be read
	// only its reason.
	if (found == look::absent)
		feed.count.not_found++;
	if (found != look::found) {
		if (feed.scanning && found == look::unreadable)
			return true;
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
		own = archive_description(disk, field_str(feed.directories[feed.dn].path) + plain_name(u.filename),
		                          *desc != 0);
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
	if (!keep_backup())
		return false;
	return entry_add(feed.dl, u) || entries_lost();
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
		unsigned char u = static_cast<unsigned char>(c);
		return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
		       (u >= 0x80 && u <= 0xA5) || (c && std::strchr("!#$%&'()-@^_{}~`", c));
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
		errno = p.empty() ? path_trouble(path) : EISDIR;
		return nullptr;
	}
	return file_ptr(file_open(p, "rb"));
}

// The list is read in memory that does not grow with it, a line at a
// time. A regular file is first read once through, so that its characters
// (UTF-8, UTF-16 by its byte-order mark, else CP437) and its line ends
// (carriage returns alone) can be told from all of its text, unless
// --charset cp437 says them, and so that a read of it that fails adds
// nothing; a pipe is taken as it comes, as CP437 unless --charset utf-8
// says otherwise. Before the first
// line, the list's failed read or its interrupt, in ls.
static void start_list(list_state &ls, const std::string &path, const std::string &listname)
{
	ls.text.utf8 = feed.charset == charset_utf8;
	if (feed.charset == charset_cp437 || !is_regular_file(host_find(path)))
		return;
	list_look look;
	if (!list_first_pass(ls.text.f, look)) {
		ls.ended = true;
		ls.err = errno;
		ls.cut = interrupted();
		ls.failed = !ls.cut;
		return;
	}
	if (feed.charset == charset_auto && look.utf16) {
		ls.text.utf16 = true;
		ls.text.big_endian = look.utf16 == 2;
	} else if (feed.charset == charset_auto) {
		ls.text.utf8 = look.bom || look.utf8;
		if (!ls.text.utf8 && look.partly_utf8)
			note("(%s is UTF-8 in part, but not on line %ld: it is read as CP437)\n",
			     console_text(listname, console_stream::err).c_str(), look.bad_line);
	}
	ls.text.cr_ends = look.cr_ends;
	if (look.cr_ends)
		note("(%s has carriage returns and no line feed: each carriage return ends a line)\n",
		     console_text(listname, console_stream::err).c_str());
}

// Under --scan, before the list: the regular files of the directory's
// folder that may be offered. Names beginning with a dot, the list (in any
// letter case of its name, or by another name of it), the entry file and
// its .BAK never are. False after the folder's reason when it cannot be listed.
static bool take_folder(const std::string &listpath)
{
	std::vector<folder_file> found = folder_files(feed.files.dir.get());
	if (found.empty() && (feed.files.failed = folder_unlistable(feed.files.disk)) != 0) {
		folder_trouble();
		return false;
	}
	std::string list = host_find(listpath);
	// The directories' entry files and their .BAKs are the host's, never
	// uploads: a file of such a name that is that file in the data folder.
	std::vector<std::string> hosts;
	for (const directoryrec &d : feed.directories)
		for (const char *ext : {".DIR", ".BAK"})
			hosts.push_back(aligned_name(field_str(d.filename) + ext));
	std::sort(hosts.begin(), hosts.end());
	const std::string datadir = field_str(feed.syscfg.datadir);
	for (folder_file &f : found) {
		if (f.name[0] == '.' || upcase(f.name) == "FILES.BBS")
			continue;
		std::string path = feed.files.disk + f.name;
		if (same_file(path, list) || same_file(path, feed.dl.path) ||
		    same_file(path, entry_backup_path(feed.dl)))
			continue;
		std::string name = cp437_name(f.name);
		std::string aligned = aligned_name(name);
		if (std::binary_search(hosts.begin(), hosts.end(), aligned)) {
			std::string host = host_find(host_path(datadir, f.name));
			if (!host.empty() && same_file(path, host))
				continue;
		}
		feed.scanned.push_back({std::move(name), std::move(aligned), std::move(f), false});
	}
	std::stable_sort(feed.scanned.begin(), feed.scanned.end(),
	                 [](const auto &x, const auto &y) { return x.aligned < y.aligned; });
	return true;
}

// Under --scan: the files a line of the list names (by their aligned name)
// are not offered again, whatever the line said.
static void mark_listed(const std::string &fn)
{
	std::string aligned = aligned_name(fn);
	auto it = std::lower_bound(feed.scanned.begin(), feed.scanned.end(), aligned,
	                           [](const auto &f, const std::string &a) { return f.aligned < a; });
	for (; it != feed.scanned.end() && it->aligned == aligned; ++it)
		it->listed = true;
}

// Under --scan, after the list: every file of the folder that no line of
// the list names, oldest first, taken as a line without a description.
// False when the import is to end: a replacement failed, the directory is
// full, or an interrupt came (then cut is set).
static bool scan_folder(bool &cut)
{
	std::vector<dirfeed_state::scan_file> files;
	for (dirfeed_state::scan_file &f : feed.scanned)
		if (!f.listed)
			files.push_back(std::move(f));
	feed.scanned.clear();
	std::sort(files.begin(), files.end(), [](const auto &x, const auto &y) {
		if (x.file.mtime != y.file.mtime)
			return x.file.mtime < y.file.mtime;
		if (x.aligned != y.aligned)
			return x.aligned < y.aligned;
		return x.file.name < y.file.name;
	});
	feed.scanning = true;
	for (const auto &f : files) {
		console_tick();
		if (interrupted()) {
			cut = true;
			return false;
		}
		if (!dos_name(f.name)) {
			feed.count.not_dos++;
			std::printf("%s: not a DOS file name, not added.\n", console_name(f.file.name).c_str());
			continue;
		}
		if (!maybe_upload(f.name.c_str(), "", false))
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
	std::snprintf(part, sizeof part, ", %d already in the directory, %d not found", feed.count.already,
	              feed.count.not_found);
	line += part;
	if (feed.count.unreadable != 0) {
		std::snprintf(part, sizeof part, ", %d unreadable", feed.count.unreadable);
		line += part;
	}
	std::snprintf(part, sizeof part, ", %d without a description", feed.count.bare);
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
	if (feed.count.bare != 0 && !feed.diz_blank)
		note("dirfeed: (--diz takes the description of each archive that has one)\n");
	int most = feed.directories[feed.dn].maxfiles;
	if (added > 0 && most != 0 && feed.dl.numf > most)
		note("dirfeed: directory #%d %s %d files; its maxfiles is %d\n", feed.dn,
		     feed.dry ? "would hold" : "now holds", feed.dl.numf, most);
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
	// A list that is a pipe waits in its open for a writer: an interrupt
	// there ends the import as one in its reading would.
	bool cut = !list && err == EINTR && interrupted();
	if (!cut && feed.scan && (list || err == ENOENT)) {
		folder_use(feed.files, folder_of(listpath));
		if (feed.files.failed) {
			// There, but not to be looked into: its reason once, and the
			// count of a run that took nothing.
			folder_trouble();
			closing_count();
			return feed.status;
		}
		if (!feed.files.dir) {
			// The folder is missing: so is its list.
			err = feed.files.err;
			list.reset();
		}
	}
	if (!cut && !list && (!feed.scan || err != ENOENT || !feed.files.dir)) {
		feed.status = fail_file(exit_trouble, "%s not found!\n\n", listname, err, stored);
		return feed.status;
	}
	list_state ls{};
	ls.text.f = list.get();
	ls.type = type;
	ls.ended = !list;
	ls.cut = cut;
	if (list)
		start_list(ls, listpath, listname);
	listed e{};
	bool stopped = feed.scan && !take_folder(listpath);
	while (!stopped && next_listed(ls, e)) {
		if (feed.scan)
			mark_listed(e.fn);
		// Without --diz, a line that names a file and gives no description
		// is passed over.
		if (!e.described && !feed.diz_blank) {
			if (count_bare_line(e.fn))
				continue;
			stopped = true;
			break;
		}
		if (!maybe_upload(e.fn.c_str(), e.desc.c_str(), e.described)) {
			stopped = true;
			break;
		}
	}
	if (feed.scan && !ls.failed && !ls.cut && !stopped)
		scan_folder(ls.cut);
	commit_entries();
	if (ls.failed)
		feed.status = fail_file(exit_trouble, "Error reading %s\n", listname, ls.err);
	feed.cut = ls.cut;
	if (ls.cut && feed.dry)
		feed.status = fail(exit_trouble, "Interrupted: nothing was written.\n");
	else if (ls.cut)
		feed.status = fail(exit_trouble, "Interrupted: %d %s added.\n", static_cast<int>(feed.dl.saved),
		                   feed.dl.saved == 1 ? "entry" : "entries");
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

enum { opt_dry_run, opt_drive, opt_format, opt_diz, opt_diz_first, opt_scan, opt_charset, opt_7zip, opt_count };
static const cmd_option options[] = {
	{"dry-run", 'n', nullptr, "show what the import would do; create or write nothing"},
	{"drive", 0, "X:=FOLDER", "read folders stored on drive X: from FOLDER", true, host_drive_ok},
	{"format", 0, "NAME", "0, 1, 2 or auto, given in place of FORMAT", false, format_ok},
	{"diz", 0, nullptr, "a line without a description takes its archive's own"},
	{"diz-first", 0, nullptr, "the archive's description wherever it has one"},
	{"scan", 0, nullptr, "after the list, add the folder's files it does not name"},
	{"charset", 0, "SET", "FILES.BBS is in cp437 or utf-8, not as its bytes tell", false, charset_ok},
	{"7zip", 0, "PROGRAM", "the 7-Zip for what libarchive cannot read, or none"},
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
	R"(Archives: libarchive reads ZIP, LHA/LZH, RAR, 7-Zip, CAB, TAR (and .tar.gz)
and ISO 9660; 7-Zip (7zz or 7z, or --7zip's; on Debian: apt-get install
7zip) is asked only for what libarchive cannot read: ARJ, and ZIPs whose
FILE_ID.DIZ PKZIP 1 shrank, reduced or imploded. ARC and ZOO are read by
neither.

Exit status: 0 when the whole list was read; 1 when the run failed or was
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
	diz_use_7zip(cmd_last(cmd, opt_7zip));
	interrupts_catch();
	// Memory that runs out ends the run in cmd_main: the entry file is as
	// at its last replacement, as after a failed write.
	int status = dirfeed_run(cmd.operands, cmd_last(cmd, opt_format));
	if (feed.dry && !feed.cut)
		std::printf("Dry run: nothing was written.\n");
	return console_finish_job(status);
}

int dirfeed_main(int argc, char **argv)
{
	diz_reader_here();
	return cmd_main(tool, argc, argv, dirfeed_go);
}
