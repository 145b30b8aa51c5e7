#include "hostfile.h"

#include "hostfs.h"
#include "hostpath.h"
#include "iofault.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// The folder that holds path, as a name to open or stat.
static std::string folder_name(const std::string &path)
{
	std::string folder = folder_of(path);
	return folder.empty() ? "." : folder;
}

// ---- What differs between systems ------------------------------------------

#ifdef _WIN32

// The C runtime's plain stat, fseek and off_t are 32 bits wide on Windows;
// the 64-bit forms keep files past 2 GB right.
static long long length_of(std::FILE *f)
{
	return _filelengthi64(_fileno(f));
}

static int seek_raw(std::FILE *f, long long pos)
{
	return _fseeki64(f, pos, SEEK_SET);
}

static int sync_raw(std::FILE *f)
{
	return _commit(_fileno(f));
}

// A folder's entries reach the disk with the write-through rename.
static bool folder_sync_raw(const std::string &)
{
	return true;
}

// A created file is readable and writable; Windows keeps no other
// permission bits than the read-only attribute, and a read-only target
// could not be replaced anyway.
static int create_raw(const std::string &tmp)
{
	return _open(tmp.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

static std::FILE *stream_raw(int fd)
{
	std::FILE *f = _fdopen(fd, "w+b");
	if (!f) {
		int err = errno;
		_close(fd);
		errno = err;
	}
	return f;
}

static int unlink_raw(const std::string &path)
{
	return _unlink(path.c_str());
}

// The calls of the Windows API say why they failed through GetLastError;
// the file layer's callers read errno, as the C runtime sets it.
static bool errno_from_last_error()
{
	switch (GetLastError()) {
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
		errno = ENOENT;
		break;
	case ERROR_ACCESS_DENIED:
	case ERROR_SHARING_VIOLATION:
	case ERROR_LOCK_VIOLATION:
		errno = EACCES;
		break;
	case ERROR_ALREADY_EXISTS:
	case ERROR_FILE_EXISTS:
		errno = EEXIST;
		break;
	case ERROR_DISK_FULL:
	case ERROR_HANDLE_DISK_FULL:
		errno = ENOSPC;
		break;
	case ERROR_NOT_SAME_DEVICE:
		errno = EXDEV;
		break;
	case ERROR_WRITE_PROTECT:
		errno = EROFS;
		break;
	default:
		errno = EIO;
		break;
	}
	return false;
}

// A plain rename will not replace an existing file on Windows. The write
// through makes the new name durable before the call returns.
static bool rename_raw(const std::string &from, const std::string &to)
{
	return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
	       errno_from_last_error();
}

bool file_link(const std::string &from, const std::string &to)
{
	return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0 || errno_from_last_error();
}

bool file_writable(const std::string &path)
{
	return _access(path.c_str(), 2) == 0;
}

// A folder's read-only attribute does not keep files from being made in
// it, and the access lists that do cannot be asked without opening.
bool folder_writable(const std::string &path)
{
	return _access(folder_name(path).c_str(), 0) == 0;
}

void file_keep_attrs(std::FILE *, const std::string &)
{
}

void file_created(std::FILE *, const std::string &)
{
}

bool local_date(std::time_t t, std::tm &out)
{
	return localtime_s(&out, &t) == 0;
}

// The messages that may follow still want the text mode back.
static bool stdout_raw(const std::string &bytes)
{
	std::fflush(stdout);
	int old = _setmode(_fileno(stdout), _O_BINARY);
	bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
	ok = std::fflush(stdout) == 0 && ok;
	int err = errno;
	if (old != -1)
		_setmode(_fileno(stdout), old);
	errno = err;
	return ok;
}

#else

static long long length_of(std::FILE *f)
{
	struct stat st;
	return fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

static int seek_raw(std::FILE *f, long long pos)
{
	return fseeko(f, static_cast<off_t>(pos), SEEK_SET);
}

static int sync_raw(std::FILE *f)
{
	return fsync(fileno(f));
}

static bool folder_sync_raw(const std::string &path)
{
	int fd = open(folder_name(path).c_str(), O_RDONLY);
	if (fd < 0)
		return false;
	bool ok = fsync(fd) == 0 || errno == EINVAL;   // some file systems refuse it on folders
	int err = errno;
	if (close(fd) != 0)
		return false;
	errno = err;
	return ok;
}

static int create_raw(const std::string &tmp)
{
	return open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
}

static std::FILE *stream_raw(int fd)
{
	std::FILE *f = fdopen(fd, "w+b");
	if (!f) {
		int err = errno;
		close(fd);
		errno = err;
	}
	return f;
}

static int unlink_raw(const std::string &path)
{
	return unlink(path.c_str());
}

static bool rename_raw(const std::string &from, const std::string &to)
{
	if (std::rename(from.c_str(), to.c_str()) != 0)
		return false;
	folder_sync_raw(to);   // best effort: the rename itself has happened
	return true;
}

bool file_link(const std::string &from, const std::string &to)
{
	return link(from.c_str(), to.c_str()) == 0;
}

bool file_writable(const std::string &path)
{
	return access(path.c_str(), W_OK) == 0;
}

bool folder_writable(const std::string &path)
{
	return access(folder_name(path).c_str(), W_OK | X_OK) == 0;
}

// Owner and group are set one at a time, so that a process that may give a
// file only its group still does. A refusal (not root, a file system
// without owners) leaves the file this process's; true when both took.
static bool take_owner(std::FILE *f, const struct stat &st)
{
	int fd = fileno(f);
	bool owner = fchown(fd, st.st_uid, static_cast<gid_t>(-1)) == 0;
	bool group = fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
	return owner && group;
}

void file_keep_attrs(std::FILE *f, const std::string &like)
{
	struct stat st;
	if (stat(like.c_str(), &st) != 0)
		return;
	take_owner(f, st);
	fchmod(fileno(f), st.st_mode & 07777);   // after the owner: a change of owner may clear set-ID bits
}

void file_created(std::FILE *f, const std::string &path)
{
	struct stat st;
	if (stat(folder_name(path).c_str(), &st) == 0)
		take_owner(f, st);
}

bool local_date(std::time_t t, std::tm &out)
{
	return localtime_r(&t, &out) != nullptr;
}

static bool stdout_raw(const std::string &bytes)
{
	bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
	return std::fflush(stdout) == 0 && ok;
}

#endif

// Whole records without the stream's lock, where the C library offers that.
#ifdef __GLIBC__
static std::size_t fread_raw(void *buf, std::size_t n, std::FILE *f)
{
	return fread_unlocked(buf, n, 1, f);
}

static std::size_t fwrite_raw(const void *buf, std::size_t n, std::FILE *f)
{
	return fwrite_unlocked(buf, n, 1, f);
}
#else
static std::size_t fread_raw(void *buf, std::size_t n, std::FILE *f)
{
	return std::fread(buf, n, 1, f);
}

static std::size_t fwrite_raw(const void *buf, std::size_t n, std::FILE *f)
{
	return std::fwrite(buf, n, 1, f);
}
#endif

// The disk hints, where the system has them; elsewhere they do nothing.
#ifdef __linux__
static void writeback_raw(std::FILE *f)
{
	sync_file_range(fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE);   // a hint; its failure costs only speed
}

// Kept to the length it has, so that a file-size limit or a full disk
// stops a write as before; a refusal here costs only speed.
static void reserve_raw(std::FILE *f, long long bytes)
{
	fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
}
#else
static void writeback_raw(std::FILE *)
{
}

static void reserve_raw(std::FILE *, long long)
{
}
#endif

// ---- The same everywhere ----------------------------------------------------

// The temporary files of safe_create not yet committed or abandoned, each
// with its stream while that is open; a name is kept before its file is
// made, so that none is ever missed, and a stream closed here is no
// longer held, so that none is closed twice.
struct open_temp {
	std::string path;
	std::FILE *f;
};
static std::vector<open_temp> open_temps;

static void temp_done(const std::string &tmp)
{
	auto at = std::find_if(open_temps.begin(), open_temps.end(), [&](const open_temp &t) { return t.path == tmp; });
	if (at != open_temps.end())
		open_temps.erase(at);
}

static void temp_closed(std::FILE *f)
{
	for (open_temp &t : open_temps)
		if (t.f == f)
			t.f = nullptr;
}

// Runs on the way out of a failure as well: the failure's reason stays.
void file_closer::operator()(std::FILE *f) const
{
	if (f) {
		int err = errno;
		temp_closed(f);
		io_untrack(f);
		std::fclose(f);
		errno = err;
	}
}

// Removes a temporary file on the way out of a failure, whose reason stays.
static void unlink_after_failure(const std::string &path)
{
	int err = errno;
	unlink_raw(path);
	errno = err;
}

// A read of n bytes that gave got: false, with errno 0 when the file
// ended before them (a short file has no system reason).
static bool read_whole(std::FILE *f, std::size_t got, std::size_t n)
{
	if (got == n)
		return true;
	if (!std::ferror(f))
		errno = 0;
	return false;
}

std::FILE *file_open(const std::string &path, const char *mode)
{
	io_op op = mode[0] == 'w' || mode[0] == 'a' ? io_op::create : io_op::open;
	if (io_fault(op, path))
		return nullptr;
	std::FILE *f = std::fopen(path.c_str(), mode);
	io_track(f, path);
	return f;
}

std::FILE *host_open(const std::string &path, const char *mode)
{
	// A regular file as spelled is the usual case: one look at it in place
	// of host_find's and then host_is_file's.
	bool as_spelled = host_is_file(path);
	std::string p = as_spelled ? path : host_find(path);
	if (!as_spelled && !host_is_file(p)) {
		// Not found may be a folder on the way that may not be entered.
		errno = p.empty() ? path_trouble(path) : host_not_file_reason(p);
		return nullptr;
	}
	return file_open(p, mode);
}

long host_load(const std::string &path, const char *mode, void *buf, std::size_t n)
{
	file_ptr f(host_open(path, mode));
	if (!f)
		return -1;
	return read_some(f.get(), buf, n);
}

long long file_length(std::FILE *f)
{
	if (std::fflush(f) != 0)
		return -1;
	return length_of(f);
}

bool seek_to(std::FILE *f, long long pos)
{
	return seek_raw(f, pos) == 0;
}

bool read_at(std::FILE *f, long long pos, void *buf, std::size_t n)
{
	if (io_fault(io_op::read, f) || !seek_to(f, pos))
		return false;
	return read_whole(f, std::fread(buf, 1, n, f), n);
}

bool write_at(std::FILE *f, long long pos, const void *buf, std::size_t n)
{
	if (io_fault(io_op::write, f) || !seek_to(f, pos))
		return false;
	return std::fwrite(buf, 1, n, f) == n;
}

bool read_record(std::FILE *f, void *rec, std::size_t n)
{
	return !io_fault(io_op::read, f) && read_whole(f, fread_raw(rec, n, f), 1);
}

bool write_record(std::FILE *f, const void *rec, std::size_t n)
{
	return !io_fault(io_op::write, f) && fwrite_raw(rec, n, f) == 1;
}

long read_some(std::FILE *f, void *buf, std::size_t n)
{
	if (io_fault(io_op::read, f))
		return -1;
	std::size_t got = std::fread(buf, 1, n, f);
	return std::ferror(f) ? -1 : static_cast<long>(got);
}

bool file_sync(std::FILE *f)
{
	if (io_fault(io_op::sync, f))
		return false;
	return std::fflush(f) == 0 && sync_raw(f) == 0;
}

bool folder_sync(const std::string &path)
{
	return !io_fault(io_op::sync, path) && folder_sync_raw(path);
}

bool close_written(std::FILE *f)
{
	bool ok = !io_fault(io_op::close, f) && std::fflush(f) == 0 && !std::ferror(f);
	int err = errno;
	temp_closed(f);
	io_untrack(f);
	if (std::fclose(f) != 0 && ok)
		return false;
	errno = err;
	return ok;
}

bool file_writeback(std::FILE *f)
{
	if (io_fault(io_op::flush, f) || std::fflush(f) != 0)
		return false;
	writeback_raw(f);
	return true;
}

void file_reserve(std::FILE *f, long long bytes)
{
	if (bytes > 0)
		reserve_raw(f, bytes);
}

bool host_replace(const std::string &from, const std::string &to)
{
	return !io_fault(io_op::rename, to) && rename_raw(from, to);
}

bool host_remove(const std::string &path)
{
	if (io_fault(io_op::remove, path))
		return false;
	return unlink_raw(path) == 0 || errno == ENOENT;
}

bool file_replaceable(const std::string &path)
{
	return !host_exists(path) || (host_is_file(path) && file_writable(path));
}

std::string temp_of(const std::string &path)
{
	return path + ".$$$";
}

bool safe_possible(const std::string &path)
{
	return folder_writable(path) && file_replaceable(temp_of(path));
}

void safe_abandon_all()
{
	for (const open_temp &t : open_temps) {
		if (t.f) {   // closed first: Windows removes no open file
			io_untrack(t.f);
			std::fclose(t.f);
		}
		unlink_raw(t.path);
	}
	open_temps.clear();
}

// The removal of a temporary file after a failure keeps the failure's errno.
std::FILE *safe_create(const std::string &path, std::string &tmp)
{
	tmp = temp_of(path);
	if (io_fault(io_op::create, tmp))
		return nullptr;
	open_temps.push_back({tmp, nullptr});
	int fd = create_raw(tmp);
	if (fd < 0) {
		temp_done(tmp);
		return nullptr;
	}
	std::FILE *f = stream_raw(fd);
	if (!f) {
		temp_done(tmp);
		unlink_after_failure(tmp);
		return nullptr;
	}
	open_temps.back().f = f;
	if (host_exists(path))
		file_keep_attrs(f, path);
	else
		file_created(f, path);
	io_track(f, tmp);
	return f;
}

bool safe_commit(std::FILE *f, const std::string &tmp, const std::string &path)
{
	bool ok = file_sync(f) && !std::ferror(f);
	int err = errno;
	if (!close_written(f) && ok) {
		ok = false;
		err = errno;
	}
	bool replaced = ok && host_replace(tmp, path);
	temp_done(tmp);
	if (replaced)
		return true;
	if (ok)
		err = errno;
	unlink_raw(tmp);
	errno = err;
	return false;
}

void safe_abandon(std::FILE *f, const std::string &tmp)
{
	temp_done(tmp);
	int err = errno;
	file_closer()(f);
	errno = err;
	unlink_after_failure(tmp);
}

// Why path may not be replaced (file_replaceable said no), as an errno.
static int not_replaceable(const std::string &path)
{
	if (host_is_file(path))
		return file_writable(path) ? EACCES : errno;
	return host_not_file_reason(path) == EISDIR ? EISDIR : EEXIST;
}

int output_begin(output_file &o, const std::string &path)
{
	o = output_file{};
	o.target = host_target(path);
	if (!file_replaceable(o.target))
		return not_replaceable(o.target);
	o.f = safe_create(o.target, o.tmp);
	return o.f ? 0 : errno;
}

int output_write(output_file &o, const void *bytes, std::size_t n)
{
	if (!o.f)
		return EBADF;
	if (n == 0 || write_record(o.f, bytes, n))
		return 0;
	int err = errno ? errno : EIO;
	safe_abandon(o.f, o.tmp);
	o.f = nullptr;
	return err;
}

int output_end(output_file &o)
{
	if (!o.f)
		return EBADF;
	std::FILE *f = o.f;
	o.f = nullptr;
	return safe_commit(f, o.tmp, o.target) ? 0 : errno;
}

bool stdout_write(const std::string &bytes)
{
	return !io_fault(io_op::write, "-") && stdout_raw(bytes);
}
