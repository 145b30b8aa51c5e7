/*
 * Turns stored DOS-style texts into paths and matches those paths against what is on disk.
 * host_path works on the text alone unless it begins with a drive letter; its result then goes to
 * host_find for an existing entry or to host_new for one to be written, and both choose spellings
 * through host_list and host_pick. The drive mapping and the folders taken for unmapped letters
 * sit in one static drive_state, which host_path both reads and fills. host_set_drives empties it,
 * so it has to run before the host_path calls that are to see its mapping.
 */
#include "hostpath.h"

#include "ascii.h"
#include "console.h"
#include "fail.h"
#include "iofault.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

// The byte of c in upper case, for comparing names.
static unsigned char upper_ascii(char c)
{
	return static_cast<unsigned char>(ascii_upper(c));
}

static bool same_nocase(const std::string &a, const std::string &b)
{
	if (a.size() != b.size())
		return false;
	for (std::size_t i = 0; i < a.size(); i++)
		if (upper_ascii(a[i]) != upper_ascii(b[i]))
			return false;
	return true;
}

// The drive letters of one run.
struct drive_state {
	// Index 0 is A. "" can stand for no mapping because host_drive_ok demands at least one
	// character after ":=".
	std::string folder[26];                     // --drive's folder per letter, "" for none
	std::map<std::string, std::string> taken;   // stored folder -> folder found, "" for none
};
static drive_state drives;

static bool is_letter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool is_separator(char c)
{
	return c == '\\' || c == '/';
}

// c must have passed is_letter: 'C' and 'c' both give 2, and anything else could index outside
// drive_state::folder.
static int letter_index(char c)
{
	return (c >= 'a' ? c - 'a' : c - 'A');
}

// The index of the drive letter text begins with, or -1.
static int drive_of(const std::string &text)
{
	return text.size() >= 2 && is_letter(text[0]) && text[1] == ':' ? letter_index(text[0]) : -1;
}

static std::string slashed(std::string p)
{
	std::replace(p.begin(), p.end(), '\\', '/');
	return p;
}

bool host_drive_ok(const std::string &value)
{
	return value.size() >= 4 && drive_of(value) >= 0 && value[2] == '=';
}

void host_set_drives(const std::vector<std::string> &values)
{
	// Clears the mapping and the folders taken together, since a folder taken under the old
	// mapping must not outlive it. Values that fail host_drive_ok are skipped without a message,
	// which also keeps the index below within 0 to 25.
	drives = {};
	for (const std::string &v : values)
		if (host_drive_ok(v))
			drives.folder[drive_of(v)] = v.substr(3);
}

// Looks at the --drive mapping only, so a letter whose folder drive_fallback found still counts as
// unmapped. The letter comes back in its stored case.
char host_unmapped_drive(const std::string &stored)
{
	int d = drive_of(stored);
	return d >= 0 && drives.folder[d].empty() ? stored[0] : 0;
}

void host_drive_hint(const std::string &stored)
{
	if (char c = host_unmapped_drive(stored))
		note("(a drive letter: give its folder with --drive %c:=FOLDER)\n", c);
}

int fail_file(int status, const char *fmt, const std::string &stored, int err, const std::string &hint_folder)
{
	fail_reason(status, fmt, stored, err);
	// When hint_folder is given, it alone is tested for a drive letter, though the message shows
	// stored.
	host_drive_hint(hint_folder.empty() ? stored : hint_folder);
	return status;
}

