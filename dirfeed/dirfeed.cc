#include "dirfeed.h"

#include "cmdline.h"
#include "cp437.h"
#include "diz.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostpath.h"
#include "hostsignal.h"
#include "iofault.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// A failed call on the entry file: the message, then the system's reason err.
static bool entry_trouble(const char *fmt, int err)
{
	feed.status = fail_file(exit_trouble, fmt, feed.dlname, err);
	return false;
}

static const uploadsrec &old_entry(int k)
{
	return *reinterpret_cast<const uploadsrec *>(feed.dlfile.data() + static_cast<std::size_t>(k) * uploadsrec_len);
}

const uploadsrec &entry(int k)
{
	int fresh = static_cast<int>(feed.added.size());
	return k <= fresh ? feed.added[static_cast<std::size_t>(fresh - k)] : old_entry(k - fresh);
}

// The index of the entry names: open addressing over references to the
// entries, at most half full, so that a name is found in a probe or two.
// Each slot keeps its name's hash: a probe reads an entry only when that
// agrees, and a growing index never reads them.
static const char *ref_name(int ref)
{
	return ref > 0 ? old_entry(ref).filename : feed.added[static_cast<std::size_t>(-ref - 1)].filename;
}

static uint32_t name_hash(const char *s)
{
	uint32_t h = 2166136261u;   // FNV-1a
	for (std::size_t i = 0; i < aligned_len; i++)
		h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
	return h;
}

static void index_slot(name_slot slot)
{
	std::size_t mask = feed.index.size() - 1;
	std::size_t at = slot.hash & mask;
	while (feed.index[at].ref != 0)
		at = (at + 1) & mask;
	feed.index[at] = slot;
}

// Takes entry ref (see name_slot) into the index.
static void index_name(int ref)
{
	const char *name = ref_name(ref);
	if (std::memchr(name, '?', aligned_len)) {
		feed.wild.emplace_back(name, aligned_len);
		return;
	}
	if ((feed.indexed + 1) * 2 > feed.index.size()) {
		std::vector<name_slot> old(std::max<std::size_t>(64, feed.index.size() * 2), name_slot{});
		old.swap(feed.index);
		for (const name_slot &slot : old)
			if (slot.ref != 0)
				index_slot(slot);
	}
	index_slot({ref, name_hash(name)});
	feed.indexed++;
}

// The index of the old entries and of those added so far.
static void reindex()
{
	feed.index.clear();
	feed.indexed = 0;
	feed.wild.clear();
	for (int k = 1; k <= feed.oldf; k++)
		index_name(k);
	for (std::size_t i = 0; i < feed.added.size(); i++)
		index_name(-static_cast<int>(i) - 1);
}

static bool index_has(const char *s)
{
	if (feed.index.empty())
		return false;
	std::size_t mask = feed.index.size() - 1;
	uint32_t h = name_hash(s);
	for (std::size_t at = h & mask; feed.index[at].ref != 0; at = (at + 1) & mask)
		if (feed.index[at].hash == h && std::memcmp(ref_name(feed.index[at].ref), s, aligned_len) == 0)
			return true;
	return false;
}

// The entry file of a new directory, or one too short to hold a header,
// starts afresh: a file of one header of count 0, written beside and
// renamed into place as every replacement is, so that a failed write
// leaves no entry file (or the short one as it was). A dry run checks that
// it could be made.
static bool fresh_header()
{
	uploadsrec h;
	std::memset(&h, 0, sizeof h);
	if (feed.dry) {
		if (!safe_possible(feed.dlpath))
			return entry_trouble("Cannot open %s\n", errno);
	} else {
		std::string tmp;
		std::FILE *f = safe_create(feed.dlpath, tmp);
		if (!f)
			return entry_trouble("Cannot open %s\n", errno);
		if (!write_record(f, &h, sizeof h)) {
			int err = errno;
			safe_abandon(f, tmp);
			return entry_trouble("Error writing %s\n", err);
		}
		if (!safe_commit(f, tmp, feed.dlpath))
			return entry_trouble("Error writing %s\n", errno);
	}
	feed.dlfile.assign(reinterpret_cast<const char *>(&h), reinterpret_cast<const char *>(&h) + sizeof h);
	return true;
}

