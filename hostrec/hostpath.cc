#include "hostpath.h"

#include <algorithm>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

static bool same_nocase(const std::string &a, const std::string &b)
{
	if (a.size() != b.size())
		return false;
	for (std::size_t i = 0; i < a.size(); i++) {
		unsigned char x = a[i], y = b[i];
		if (x >= 'a' && x <= 'z')
			x -= 'a' - 'A';
		if (y >= 'a' && y <= 'z')
			y -= 'a' - 'A';
		if (x != y)
			return false;
	}
	return true;
}

std::string host_path(const std::string &dirtext, const std::string &name)
{
	std::string p = dirtext + name;
	std::replace(p.begin(), p.end(), '\\', '/');
	return p;
}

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
	std::sort(names.begin(), names.end());
	return names;
}

std::string host_pick(const std::vector<std::string> &sorted, const std::string &name)
{
	if (std::binary_search(sorted.begin(), sorted.end(), name))
		return name;
	for (const std::string &n : sorted)
		if (same_nocase(n, name))
			return n;
	return "";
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
	std::string done;           // resolved prefix, ends in '/' unless empty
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
			return path;        // the folder is missing; the create will say so
		if (rdir.back() != '/')
			rdir += '/';
	}
	if (host_exists(rdir + last))
		return host_target(rdir + last);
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
		std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
		ssize_t len = readlink(at.c_str(), to.data(), to.size());
		if (len < 0 || static_cast<std::size_t>(len) > to.size())
			return path;
		to.resize(static_cast<std::size_t>(len));
		std::string dir, last;
		split_last(at, dir, last);
		at = !to.empty() && to[0] == '/' ? to : dir + to;
	}
	return path;
}

#endif