// True when path names a folder (after following links).
static bool is_folder(const std::string &path)
{
	struct stat st;
	return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#ifndef _WIN32

// The folder below the current one that stands for a stored folder with an
// unmapped drive letter ("C:\BBS\DATA\": "BBS/DATA/", else "DATA/"), or "".
static std::string drive_fallback(const std::string &stored)
{
	// Starts behind the letter and colon; empty parts from leading or doubled separators are
	// dropped, so "C:\BBS\DATA\" gives "BBS" and "DATA".
	std::vector<std::string> parts;
	std::size_t i = 2;
	while (i < stored.size()) {
		std::size_t end = i;
		while (end < stored.size() && !is_separator(stored[end]))
			end++;
		std::string part = stored.substr(i, end - i);
		if (part == "." || part == "..")
			return "";   // not a folder below this one
		if (!part.empty())
			parts.push_back(part);
		i = end + 1;
	}
	// Each round drops one more leading folder, but the last part always stays in want. A bare
	// "C:\" has no parts and falls through to "".
	for (std::size_t k = 0; k < parts.size(); k++) {
		std::string want;
		for (std::size_t j = k; j < parts.size(); j++)
			want += parts[j] + "/";
		std::string found = host_find(want);
		if (is_folder(found)) {
			// drive_path appends the file name directly, so the folder has to end in a separator.
			if (found.back() != '/')
				found += '/';
			note("Taking %s as %s (choose with --drive).\n",
			     console_text(stored, console_stream::err).c_str(),
			     console_name(found, console_stream::err).c_str());
			return found;
		}
	}
	return "";
}
#endif

// A stored text that begins with drive letter d, on this machine.
static std::string drive_path(const std::string &p, int d)
{
	const std::string &to = drives.folder[d];
	if (!to.empty()) {
		// Exactly one separator must join the two: "/srv/dos/c/" + "\BBS\X" loses the stored one,
		// "/srv/dos/c" + "BBS\X" gains one.
		std::string rest = p.substr(2);
		bool to_ends = is_separator(to.back()), rest_starts = !rest.empty() && is_separator(rest[0]);
		if (to_ends && rest_starts)
			rest.erase(0, 1);
		else if (!to_ends && !rest_starts && !rest.empty())
			rest = "/" + rest;   // "C:DATA\" is taken from the drive's top
		return to + slashed(rest);
	}
#ifdef _WIN32
	return slashed(p);
#else
	// Only the text up to the last separator is the key: "C:\FILES\UPUSER.LST" looks up
	// "C:\FILES\" and appends "UPUSER.LST". Without a separator the key is just the letter and
	// colon.
	std::size_t cut = p.find_last_of("\\/");
	std::string stored = p.substr(0, cut == std::string::npos ? 2 : cut + 1);
	// A search that found nothing is stored too, as "", so it is not repeated and a folder made
	// later does not change the answer within the run.
	auto it = drives.taken.find(stored);
	if (it == drives.taken.end())
		it = drives.taken.emplace(stored, drive_fallback(stored)).first;
	return it->second.empty() ? slashed(p) : it->second + slashed(p.substr(stored.size()));
#endif
}

std::string host_path(const std::string &dirtext, const std::string &name)
{
	std::string p = dirtext + name;
	int d = drive_of(p);
	return d < 0 ? slashed(std::move(p)) : drive_path(p, d);
}

std::string folder_of(const std::string &path)
{
#ifdef _WIN32
	std::size_t slash = path.find_last_of("/\\");
#else
	std::size_t slash = path.find_last_of('/');
#endif
	return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Any failing stat counts as absence, so a symbolic link to nothing does not exist here although
// host_list names it.
bool host_exists(const std::string &path)
{
	struct stat st;
	return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool host_is_file(const std::string &path)
{
	struct stat st;
	return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int host_not_file_reason(const std::string &disk)
{
	if (!host_exists(disk))
		return ENOENT;
	return is_folder(disk) ? EISDIR : 0;
}

std::vector<std::string> host_list(const std::string &dir)
{
	std::vector<std::string> names;
#ifndef _WIN32
	DIR *d = opendir(dir.empty() ? "." : dir.c_str());
	if (!d)
		return names;
	while (struct dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n != "." && n != "..")
			names.push_back(n);
	}
	closedir(d);
#else
	std::string pattern = dir.empty() ? "*" : dir + (dir.back() == '/' || dir.back() == '\\' ? "*" : "/*");
	WIN32_FIND_DATAA e;
	HANDLE h = FindFirstFileA(pattern.c_str(), &e);
	if (h == INVALID_HANDLE_VALUE)
		return names;
	do {
		std::string n = e.cFileName;
		if (n != "." && n != "..")
			names.push_back(n);
	} while (FindNextFileA(h, &e));
	FindClose(h);
#endif
	// Both forms of host_pick search this listing by halves, and the system promises no order.
	std::sort(names.begin(), names.end());
	return names;
}

std::string host_pick(const std::vector<std::string> &sorted, const std::string &name)
{
	if (std::binary_search(sorted.begin(), sorted.end(), name))
		return name;
	// Walking in sorted order makes the choice among variants repeatable: capitals sort first, so
	// "User.Lst" is taken before "user.lst".
	for (const std::string &n : sorted)
		if (same_nocase(n, name))
			return n;
	return "";
}

// a < b without regard to ASCII case.
static bool less_nocase(const std::string &a, const std::string &b)
{
	// Neither name is less than the other exactly when same_nocase holds; the lookup in host_pick
	// depends on that agreement.
	std::size_t n = std::min(a.size(), b.size());
	for (std::size_t i = 0; i < n; i++) {
		unsigned char x = upper_ascii(a[i]), y = upper_ascii(b[i]);
		if (x != y)
			return x < y;
	}
	return a.size() < b.size();
}

host_listing host_index(const std::string &dir)
{
	host_listing l;
	if (io_fault(io_op::stat, dir))
		return l;   // as a folder that cannot be read
	l.names = host_list(dir);
	// folded holds positions in names, so names must not be reordered afterwards. For "BAZ",
	// "FOO.zip", "Foo.ZIP", "bar.arc" it becomes 3, 0, 1, 2.
	l.folded.resize(l.names.size());
	for (std::size_t i = 0; i < l.folded.size(); i++)
		l.folded[i] = i;
	// Stable: of a name's spellings in any case, the first in sorted order
	// comes first, as host_pick takes it.
	std::stable_sort(l.folded.begin(), l.folded.end(),
	                 [&](std::size_t a, std::size_t b) { return less_nocase(l.names[a], l.names[b]); });
	return l;
}

std::string host_pick(const host_listing &l, const std::string &name)
{
	if (std::binary_search(l.names.begin(), l.names.end(), name))
		return name;
	auto it = std::lower_bound(l.folded.begin(), l.folded.end(), name,
	                           [&](std::size_t a, const std::string &b) { return less_nocase(l.names[a], b); });
	// lower_bound gives the first entry not less than name, which may be a different name or the
	// end.
	return it != l.folded.end() && same_nocase(l.names[*it], name) ? l.names[*it] : "";
}

#ifdef _WIN32

// The file system already ignores case and takes both separators.
std::string host_find(const std::string &path)
{
	return host_exists(path) ? path : "";
}

std::string host_new(const std::string &path)
{
	return path;
}

std::string host_target(const std::string &path)
{
	return path;
}

#else

// Splits off the last component: "a/b/C" gives "a/b/" and "C".
static void split_last(const std::string &path, std::string &dir, std::string &last)
{
	std::size_t slash = path.find_last_of('/');
	if (slash == std::string::npos) {
		dir.clear();
		last = path;
	} else {
		dir = path.substr(0, slash + 1);
		last = path.substr(slash + 1);
	}
}

std::string host_find(const std::string &path)
{
	if (path.empty())
		return "";
	if (host_exists(path))
		return path;
	// "DATA/SUBS.DAT" becomes "data/", then "data/subs.dat". A folder is listed only when the
	// exact spelling is absent, and a component once chosen is not reconsidered.
	std::string done;   // resolved prefix, ends in '/' unless empty
	std::size_t i = 0;
	if (path[0] == '/') {
		done = "/";
		i = 1;
	}
	while (i <= path.size()) {
		std::size_t end = path.find('/', i);
		if (end == std::string::npos)
			end = path.size();
		std::string comp = path.substr(i, end - i);
		bool last = end == path.size();
		if (!comp.empty()) {
			std::string next = done + comp;
			if (comp != "." && comp != ".." && !host_exists(next)) {
				std::string found = host_pick(host_list(done), comp);
				if (found.empty())
					return "";
				next = done + found;
			}
			done = last ? next : next + "/";
		}
		i = end + 1;
	}
	// A listed entry may still be a link to nothing, so the finished path is checked once more.
	return host_exists(done) ? done : "";
}

std::string host_new(const std::string &path)
{
	std::string dir, last;
	split_last(path, dir, last);
	std::string rdir = dir;
	if (!dir.empty()) {
		rdir = host_find(dir);
		if (rdir.empty())
			return path;   // the folder is missing; the create will say so
		if (rdir.back() != '/')
			rdir += '/';
	}
	if (host_exists(rdir + last))
		return host_target(rdir + last);
	// The listing also shows a link whose target is missing, which host_exists passes over;
	// host_target then gives the place where that target is to be created.
	std::string found = host_pick(host_list(rdir), last);
	return host_target(rdir + (found.empty() ? last : found));
}

std::string host_target(const std::string &path)
{
	enum { most_links = 40 };   // as the kernel follows at most
	std::string at = path;
	for (int n = 0; n < most_links; n++) {
		struct stat st;
		if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
			return at;
		// st_size is the length of the link's text; where it is reported as 0, a fixed buffer
		// serves. readlink adds no terminator, so the string is cut to the returned length below.
		std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
		ssize_t len = readlink(at.c_str(), to.data(), to.size());
		if (len < 0 || static_cast<std::size_t>(len) > to.size())
			return path;
		to.resize(static_cast<std::size_t>(len));
		std::string dir, last;
		split_last(at, dir, last);
		// "data/LINK2" to "qscan.lst" gives "data/qscan.lst", and that link to "../keep/real.lst"
		// gives "data/../keep/real.lst". The ".." stays in the path for the system to resolve.
		at = !to.empty() && to[0] == '/' ? to : dir + to;
	}
	return path;
}

#endif
