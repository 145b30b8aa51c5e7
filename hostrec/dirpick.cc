/*
 * Turns the directory words of a command line into sorted record numbers and finds which
 * directories have an entry file. The name shown in messages and the path looked up on disk both
 * come from entry_base, so they agree on the file meant.
 */
#include "dirpick.h"

#include "console.h"
#include "fail.h"
#include "hostpath.h"
#include "textfield.h"

#include <algorithm>
#include <cstdio>

// The number a word of decimal digits stands for, or -1 for any other word
// and for one beyond limit (so that a long run of digits cannot overflow).
static long dir_number(const std::string &word, long limit)
{
	// Without this test an empty word would pass as directory 0.
	if (word.empty())
		return -1;
	long n = 0;
	for (char c : word) {
		if (c < '0' || c > '9')
			return -1;
		n = n * 10 + (c - '0');
		if (n > limit)
			return -1;
	}
	return n;
}

bool dir_pick(const std::vector<std::string> &words, int num_dirs, std::vector<int> &picked)
{
	picked.clear();
	for (const std::string &w : words) {
		// With no directories the limit is -1, so even "0" goes beyond it and is refused.
		long n = dir_number(w, num_dirs - 1L);
		if (n < 0) {
			if (num_dirs > 0)
				note("%s: no directory %s (DIRS.DAT holds directories 0 to %d)\n", console_tool_name(),
				     w.c_str(), num_dirs - 1);
			else
				note("%s: no directory %s (DIRS.DAT holds no directories)\n", console_tool_name(),
				     w.c_str());
			// Numbers taken before the bad word go too, so a refusal leaves no partial choice.
			picked.clear();
			return false;
		}
		picked.push_back(static_cast<int>(n));
	}
	std::sort(picked.begin(), picked.end());
	// unique drops only neighbours that are equal, so the sort must come first: 3, 0, 3 becomes 0,
	// 3, 3 and then 0, 3.
	picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
	return true;
}

static std::string entry_base(const directoryrec &d)
{
	return field_str(d.filename) + ".DIR";
}

std::string dir_entry_name(const std::string &datadir, const directoryrec &d)
{
	return datadir + entry_base(d);
}

std::string dir_entry_path(const std::string &datadir, const directoryrec &d)
{
	return host_path(datadir, entry_base(d));
}

bool dir_has_entry_file(const std::string &datadir, const directoryrec &d)
{
	return !host_find(dir_entry_path(datadir, d)).empty();
}

std::vector<int> dirs_with_entry_file(const std::string &datadir, const std::vector<directoryrec> &dirs)
{
	std::vector<int> with;
	for (std::size_t dn = 0; dn < dirs.size(); ++dn)
		if (dir_has_entry_file(datadir, dirs[dn]))
			with.push_back(static_cast<int>(dn));
	return with;
}

std::string counted(long n, const char *one, const char *many)
{
	return std::to_string(n) + " " + (n == 1 ? one : many);
}