// Opens a host file that the run reads, as the host opens it: for reading
// and writing, so that one that may not be written fails as a missing one.
// A dry run opens it for reading and asks whether it could be written.
// nullptr, with err the system's reason, when that fails.
static file_ptr open_as_host(const std::string &path, int &err)
{
	file_ptr f(host_open(path, feed.dry ? "rb" : "r+b"));
	err = errno;
	if (f && feed.dry && !file_writable(host_find(path))) {
		err = errno;
		f.reset();
	}
	return f;
}

// After the "NOT FOUND" of a host file that is there: why it failed.
static void not_writable_note(const std::string &stored, const std::string &path)
{
	std::string p = host_find(path);
	if (!p.empty() && host_is_file(p) && !file_writable(p))
		note("(%s is there, but may not be written by this user)\n", stored.c_str());
}

bool dliscan1(int dn)
{
	std::string datadir = field_str(feed.syscfg.datadir);
	std::string base = field_str(feed.directories[dn].filename) + ".DIR";
	feed.dlname = datadir + base;
	std::string p = host_path(datadir, base);
	feed.dlpath = host_find(p);
	if (feed.dlpath.empty()) {
		feed.dlpath = host_new(p);
		return fresh_header();
	}
	// A linked entry file is replaced at its target, so that the link stays.
	feed.dlpath = host_target(feed.dlpath);
	int err;
	file_ptr f = open_as_host(feed.dlpath, err);
	if (!f)
		return entry_trouble("Cannot open %s\n", err);
	long long len = file_length(f.get());
	if (len < 0)
		return entry_trouble("Error reading %s\n", errno);
	if (len < static_cast<long long>(uploadsrec_len)) {
		f.reset();
		return fresh_header();
	}
	feed.dlfile.resize(static_cast<std::size_t>(len));
	if (!read_at(f.get(), 0, feed.dlfile.data(), feed.dlfile.size()))
		return entry_trouble("Error reading %s\n", errno);
	// A count beyond what the file holds would move stale bytes into
	// entries; such a file is left as it is.
	uint32_t count = old_entry(0).numbytes;
	if (count > max_dir_entries || count > feed.dlfile.size() / uploadsrec_len - 1) {
		feed.status = fail(exit_trouble, "%s: bad entry count %lu.\n", feed.dlname.c_str(),
		                   static_cast<unsigned long>(count));
		return false;
	}
	feed.oldf = static_cast<int>(count);
	feed.numf = feed.oldf;
	for (int k = 1; k <= feed.oldf; k++)
		index_name(k);
	return true;
}

