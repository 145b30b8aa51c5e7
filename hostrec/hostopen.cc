#include "hostopen.h"

#include "console.h"

#include "fail.h"
#include "hostpath.h"

#include <cerrno>
#include <cstring>

const host_read_text config_dat_text = {"%s NOT FOUND.\nRun from your BBS main directory!\n\n", "Error reading %s\n"};
const host_read_text data_file_text = {"%s NOT FOUND.\n", "Error reading %s\n"};

file_ptr host_open_as(const std::string &path, host_access access, int &err)
{
	file_ptr f(host_open(path, access == host_access::as_host ? "r+b" : "rb"));
	err = errno;
	if (f && access == host_access::dry_run && !file_writable(host_find(path))) {
		err = errno;
		f.reset();
	}
	return f;
}

void note_unwritable(const std::string &stored)
{
	note("(%s is there, but may not be written by this user)\n", console_text(stored, console_stream::err).c_str());
}

bool note_if_unwritable(const std::string &stored, const std::string &path)
{
	std::string p = host_find(path);
	if (p.empty() || !host_is_file(p) || file_writable(p))
		return false;
	note_unwritable(stored);
	return true;
}

// The status that the messages return is the caller's to choose; these
// only print them.
enum { reported = 1 };

// Opens the host file stored (at path) as access says; nullptr after
// text.not_found and the notes when it will not open.
static file_ptr open_or_report(const std::string &stored, const std::string &path, host_access access,
                               const host_read_text &text, const std::string &hint_folder)
{
	int err;
	file_ptr f = host_open_as(path, access, err);
	if (!f) {
		fail_file(reported, text.not_found, stored, err, hint_folder);
		// A tool that only reads was not refused for want of writing.
		if (access != host_access::read_only)
			note_if_unwritable(stored, path);
	}
	return f;
}

host_read host_read_start(const std::string &stored, const std::string &path, void *buf, std::size_t n, long &got,
                          host_access access, const host_read_text &text, const std::string &hint_folder)
{
	file_ptr f = open_or_report(stored, path, access, text, hint_folder);
	if (!f)
		return host_read::not_opened;
	got = read_some(f.get(), buf, n);
	if (got < 0) {
		fail_file(reported, text.read_failed, stored, errno, hint_folder);
		return host_read::read_failed;
	}
	return host_read::ok;
}

host_read host_load_config(configrec &cfg, host_access access, const host_read_text &text)
{
	std::memset(&cfg, 0, sizeof cfg);
	long got;
	host_read r = host_read_start("CONFIG.DAT", "CONFIG.DAT", &cfg, sizeof cfg, got, access, text);
	if (r == host_read::ok && got < static_cast<long>(sizeof cfg))
		note("(CONFIG.DAT has %ld bytes, not %ld: the rest is taken as zero)\n", got,
		     static_cast<long>(sizeof cfg));
	return r;
}

host_read host_load_dirs(std::vector<directoryrec> &dirs, const std::string &datadir, host_access access,
                         const host_read_text &text)
{
	std::string name = datadir + "DIRS.DAT", path = host_path(datadir, "DIRS.DAT");
	dirs.clear();
	file_ptr f = open_or_report(name, path, access, text, datadir);
	if (!f)
		return host_read::not_opened;
	long long len = file_length(f.get());
	if (len >= 0)
		dirs.resize(static_cast<std::size_t>(len) / sizeof(directoryrec));
	if (len < 0 || !read_at(f.get(), 0, dirs.data(), dirs.size() * sizeof(directoryrec))) {
		fail_file(reported, text.read_failed, name, errno, datadir);
		return host_read::read_failed;
	}
	return host_read::ok;
}
