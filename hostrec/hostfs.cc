#include "hostfs.h"

#include "hostfile.h"
#include "hostpath.h"
#include "iofault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <system_error>

bool is_directory(const std::string &path)
{
	std::error_code ec;
	return !path.empty() && !io_fault(io_op::stat, path) && std::filesystem::is_directory(path, ec);
}

bool is_regular_file(const std::string &path)
{
	std::error_code ec;
	return !path.empty() && !io_fault(io_op::stat, path) && std::filesystem::is_regular_file(path, ec);
}

bool same_file(const std::string &a, const std::string &b)
{
	std::error_code ec;
	return !a.empty() && !b.empty() && !io_fault(io_op::stat, a) && std::filesystem::equivalent(a, b, ec);
}

std::FILE *open_regular(const std::string &path)
{
	if (io_fault(io_op::open, path))
		return nullptr;
#ifdef _WIN32
	// No pipe or device here is opened by a name on a folder's listing.
	std::FILE *f = std::fopen(path.c_str(), "rb");
	if (!f)
		return nullptr;
	struct _stat64 st;
	if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
		int err = (st.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : EINVAL;
		std::fclose(f);
		errno = err;
		return nullptr;
	}
#else
	int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	struct stat st;
	int err = 0;
	if (fstat(fd, &st) != 0)
		err = errno;
	else if (!S_ISREG(st.st_mode))
		err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
	// A regular file reads the same either way; its reads block as usual.
	if (err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
		err = errno;
	std::FILE *f = err == 0 ? fdopen(fd, "rb") : nullptr;
	if (!f) {
		err = err != 0 ? err : errno;
		close(fd);
		errno = err;
		return nullptr;
	}
#endif
	io_track(f, path);
	return f;
}

// The errno of a failed std::filesystem call.
static int reason_of(const std::error_code &ec)
{
	int e = ec.default_error_condition().value();
	return e != 0 ? e : EIO;
}

int file_unreadable(const std::string &path)
{
	if (io_fault(io_op::stat, path))
		return EIO;
	std::error_code ec;
	std::filesystem::file_status st = std::filesystem::status(path, ec);
	if (st.type() == std::filesystem::file_type::not_found)
		return ENOENT;
	if (ec)
		return reason_of(ec);
	if (st.type() == std::filesystem::file_type::directory)
		return EISDIR;
	if (st.type() != std::filesystem::file_type::regular)
		return EINVAL;
	// The open says whether it may be read.
	file_ptr f(open_regular(path));
	return f ? 0 : errno;
}

int folder_unlistable(const std::string &dir)
{
	if (io_fault(io_op::stat, dir))
		return EIO;
	std::error_code ec;
	std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
	return ec ? reason_of(ec) : 0;
}

int path_trouble(const std::string &path)
{
	std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
	std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
	std::string at = folder;
	if (!folder.empty() && folder != "/") {
		at = host_find(folder);
		if (at.empty())
			return path_trouble(folder);
		if (at.back() != '/')
			at += '/';
	}
	std::error_code ec;
	bool there = std::filesystem::exists(at + path.substr(folder.size()), ec);
	return !there && ec && ec != std::errc::no_such_file_or_directory ? reason_of(ec) : ENOENT;
}
