#include "dirfeed.h"

#include "hostfile.h"
#include "hostpath.h"
#include "textfield.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

enum { exit_ok = 0, exit_trouble = 1 };

static const uint64_t max_numbytes = 0xFFFFFFFFull;   // numbytes is 32 bits

configrec syscfg;
directoryrec *directories;
int num_dirs;
int listdn;
int filestype;
int dlf;
int numf;

static char *dirbuf;               // DIRS.DAT as loaded, trailing bytes included
static std::FILE *dlfile;          // the entry file; dlf is its descriptor
static std::string dlname;         // its path as the host stores it, for messages
static std::string dlpath;         // its spelling on disk
static uploadsrec dlhead;          // its header record
static std::vector<char> dlents;   // its entries, newest first, from dlfirst on
static std::size_t dlfirst;        // room before record 1, for the next ones
static std::string dlrest;         // the bytes after its last entry ...
static std::size_t dlrestat;       // ... of which those from here on are still in it
static std::string listfolder;     // the folder whose listing is in listnames
static std::string listdisk;       // its spelling on disk
static std::vector<std::string> listnames;
static bool listed;                // listnames holds listfolder's entries
static int run_status;             // exit status once the import ends

static const char *const usage_text[] = {
	"\nUsage:  DIRFEED [directory] [format]\n\n",
	"[directory] - Corvane directory number from the directory editor\n",
	"[format]    - FILES.BBS format:\n",
	"              1. <filename> <size> <date> <description>\n",
	"              2. <filename> <description>\n\n",
	"Example:  DIRFEED 25 2\n",
};

// Room made before record 1 at a time, for the entries still to come.
static const std::size_t room_step = 256 * static_cast<std::size_t>(uploadsrec_len);

// Entry k (1 to numf) as held in memory.
static const uploadsrec *record(int k)
{
	return reinterpret_cast<const uploadsrec *>(dlents.data() + dlfirst +
	                                            static_cast<std::size_t>(k - 1) * uploadsrec_len);
}

static bool fail_read(const std::string &name)
{
	std::printf("Error reading %s\n", name.c_str());
	run_status = exit_trouble;
	return false;
}

static bool fail_write(const std::string &name)
{
	std::printf("Error writing %s\n", name.c_str());
	run_status = exit_trouble;
	return false;
}

bool dliscan1(int dn)
{
	std::string datadir = field_str(syscfg.datadir);
	std::string base = field_str(directories[dn].filename) + ".DIR";
	dlname = datadir + base;
	std::string p = host_path(datadir, base);
	dlpath = host_find(p);
	std::FILE *f = nullptr;
	if (dlpath.empty()) {
		dlpath = host_new(p);
		f = std::fopen(dlpath.c_str(), "w+b");
	} else if (host_is_file(dlpath)) {
		f = std::fopen(dlpath.c_str(), "r+b");
	}
	if (!f) {
		std::printf("Cannot open %s\n", dlname.c_str());
		run_status = exit_trouble;
		return false;
	}
	dlfile = f;
	dlf = fileno(f);
	long long len = file_length(f);
	if (len < 0)
		return fail_read(dlname);
	std::string b;
	if (len < static_cast<long long>(uploadsrec_len)) {
		// Too short to hold a header: it starts afresh with a count of 0.
		uploadsrec h;
		std::memset(&h, 0, sizeof h);
		if (!write_at(f, 0, &h, sizeof h) || std::fflush(f) != 0)
			return fail_write(dlname);
		b.assign(reinterpret_cast<const char *>(&h), sizeof h);
	} else {
		b.resize(static_cast<std::size_t>(len));
		if (!read_at(f, 0, b.data(), b.size()))
			return fail_read(dlname);
	}
	// A count beyond what the file holds would move stale bytes into
	// entries; such a file is left as it is.
	std::memcpy(&dlhead, b.data(), sizeof dlhead);
	uint32_t count = dlhead.numbytes;
	if (count > max_entries || count > b.size() / uploadsrec_len - 1) {
		std::printf("%s: bad entry count %lu.\n", dlname.c_str(), static_cast<unsigned long>(count));
		run_status = exit_trouble;
		return false;
	}
	std::size_t body = count * uploadsrec_len;
	dlfirst = room_step;
	dlents.assign(dlfirst + body, 0);
	std::memcpy(dlents.data() + dlfirst, b.data() + uploadsrec_len, body);
	dlrest = b.substr(uploadsrec_len + body);
	dlrestat = 0;
	numf = static_cast<int>(count);
	return true;
}