char upcase(char ch)
{
	return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

void align(char *s)
{
	char name[aligned_base], ext[aligned_ext];
	bool bad = s[0] == '.' || std::strpbrk(s, "\\/:<>|") != nullptr;
	if (bad) {
		std::strcpy(s, "        .   ");
		return;
	}
	const char *dot = std::strchr(s, '.');
	std::size_t nlen = dot ? static_cast<std::size_t>(dot - s) : std::strlen(s);
	std::size_t elen = dot ? std::strlen(dot + 1) : 0;
	if (nlen > aligned_base)
		nlen = aligned_base;
	if (elen > aligned_ext)
		elen = aligned_ext;
	std::memset(name, ' ', aligned_base);
	std::memset(ext, ' ', aligned_ext);
	std::memcpy(name, s, nlen);
	if (dot)
		std::memcpy(ext, dot + 1, elen);
	bool star = false, blank = false;
	for (std::size_t i = 0; i < aligned_base; i++) {
		if (name[i] == '*')
			star = true;
		else if (name[i] == ' ')
			blank = true;
		if (star)
			name[i] = '?';
		else if (blank)
			name[i] = ' ';
	}
	star = false;
	for (std::size_t i = 0; i < aligned_ext; i++) {
		if (ext[i] == '*')
			star = true;
		if (star)
			ext[i] = '?';
	}
	for (std::size_t i = 0; i < aligned_base; i++)
		s[i] = upcase(name[i]);
	s[aligned_base] = '.';
	for (std::size_t i = 0; i < aligned_ext; i++)
		s[aligned_base + 1 + i] = upcase(ext[i]);
	s[aligned_len] = 0;
}

int compare(const char *s1, const char *s2)
{
	for (std::size_t i = 0; i < aligned_len; i++)
		if (s1[i] != s2[i] && s1[i] != '?' && s2[i] != '?')
			return 0;
	return 1;
}

int recno(const char *s)
{
	for (int k = 1; k <= feed.numf; k++)
		if (compare(s, entry(k).filename))
			return k;
	return -1;
}

bool known(const char *s)
{
	if (std::memchr(s, '?', aligned_len))
		return recno(s) > 0;
	if (index_has(s))
		return true;
	for (const std::string &w : feed.wild)
		if (compare(s, w.c_str()))
			return true;
	return false;
}

void format_date(const std::tm &t, char date[sizeof(uploadsrec::date)])
{
	char s[40];
	std::snprintf(s, sizeof s, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
	field_put(date, sizeof(uploadsrec::date), s, std::strlen(s));
}

std::string plain_name(const char *aligned)
{
	if (std::memchr(aligned, '?', aligned_len))
		return "";
	std::string name(aligned, aligned_base), ext(aligned + aligned_base + 1, aligned_ext);
	name.erase(name.find_last_not_of(' ') + 1);
	ext.erase(ext.find_last_not_of(' ') + 1);
	if (!ext.empty())
		name += "." + ext;
	return name;
}

// The number of bytes fgets put into raw (read at most room), which was
// filled with 1s before: a line may hold NULs of its own, so its end is
// the last NUL there.
static int raw_length(const char *raw, int room)
{
	int len = static_cast<int>(std::strlen(raw));
	if (len == room || (len > 0 && raw[len - 1] == '\n'))
		return len;
	len = room;
	while (raw[len] != 0)
		len--;
	return len;
}

int read_piece(std::FILE *f, char *buf)
{
	buf[0] = 0;
	if (io_fault(io_op::read, f))
		return -1;
	// The bytes come a line (or what is left of the piece) at a time, as
	// fgets reads them, not a getc each: that was a third of the program's
	// own work in a long import.
	int n = 0, c;
	bool ended = false;
	char raw[list_piece + 1];
	while (n < list_piece && !ended) {
		int room = list_piece - n;
		std::memset(raw, 1, sizeof raw);
		if (!std::fgets(raw, room + 1, f))
			break;
		int got = raw_length(raw, room);
		for (int i = 0; i < got && !ended; i++) {
			c = static_cast<unsigned char>(raw[i]);
			if (c == '\r')
				continue;
			if (c == 0x1A) {
				// Ctrl-Z ends the text; put back in the stream so that
				// every later read ends there too (what fgets took after
				// it is never read).
				std::ungetc(c, f);
				ended = true;
				break;
			}
			buf[n++] = static_cast<char>(c);
			ended = c == '\n';
		}
	}
	buf[n] = 0;
	if (n == list_piece && buf[n - 1] != '\n') {
		// The host's line is no longer than this: the rest of a longer
		// one would read as a line of its own, a name made up of words.
		while ((c = std::getc(f)) != EOF && c != '\n') {
			if (c == 0x1A) {
				std::ungetc(c, f);
				break;
			}
		}
	}
	if (std::ferror(f))
		return -1;
	return n > 0 ? 1 : 0;
}

int read_piece(list_text &t, char *buf)
{
	const std::string &b = t.bytes;
	int n = 0;
	while (n < list_piece && t.at < b.size() && b[t.at] != 0x1A) {
		char c = b[t.at++];
		if (c == '\r')
			continue;
		buf[n++] = c;
		if (c == '\n')
			break;
	}
	buf[n] = 0;
	// The rest of a longer line is passed over, as above.
	if (n == list_piece && buf[n - 1] != '\n') {
		while (t.at < b.size() && b[t.at] != 0x1A)
			if (b[t.at++] == '\n')
				break;
	}
	return n > 0 ? 1 : 0;
}

static bool separator(char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

bool split_line(const char *line, int type, std::string &fn, std::string &desc)
{
	fn.clear();
	desc.clear();
	unsigned char first = static_cast<unsigned char>(line[0]);
	if (first < 0x21 || first > 0x7F)
		return false;
	const char *p = line;
	while (*p && !separator(*p))
		p++;
	fn.assign(line, p);
	for (int i = 0; i < type; i++) {
		if (!*p)
			return false;
		p++;
		while (*p == ' ' || *p == '\t')
			p++;
		if (!*p || *p == '\n')
			return false;
		while (*p && !separator(*p))
			p++;
	}
	// p is at the character that ended the last word taken.
	if (!*p)
		return false;
	p++;
	if (!*p || *p == '\n')
		return false;
	while (*p == ' ' || *p == '\t')
		p++;
	const char *end = p;
	while (*end && *end != '\n')
		end++;
	desc.assign(p, end);
	return true;
}

// Makes folder (a path built from a stored folder text, "" or ending in a
// separator) the one whose files are looked up: found on disk and opened
// once for all the files in it. listdir is nullptr when it is not there.
static void use_folder(const std::string &folder)
{
	if (feed.listed && folder == feed.listfolder)
		return;
	feed.listfolder = folder;
	feed.listdisk = folder.empty() ? "" : host_find(folder);
	if (!feed.listdisk.empty() && feed.listdisk.back() != '/')
		feed.listdisk += '/';
	feed.listing = {};
	feed.listing_read = false;
	feed.listdir.reset();
	if (folder.empty() || !feed.listdisk.empty())
		feed.listdir = folder_open(feed.listdisk);
	feed.listed = true;
}

// The length of the listed file that aligned stands for in directory dn's
// folder, or -1 when there is no such file or it cannot be read; disk is
// its spelling on disk. Its name is looked up without regard to case in one
// listing of the folder; the listing is read only once a name is not found
// as spelled, since a folder's names mostly are (a CD-ROM's ten thousand
// names cost more to list and sort than to find one by one).
static long long listed_length(const char *aligned, int dn, std::string &disk)
{
	std::string name = plain_name(aligned);
	if (name.empty())
		return -1;
	// The stored path is a prefix: what follows its last separator is the
	// start of the file's name.
	std::string p = host_path(field_str(feed.directories[dn].path), name);
	std::size_t slash = p.find_last_of('/');
	std::string folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
	std::string base = p.substr(folder.size());
	use_folder(folder);
	if (!feed.listdir)
		return -1;
	if (!feed.listing_read) {
		long long len = readable_length(feed.listdir.get(), base);
		if (len >= 0) {
			disk = feed.listdisk + base;
			return len;
		}
		feed.listing = host_index(feed.listdisk);
		feed.listing_read = true;
	}
	std::string pick = host_pick(feed.listing, base);
	disk = feed.listdisk + pick;
	return pick.empty() ? -1 : readable_length(feed.listdir.get(), pick);
}

static bool write_all(std::FILE *f, const void *p, std::size_t n)
{
	return n == 0 || write_record(f, p, n);
}

// Writes the entry file from the state in memory: header, the entries
// this run added (the newest first), the old ones, and what followed them
// but for the records the entries now take. The new file is written beside
// the old one and renamed over it: a crash leaves either. False, with err
// the failed call's reason, when it could not be replaced.
static bool write_entries(int &err)
{
	uploadsrec h = old_entry(0);
	h.numbytes = static_cast<uint32_t>(feed.numf);
	h.daten = feed.added.back().daten;
	// The lines of these entries are out before the disk is waited for.
	console_flush();
	std::size_t body = static_cast<std::size_t>(feed.oldf) * uploadsrec_len;
	std::size_t rest = feed.dlfile.size() - uploadsrec_len - body;
	std::size_t covered = std::min(rest, feed.added.size() * uploadsrec_len);
	std::string tmp;
	std::FILE *f = safe_create(feed.dlpath, tmp);
	if (!f) {
		err = errno;
		return false;
	}
	bool ok = write_all(f, &h, sizeof h);
	// The new entries, newest first, go out in writes of up to 64 KB.
	std::vector<uploadsrec> chunk;
	chunk.reserve(std::min<std::size_t>(feed.added.size(), 65536 / sizeof(uploadsrec)));
	for (std::size_t i = feed.added.size(); ok && i-- > 0;) {
		chunk.push_back(feed.added[i]);
		if (chunk.size() == chunk.capacity() || i == 0) {
			ok = write_all(f, chunk.data(), chunk.size() * uploadsrec_len);
			chunk.clear();
		}
	}
	ok = ok && write_all(f, feed.dlfile.data() + uploadsrec_len, body) &&
	     write_all(f, feed.dlfile.data() + uploadsrec_len + body + covered, rest - covered);
	if (!ok) {
		err = errno;
		safe_abandon(f, tmp);
		return false;
	}
	if (!safe_commit(f, tmp, feed.dlpath)) {
		err = errno;
		return false;
	}
	return true;
}

// Brings the entry file up to the state in memory. When that fails, the
// entries the file does not hold are given up, so that memory and disk
// agree again, and the console says how many of those it showed. A dry run
// asks whether the replacement could be made.
static bool replace_entries()
{
	if (feed.saved == feed.added.size())
		return true;
	int err = 0;
	if (feed.dry ? !safe_possible(feed.dlpath) : !write_entries(err)) {
		if (feed.dry)
			err = errno;
		int lost = static_cast<int>(feed.added.size() - feed.saved);
		feed.added.resize(feed.saved);
		feed.numf = feed.oldf + static_cast<int>(feed.saved);
		reindex();
		entry_trouble("Error writing %s\n", err);
		say("%d of the entries shown above were not added.\n", lost);
		return false;
	}
	feed.saved = feed.added.size();
	feed.replaced = std::chrono::steady_clock::now();
	return true;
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

bool upload_file(const char *fn, int dn, const char *desc, bool described)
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
	long long len = listed_length(u.filename, dn, disk);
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
	if (feed.diz_first || (feed.diz && blank))
		own = archive_description(disk, field_str(feed.directories[dn].path) + plain_name(u.filename));
	if (own.empty())
		own = desc;
	field_put(u.description, sizeof u.description, own.data(), own.size());
	print_size_line(u, static_cast<long>((len + 1023) / 1024));
	if (!u.description[0]) {
		feed.count.bare++;
		std::printf("%s: no description, not added.\n", console_text(u.filename).c_str());
		return true;
	}
	if (feed.numf >= max_dir_entries) {
		feed.count.full++;
		feed.status = fail(exit_trouble, "Directory full: %s not added.\n", console_text(u.filename).c_str());
		return false;
	}
	u.daten = static_cast<uint32_t>(std::time(nullptr));
	feed.added.push_back(u);
	feed.numf++;
	index_name(-static_cast<int>(feed.added.size()));
	// A long import reaches the disk about once a second: a crash loses
	// no more than that.
	if (std::chrono::steady_clock::now() - feed.replaced >= std::chrono::milliseconds(feed.commit_ms))
		return replace_entries();
	return true;
}

static std::string aligned_of(const char *fn)
{
	std::vector<char> s(std::strlen(fn) + aligned_len + 1, 0);
	std::strcpy(s.data(), fn);
	align(s.data());
	return s.data();
}

static std::string aligned_of(const std::string &fn)
{
	return aligned_of(fn.c_str());
}

bool maybe_upload(const char *fn, int dn, const char *desc, bool described)
{
	std::string s = aligned_of(fn);
	if (known(s.c_str())) {
		feed.count.already++;
		std::printf("%s already in directory.\n", console_text(s).c_str());
		return true;
	}
	return upload_file(s.c_str(), dn, desc, described);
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
	std::error_code ec;
	if (p.empty() || std::filesystem::is_directory(p, ec)) {
		errno = p.empty() ? ENOENT : EISDIR;
		return nullptr;
	}
	return file_ptr(file_open(p, "rb"));
}

// The whole list, read into bytes; false, with errno the reason, when a
// read fails.
static bool load_list(std::FILE *f, std::string &bytes)
{
	char buf[65536];
	long got;
	while ((got = read_some(f, buf, sizeof buf)) > 0)
		bytes.append(buf, static_cast<std::size_t>(got));
	return got == 0;
}

// Whether the list is read whole into memory before its first line: a
// regular file is, so that its characters can be told (and converted) from
// all of its text; a pipe only under --charset utf-8, as otherwise its lines
// are handled as they come.
static bool list_read_whole(const std::string &path)
{
	if (feed.charset == charset_utf8)
		return true;
	std::error_code ec;
	return feed.charset == charset_auto && std::filesystem::is_regular_file(host_find(path), ec);
}

static bool is_same_file(const std::string &a, const std::string &b)
{
	std::error_code ec;
	return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

// Under --scan, after the list: every regular file of the directory's
// folder that no line of the list names, oldest first, taken as a line
// without a description. False when the import is to end: a replacement
// failed, the directory is full, or an interrupt came (then cut is set).
static bool scan_folder(int dn, const std::string &listpath, bool &cut)
{
	struct taken {
		std::string aligned;
		folder_file file;
	};
	std::vector<taken> files;
	std::sort(feed.names_listed.begin(), feed.names_listed.end());
	std::string list = host_find(listpath);
	for (folder_file &f : folder_files(feed.listdir.get())) {
		if (f.name[0] == '.')
			continue;
		std::string aligned = aligned_of(f.name);
		if (std::binary_search(feed.names_listed.begin(), feed.names_listed.end(), aligned))
			continue;
		std::string path = feed.listdisk + f.name;
		if (is_same_file(path, list) || is_same_file(path, feed.dlpath))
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
			std::printf("%s: not a DOS file name, not added.\n", console_text(f.file.name).c_str());
			continue;
		}
		if (!maybe_upload(f.file.name.c_str(), dn, "", false))
			return false;
	}
	return true;
}

// What the run did, on standard error.
static void closing_count(int dn)
{
	std::string line = "dirfeed: ";
	char part[120];
	int added = static_cast<int>(feed.saved);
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
	int most = feed.directories[dn].maxfiles;
	if (added > 0 && most != 0 && feed.numf > most)
		note("dirfeed: directory #%d now holds %d files; its maxfiles is %d\n", dn, feed.numf, most);
}

bool next_listed(list_state &ls, listed &out)
{
	for (;;) {
		if (ls.ended)
			return false;
		// An interrupt ends the import after the entry in hand, or breaks
		// off a read that waits for more of the list.
		if (interrupted()) {
			ls.ended = ls.cut = true;
			return false;
		}
		console_before_read(ls.f);
		int got = ls.text ? read_piece(*ls.text, ls.line) : read_piece(ls.f, ls.line);
		if (got <= 0) {
			ls.ended = true;
			ls.err = errno;
			ls.cut = got < 0 && interrupted();
			ls.failed = got < 0 && !ls.cut;
			// At the list's end, nothing more can continue the entry held.
			if (got == 0 && ls.type == format_auto && auto_end(ls.dialect, ls.held))
				break;
			return false;
		}
		if (ls.type != format_auto) {
			out.described = split_line(ls.line, ls.type, out.fn, out.desc);
			if (!out.fn.empty())
				return true;
		} else if (auto_line(ls.dialect, ls.line, ls.held)) {
			break;
		}
	}
	// The buffers go round between the reader and out: no copy per entry.
	std::swap(out.fn, ls.held.name);
	std::swap(out.desc, ls.held.desc);
	out.described = !ls.held.bare;
	return true;
}

int upload_files(int dn, int type)
{
	feed.status = exit_ok;
	feed.commit_ms = test_setting("commit_ms", 1000);
	if (!dliscan1(dn))
		return feed.status;
	feed.replaced = std::chrono::steady_clock::now();
	std::string stored = field_str(feed.directories[dn].path);
	std::string listname = stored + "FILES.BBS", listpath = host_path(stored, "FILES.BBS");
	file_ptr list = open_list(listpath);
	int err = errno;
	if (feed.scan && (list || err == ENOENT)) {
		std::size_t slash = listpath.find_last_of('/');
		errno = ENOENT;
		use_folder(slash == std::string::npos ? "" : listpath.substr(0, slash + 1));
		if (!feed.listdir) {
			// The folder's own reason: missing, or not to be read.
			err = errno;
			list.reset();
		}
	}
	if (!list && (!feed.scan || err != ENOENT || !feed.listdir)) {
		feed.status = fail_file(exit_trouble, "%s not found!\n\n", listname, err, stored);
		return feed.status;
	}
	list_state ls{};
	ls.f = list.get();
	ls.type = type;
	ls.ended = !list;
	list_text text{};
	if (list && list_read_whole(listpath)) {
		ls.text = &text;
		if (!load_list(list.get(), text.bytes)) {
			ls.ended = true;
			ls.err = errno;
			ls.cut = interrupted();
			ls.failed = !ls.cut;
		} else if (feed.charset == charset_utf8 || utf8_bom(text.bytes) ||
		           (feed.charset == charset_auto && utf8_text(text.bytes))) {
			text.bytes = cp437_from_utf8(text.bytes);
		}
	}
	listed e{};
	bool stopped = false;
	while (next_listed(ls, e)) {
		if (feed.scan)
			feed.names_listed.push_back(aligned_of(e.fn));
		// Without --diz, a line that names a file and gives no description
		// is passed over.
		if (!e.described && !feed.diz)
			continue;
		if (!maybe_upload(e.fn.c_str(), dn, e.desc.c_str(), e.described)) {
			stopped = true;
			break;
		}
	}
	if (feed.scan && !ls.failed && !ls.cut && !stopped)
		scan_folder(dn, listpath, ls.cut);
	replace_entries();
	if (ls.failed)
		feed.status = fail_file(exit_trouble, "Error reading %s\n", listname, ls.err);
	feed.cut = ls.cut;
	if (ls.cut && feed.dry)
		feed.status = fail(exit_trouble, "Interrupted: nothing was written.\n");
	else if (ls.cut)
		feed.status = fail(exit_trouble, "Interrupted: %d entries added.\n", static_cast<int>(feed.saved));
	closing_count(dn);
	return feed.status;
}

// Loads CONFIG.DAT from the current folder; a short one leaves the rest
// of syscfg zero.
static bool load_config()
{
	const std::string name = "CONFIG.DAT";
	int err;
	file_ptr f = open_as_host(name, err);
	if (!f) {
		fail_file(exit_trouble, "%s NOT FOUND.\nRun from your BBS main directory!\n\n", name, err);
		not_writable_note(name, name);
		return false;
	}
	long got = read_some(f.get(), &feed.syscfg, sizeof feed.syscfg);
	if (got < 0) {
		fail_file(exit_trouble, "Error reading %s\n", name, errno);
		return false;
	}
	if (got < static_cast<long>(sizeof feed.syscfg))
		note("(CONFIG.DAT has %ld bytes, not %d: the rest is taken as zero)\n", got,
		     static_cast<int>(sizeof feed.syscfg));
	return true;
}

// Loads DIRS.DAT's whole records into the directory table.
static bool load_dirs(const std::string &datadir)
{
	std::string name = datadir + "DIRS.DAT", path = host_path(datadir, "DIRS.DAT");
	int err;
	file_ptr f = open_as_host(path, err);
	if (!f) {
		fail_file(exit_trouble, "%s NOT FOUND.\n", name, err, datadir);
		not_writable_note(name, path);
		return false;
	}
	long long len = file_length(f.get());
	if (len < 0) {
		fail_file(exit_trouble, "Error reading %s\n", name, errno);
		return false;
	}
	feed.directories.resize(static_cast<std::size_t>(len) / sizeof(directoryrec));
	if (!read_at(f.get(), 0, feed.directories.data(), feed.directories.size() * sizeof(directoryrec))) {
		fail_file(exit_trouble, "Error reading %s\n", name, errno);
		return false;
	}
	return true;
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
	return upload_files(listdn, filestype);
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
	feed.diz = cmd_given(cmd, opt_diz) || feed.diz_first || feed.scan;
	const std::string &set = cmd_last(cmd, opt_charset);
	feed.charset = set == "cp437" ? charset_cp437 : set == "utf-8" ? charset_utf8 : charset_auto;
	diz_use_7zip(cmd_last(cmd, opt_7zip));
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
