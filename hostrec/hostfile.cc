#include "hostfile.h"

#include "hostpath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

std::FILE *host_open(const std::string &path, const char *mode)
{
	std::string p = host_find(path);
	if (p.empty() || !host_is_file(p))
		return nullptr;
	return std::fopen(p.c_str(), mode);
}

long host_load(const std::string &path, const char *mode, void *buf, std::size_t n)
{
	std::FILE *f = host_open(path, mode);
	if (!f)
		return -1;
	std::size_t got = std::fread(buf, 1, n, f);
	std::fclose(f);
	return static_cast<long>(got);
}

#ifdef _WIN32

// The C runtime's plain stat, fseek and off_t are 32 bits wide on Windows;
// the 64-bit forms keep files past 2 GB right.
long long file_length(std::FILE *f)
{
	if (std::fflush(f) != 0)
		return -1;
	return _filelengthi64(_fileno(f));
}

static int seek_to(std::FILE *f, long long pos)
{
	return _fseeki64(f, pos, SEEK_SET);
}

#else

long long file_length(std::FILE *f)
{
	struct stat st;
	if (std::fflush(f) != 0 || fstat(fileno(f), &st) != 0)
		return -1;
	return st.st_size;
}

static int seek_to(std::FILE *f, long long pos)
{
	return fseeko(f, pos, SEEK_SET);
}

#endif

bool read_at(std::FILE *f, long long pos, void *buf, std::size_t n)
{
	if (seek_to(f, pos) != 0)
		return false;
	return std::fread(buf, 1, n, f) == n;
}

bool write_at(std::FILE *f, long long pos, const void *buf, std::size_t n)
{
	if (seek_to(f, pos) != 0)
		return false;
	return std::fwrite(buf, 1, n, f) == n;
}

bool close_written(std::FILE *f)
{
	bool ok = std::fflush(f) == 0 && !std::ferror(f);
	return std::fclose(f) == 0 && ok;
}

#ifdef _WIN32

// A folder's entries reach the disk with the write-through rename.
bool folder_sync(const std::string &)
{
	return true;
}

bool file_sync(std::FILE *f)
{
	return std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
}

// A created file is readable and writable; Windows keeps no other
// permission bits than the read-only attribute, and a read-only target
// could not be replaced anyway.
std::FILE *safe_create(const std::string &path, std::string &tmp)
{
	tmp = path + ".$$$";
	int fd = _open(tmp.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
	if (fd < 0)
		return nullptr;
	std::FILE *f = _fdopen(fd, "w+b");
	if (!f) {
		_close(fd);
		_unlink(tmp.c_str());
	}
	return f;
}

static void remove_temp(const std::string &tmp)
{
	_unlink(tmp.c_str());
}

// A plain rename will not replace an existing file on Windows. The write
// through makes the new name durable before the call returns.
bool host_replace(const std::string &from, const std::string &to)
{
	return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

bool file_sync(std::FILE *f)
{
	return std::fflush(f) == 0 && fsync(fileno(f)) == 0;
}

bool folder_sync(const std::string &path)
{
	std::size_t slash = path.find_last_of('/');
	std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
	int fd = open(dir.c_str(), O_RDONLY);
	if (fd < 0)
		return false;
	bool ok = fsync(fd) == 0 || errno == EINVAL;   // some file systems refuse it on folders
	return close(fd) == 0 && ok;
}

std::FILE *safe_create(const std::string &path, std::string &tmp)
{
	tmp = path + ".$$$";
	mode_t mode = 0666;
	struct stat st;
	bool had = stat(path.c_str(), &st) == 0;
	if (had)
		mode = st.st_mode & 07777;
	int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC, mode);
	if (fd < 0)
		return nullptr;
	if (had)
		fchmod(fd, mode);   // a leftover keeps its own bits otherwise
	std::FILE *f = fdopen(fd, "w+b");
	if (!f) {
		close(fd);
		unlink(tmp.c_str());
	}
	return f;
}

static void remove_temp(const std::string &tmp)
{
	unlink(tmp.c_str());
}

bool host_replace(const std::string &from, const std::string &to)
{
	if (std::rename(from.c_str(), to.c_str()) != 0)
		return false;
	folder_sync(to);     // best effort: the rename itself has happened
	return true;
}

#endif

bool safe_commit(std::FILE *f, const std::string &tmp, const std::string &path)
{
	bool ok = file_sync(f) && !std::ferror(f);
	ok = std::fclose(f) == 0 && ok;
	if (ok && host_replace(tmp, path))
		return true;
	remove_temp(tmp);
	return false;
}

void safe_abandon(std::FILE *f, const std::string &tmp)
{
	if (f)
		std::fclose(f);
	remove_temp(tmp);
}