void closedl()
{
	if (dlf > 0) {
		// Everything written to it went through a flush or an fsync already.
		std::fclose(dlfile);
		dlfile = nullptr;
		dlf = -1;
	}
}

char upcase(char ch)
{
	return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

void align(char *s)
{
	char name[9], ext[4];
	bool bad = s[0] == '.' || std::strpbrk(s, "\\/:<>|") != nullptr;
	if (bad) {
		std::strcpy(s, "        .   ");
		return;
	}
	const char *dot = std::strchr(s, '.');
	std::size_t nlen = dot ? static_cast<std::size_t>(dot - s) : std::strlen(s);
	std::size_t elen = dot ? std::strlen(dot + 1) : 0;
	if (nlen > 8)
		nlen = 8;
	if (elen > 3)
		elen = 3;
	std::memset(name, ' ', 8);
	std::memset(ext, ' ', 3);
	std::memcpy(name, s, nlen);
	if (dot)
		std::memcpy(ext, dot + 1, elen);
	bool star = false, blank = false;
	for (int i = 0; i < 8; i++) {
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
	for (int i = 0; i < 3; i++) {
		if (ext[i] == '*')
			star = true;
		if (star)
			ext[i] = '?';
	}
	for (int i = 0; i < 8; i++)
		s[i] = upcase(name[i]);
	s[8] = '.';
	for (int i = 0; i < 3; i++)
		s[9 + i] = upcase(ext[i]);
	s[12] = 0;
}

int compare(const char *s1, const char *s2)
{
	for (int i = 0; i < 12; i++)
		if (s1[i] != s2[i] && s1[i] != '?' && s2[i] != '?')
			return 0;
	return 1;
}

int recno(const char *s)
{
	for (int k = 1; k <= numf; k++)
		if (compare(s, record(k)->filename))
			return k;
	return -1;
}

void format_date(const std::tm &t, char date[9])
{
	char s[40];
	std::snprintf(s, sizeof s, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
	field_put(date, 9, s, std::strlen(s));
}

std::string plain_name(const char *aligned)
{
	if (std::memchr(aligned, '?', 12))
		return "";
	std::string name(aligned, 8), ext(aligned + 9, 3);
	name.erase(name.find_last_not_of(' ') + 1);
	ext.erase(ext.find_last_not_of(' ') + 1);
	if (!ext.empty())
		name += "." + ext;
	return name;
}

bool read_piece(std::FILE *f, char *buf)
{
	int n = 0, c;
	while (n < list_piece && (c = std::getc(f)) != EOF) {
		if (c == '\r')
			continue;
		if (c == 0x1A) {
			// Ctrl-Z ends the text; left in the stream so that every
			// later read ends there too.
			std::ungetc(c, f);
			break;
		}
		buf[n++] = static_cast<char>(c);
		if (c == '\n')
			break;
	}
	buf[n] = 0;
	return n > 0;
}

static bool separator(char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

bool split_line(const char *line, int type, std::string &fn, std::string &desc)
{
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

// Opens the listed file that aligned stands for in directory dn's folder,
// looking its name up without regard to case in one listing of the folder.
static std::FILE *open_listed(const char *aligned, int dn)
{
	std::string name = plain_name(aligned);
	if (name.empty())
		return nullptr;
	// The stored path is a prefix: what follows its last separator is the
	// start of the file's name.
	std::string p = host_path(field_str(directories[dn].path), name);
	std::size_t slash = p.find_last_of('/');
	std::string folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
	std::string base = p.substr(folder.size());
	if (!listed || folder != listfolder) {
		listfolder = folder;
		listdisk = folder.empty() ? "" : host_find(folder);
		if (!listdisk.empty() && listdisk.back() != '/')
			listdisk += '/';
		listnames.clear();
		if (folder.empty() || !listdisk.empty())
			listnames = host_list(listdisk);
		listed = true;
	}
	std::string pick = host_pick(listnames, base);
	if (pick.empty() || !host_is_file(listdisk + pick))
		return nullptr;
	return std::fopen((listdisk + pick).c_str(), "rb");
}

// Writes the entry file with e as its new record 1 beside the old one and
// renames it over it: a crash leaves either the old file or the new one.
static bool insert_entry(const uploadsrec &e)
{
	std::size_t body = static_cast<std::size_t>(numf) * uploadsrec_len;
	if (dlfirst < uploadsrec_len) {
		std::size_t room = std::max(body, room_step);
		std::vector<char> more(room + body);
		std::memcpy(more.data() + room, dlents.data() + dlfirst, body);
		dlents.swap(more);
		dlfirst = room;
	}
	// The new entry goes in front of the others in memory first; it counts
	// as theirs only once it is on disk.
	char *from = dlents.data() + dlfirst - uploadsrec_len;
	std::memcpy(from, &e, sizeof e);
	body += uploadsrec_len;
	// The last entry moves into the record after it, whatever was there.
	std::size_t slot = std::min<std::size_t>(uploadsrec_len, dlrest.size() - dlrestat);
	const char *rest = dlrest.data() + dlrestat + slot;
	std::size_t restlen = dlrest.size() - dlrestat - slot;
	uploadsrec h = dlhead;
	h.numbytes = static_cast<uint32_t>(numf + 1);
	h.daten = e.daten;
	std::string tmp;
	std::FILE *f = safe_create(dlpath, tmp);
	if (!f)
		return fail_write(dlname);
	bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && std::fwrite(from, 1, body, f) == body &&
	          std::fwrite(rest, 1, restlen, f) == restlen;
	if (!ok) {
		safe_abandon(f, tmp);
		return fail_write(dlname);
	}
#ifdef _WIN32
	// Windows renames nothing over a file that is still open: the old
	// entry file goes first (nothing of it is still needed).
	std::fclose(dlfile);
	dlfile = nullptr;
	dlf = -1;
	if (!safe_commit_open(f, tmp, dlpath))
		return fail_write(dlname);
#else
	if (!safe_commit_open(f, tmp, dlpath))
		return fail_write(dlname);
	std::fclose(dlfile);    // the replaced file: nothing of it is still needed
#endif
	dlfile = f;
	dlf = fileno(f);
	dlhead = h;
	dlfirst -= uploadsrec_len;
	dlrestat += slot;
	numf++;
	return true;
}

int upload_file(const char *fn, int dn, const char *desc)
{
	uploadsrec u;
	std::memset(&u, 0, sizeof u);
	char date[9];
	std::time_t now = std::time(nullptr);
	std::tm local;
#ifdef _WIN32
	localtime_s(&local, &now);
#else
	localtime_r(&now, &local);
#endif
	format_date(local, date);

	field_put(u.filename, sizeof u.filename, fn, std::strlen(fn));
	align(u.filename);
	u.ownerusr = 1;
	u.ownersys = 0;
	u.numdloads = 0;
	u.filetype = 0;
	u.mask = 0;
	std::FILE *f = open_listed(u.filename, dn);
	long long len = f ? file_length(f) : -1;
	if (f)
		std::fclose(f);         // opened only to be measured
	if (len < 0) {
		if (*desc)
			std::printf("%s: %s\n", u.filename, desc);
		else
			std::printf("%s does not exist!\n", u.filename);
		return 1;
	}
	if (static_cast<unsigned long long>(len) > max_numbytes) {
		std::printf("%s: too large.\n", u.filename);
		return 1;
	}
	u.numbytes = static_cast<uint32_t>(len);
	field_put(u.upby, "Sysop #1");
	field_copy(u.date, date);
	std::printf("%s: %4ldk :", u.filename, static_cast<long>((len + 1023) / 1024));
	field_put(u.description, sizeof u.description, desc, std::strlen(desc));
	std::fputs(u.description, stdout);
	std::fputs("\n", stdout);
	if (!u.description[0])
		return 0;
	if (numf >= max_entries) {
		std::printf("Directory full: %s not added.\n", u.filename);
		run_status = exit_trouble;
		return 0;
	}
	u.daten = static_cast<uint32_t>(std::time(nullptr));
	return insert_entry(u) ? 1 : 0;
}

int maybe_upload(const char *fn, int dn, const char *desc)
{
	std::vector<char> s(std::strlen(fn) + 13, 0);
	std::strcpy(s.data(), fn);
	align(s.data());
	if (recno(s.data()) > 0) {
		std::printf("%s already in directory.\n", s.data());
		return 1;
	}
	return upload_file(s.data(), dn, desc);
}

int upload_files(int dn, int type)
{
	run_status = exit_ok;
	if (!dliscan1(dn))
		return run_status;
	std::string dirpath = field_str(directories[dn].path);
	std::FILE *list = host_open(host_path(dirpath, "FILES.BBS"), "rb");
	if (!list) {
		std::printf("%s not found!\n\n", (dirpath + "FILES.BBS").c_str());
		return exit_trouble;
	}
	char line[list_piece + 1];
	std::string fn, desc;
	while (read_piece(list, line)) {
		if (split_line(line, type, fn, desc) && !maybe_upload(fn.c_str(), dn, desc.c_str()))
			break;
	}
	if (std::ferror(list))
		fail_read(dirpath + "FILES.BBS");
	std::fclose(list);      // read only: nothing to lose
	closedl();
	return run_status;
}

void dirfeed_reset()
{
	closedl();
	std::memset(&syscfg, 0, sizeof syscfg);
	std::free(dirbuf);
	dirbuf = nullptr;
	directories = nullptr;
	num_dirs = 0;
	listdn = 0;
	filestype = 0;
	dlf = 0;
	numf = 0;
	dlfile = nullptr;
	dlname.clear();
	dlpath.clear();
	std::memset(&dlhead, 0, sizeof dlhead);
	dlents.clear();
	dlfirst = 0;
	dlrest.clear();
	dlrestat = 0;
	listfolder.clear();
	listdisk.clear();
	listnames.clear();
	listed = false;
	run_status = exit_ok;
}

// Loads DIRS.DAT whole into the directory table.
static bool load_dirs(const std::string &name, const std::string &path)
{
	std::FILE *f = host_open(path, "r+b");
	if (!f) {
		std::printf("%s NOT FOUND.\n", name.c_str());
		return false;
	}
	long long len = file_length(f);
	bool ok = len >= 0;
	if (ok) {
		dirbuf = static_cast<char *>(std::malloc(static_cast<std::size_t>(len) + 1));
		ok = dirbuf && read_at(f, 0, dirbuf, static_cast<std::size_t>(len));
	}
	std::fclose(f);         // never written
	if (!ok) {
		std::printf("Error reading %s\n", name.c_str());
		return false;
	}
	directories = reinterpret_cast<directoryrec *>(dirbuf);
	num_dirs = static_cast<int>(len / directoryrec_len);
	return true;
}

int dirfeed_main(int argc, char **argv)
{
	if (host_load("CONFIG.DAT", "r+b", &syscfg, sizeof syscfg) < 0) {
		std::printf("%s NOT FOUND.\n", "CONFIG.DAT");
		std::printf("Run from your BBS main directory!\n\n");
		return exit_trouble;
	}
	std::string datadir = field_str(syscfg.datadir);
	if (!load_dirs(datadir + "DIRS.DAT", host_path(datadir, "DIRS.DAT")))
		return exit_trouble;
	long dn = argc >= 3 ? std::strtol(argv[1], nullptr, 10) : 0;
	if (argc < 3 || dn < 1 || dn > num_dirs - 1) {
		for (const char *piece : usage_text)
			std::fputs(piece, stdout);
		return exit_trouble;
	}
	listdn = static_cast<int>(dn);
	long type = std::strtol(argv[2], nullptr, 10);
	if (type == 1 || type == 2)
		filestype = static_cast<int>(type);
	std::printf("\nUploading FILES.BBS for #%d - %s\n\n", listdn,
	            field_str(directories[listdn].name).c_str());
	return upload_files(listdn, filestype);
}
