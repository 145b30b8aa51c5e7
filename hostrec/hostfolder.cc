#include "hostfolder.h"

#include "hostpath.h"
#include "iofault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#ifdef _WIN32
#include <io.h>

struct host_folder {
	std::string dir;   // ends in a separator unless empty
};

folder_ptr folder_open(const std::string &dir)
{
	if (io_fault(io_op::open, dir))
		return nullptr;
	// The C runtime finds no folder under a name that ends in a separator
	// (but for a drive's root).
	std::string bare = dir;
	while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\') && bare[bare.size() - 2] != ':')
		bare.pop_back();
	struct _stat64 st;
	if (!bare.empty() && (_stat64(bare.c_str(), &st) != 0 || !(st.st_mode & _S_IFDIR)))
		return nullptr;
	std::string d = dir;
	if (!d.empty() && d.back() != '/' && d.back() != '\\')
		d += '/';
	return folder_ptr(new host_folder{d});
}

void folder_closer::operator()(host_folder *d) const
{
	delete d;
}

long long readable_length(host_folder *d, const std::string &name)
{
	if (io_fault(io_op::stat, d->dir + name))
		return -1;
	int fd = _open((d->dir + name).c_str(), _O_RDONLY | _O_BINARY);
	if (fd < 0)
		return -1;
	struct _stat64 st;
	bool ok = _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
	int err = errno;
	_close(fd);
	errno = err;
	return ok ? static_cast<long long>(st.st_size) : -1;
}

std::vector<folder_file> folder_files(host_folder *d)
{
	std::vector<folder_file> files;
	for (std::string &n : host_list(d->dir)) {
		struct _stat64 st;
		if (_stat64((d->dir + n).c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG)
			files.push_back({std::move(n), static_cast<long long>(st.st_mtime)});
	}
	return files;
}

#else
#include <algorithm>
#include <unistd.h>
#include <vector>

struct host_folder {
	int fd;
	std::string dir;             // as opened, ending in '/' unless empty (for the test seam)
	uid_t uid;                   // the effective user ...
	std::vector<gid_t> groups;   // ... and all its groups
};

folder_ptr folder_open(const std::string &dir)
{
	if (io_fault(io_op::open, dir))
		return nullptr;
	int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	std::string at = dir.empty() || dir.back() == '/' ? dir : dir + '/';
	folder_ptr d(new host_folder{fd, at, geteuid(), {getegid()}});
	int n = getgroups(0, nullptr);
	if (n > 0) {
		std::vector<gid_t> more(static_cast<std::size_t>(n));
		n = getgroups(n, more.data());
		more.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
		d->groups.insert(d->groups.end(), more.begin(), more.end());
	}
	return d;
}

void folder_closer::operator()(host_folder *d) const
{
	if (d) {
		close(d->fd);
		delete d;
	}
}

// Whether the permission bits let this process read a file, as the system
// judges them for a user that is not root.
static bool bits_let_read(const host_folder *d, const struct stat &st)
{
	if (d->uid == 0)
		return true;
	if (st.st_uid == d->uid)
		return st.st_mode & S_IRUSR;
	if (std::find(d->groups.begin(), d->groups.end(), st.st_gid) != d->groups.end())
		return st.st_mode & S_IRGRP;
	return st.st_mode & S_IROTH;
}

// One status call per file, for lists of thousands: opening each file
// would cost three. Where the bits deny the read, an access list may still
// allow it, and the system is asked.
long long readable_length(host_folder *d, const std::string &name)
{
	struct stat st;
	if (io_fault(io_op::stat, d->dir + name))
		return -1;
	if (fstatat(d->fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
		return -1;
	if (!bits_let_read(d, st) && faccessat(d->fd, name.c_str(), R_OK, AT_EACCESS) != 0)
		return -1;
	return static_cast<long long>(st.st_size);
}

std::vector<folder_file> folder_files(host_folder *d)
{
	std::vector<folder_file> files;
	for (std::string &n : host_list(d->dir)) {
		struct stat st;
		if (fstatat(d->fd, n.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
			files.push_back({std::move(n), static_cast<long long>(st.st_mtime)});
	}
	return files;
}

#endif
