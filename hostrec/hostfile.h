// The file layer every tool goes through for the host's files: checked
// reads and writes, the crash-safe replacement of a whole file, and the few
// calls whose form differs between systems. No tool calls the system for a
// file directly, so each of these calls is also where a test build can make
// an I/O call fail (iofault.h).
//
// After a call here fails, errno holds the system's reason (EIO for a call
// that the test seam failed), for say_reason (fail.h): what the call cleans
// up on its way out (a close, the removal of a temporary file) leaves it
// as the failure set it. A read that fails only because the file ended
// leaves errno 0: there is no system reason then.
#ifndef HOSTREC_HOSTFILE_H
#define HOSTREC_HOSTFILE_H

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

// ---- Owning handles --------------------------------------------------------

// Closes a stream that was only read, or whose content no longer matters.
// A stream that was written is handed back with release() and closed by
// close_written() or safe_commit(), whose results say whether it reached
// the disk.
struct file_closer {
	void operator()(std::FILE *f) const;
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// ---- Opening ---------------------------------------------------------------

// Opens an existing host file (found through host_find) with an fopen mode;
// nullptr when it does not exist (errno ENOENT; a link to nothing too), is
// not a regular file (EISDIR for a folder, else 0: the system has no word
// for a pipe or a device taken for a file), or will not open.
std::FILE *host_open(const std::string &path, const char *mode);

// Opens path (the spelling on disk) with an fopen mode, as fopen does.
std::FILE *file_open(const std::string &path, const char *mode);

// Reads up to n bytes from the start of an existing host file into buf,
// opening it with mode. Returns the number of bytes read, or -1 when the
// file will not open or a read fails. A short file leaves the rest of buf
// as it was.
long host_load(const std::string &path, const char *mode, void *buf, std::size_t n);

// ---- Reading and writing ---------------------------------------------------

// Length of an open file in bytes, leaving its position unchanged; -1 on error.
long long file_length(std::FILE *f);

// Moves to byte pos from the start (64-bit everywhere); false on failure.
bool seek_to(std::FILE *f, long long pos);

// Reads or writes n bytes at byte offset pos; false on any failure, a short
// read included.
bool read_at(std::FILE *f, long long pos, void *buf, std::size_t n);
bool write_at(std::FILE *f, long long pos, const void *buf, std::size_t n);

// Reads or writes one whole record of n bytes at the stream's position;
// false on any failure, a short read included. For a record loop that is
// the only user of its streams: where the C library offers it, the stream's
// lock is not taken.
bool read_record(std::FILE *f, void *rec, std::size_t n);
bool write_record(std::FILE *f, const void *rec, std::size_t n);

// Reads up to n bytes at the stream's position: the number read, or -1 when
// the read fails (the end of the file is no failure).
long read_some(std::FILE *f, void *buf, std::size_t n);

// ---- Reaching the disk -----------------------------------------------------

// Flushes an open file's data to the disk.
bool file_sync(std::FILE *f);

// Makes the entries of the folder that holds path (a new name, a rename)
// durable; false when that fails.
bool folder_sync(const std::string &path);

// Closes a stream that was written, reporting a failed flush or close.
bool close_written(std::FILE *f);

// Hands what has been written to f so far to the disk without waiting for
// it, so that a later file_sync finds most of the work done. Where the
// system offers no such call it only flushes the stream. False when the
// flush fails.
bool file_writeback(std::FILE *f);

// Sets aside disk room for a file about to be written to bytes, leaving
// its length as it is: the writes then find their blocks allocated, and a
// disk too small is still reported by the write that does not fit. A hint;
// where the system offers no such call it does nothing.
void file_reserve(std::FILE *f, long long bytes);

// ---- Names -----------------------------------------------------------------

// Renames from to to, replacing an existing to, and makes the rename durable.
bool host_replace(const std::string &from, const std::string &to);

// Removes path; true when it is gone, a name that was never there included.
bool host_remove(const std::string &path);

// Gives the file at from a second name to (a hard link); false where the
// file system has no such links or the link fails.
bool file_link(const std::string &from, const std::string &to);

// True when the file at path may be written by this process.
bool file_writable(const std::string &path);

// True when a replacement may go where path is: nothing is there, or a
// regular file this process may write. A renamed-over file that could not
// have been opened for writing (a read-only one, a folder) is kept instead.
bool file_replaceable(const std::string &path);

// True when this process may make, rename and remove entries in the folder
// that holds path (where the system can tell without trying). Opens
// nothing; errno says why not.
bool folder_writable(const std::string &path);

// Gives the open file f the owner, the group and the permission bits of
// the file at like, as far as the system keeps them and lets this process
// set them (another owner needs root). A hint: a refusal is not reported.
void file_keep_attrs(std::FILE *f, const std::string &like);

// Gives the open file f, just created at path with no file there before,
// the owner and the group of the folder it lies in, so that a file made by
// root in the BBS's folders belongs to the BBS's user. Skipped, unreported,
// where the system keeps no owners or does not permit it.
void file_created(std::FILE *f, const std::string &path);

// ---- Replacing a whole file ------------------------------------------------
//
// Replacing a file so that a crash at any instant leaves either the old
// content or the new one, never a mixture:
//   safe_create  opens "<path>.$$$" beside path, emptied, with the old
//                file's owner, group and permission bits when path exists,
//                else with the owner and group of its folder (a leftover
//                from an interrupted run is simply emptied);
//   safe_commit  flushes it to the disk, closes it and renames it over path;
//   safe_abandon closes and removes it.
// path is the spelling on disk (host_new), a link already resolved to its
// target. On failure the commit closes f and removes the temporary file;
// path keeps its old content. A file with several hard links keeps only
// the name it is replaced under. After a failure of any of the three,
// errno is the failed call's.
//   safe_possible says, opening nothing, whether safe_create and
//                safe_commit could put a file at path: its folder may be
//                written, and so may a leftover temporary file.
//   temp_of      is the name of that temporary file for path, also for a
//                name only shown ("CONFIG.DAT" gives "CONFIG.DAT.$$$").
std::string temp_of(const std::string &path);
std::FILE *safe_create(const std::string &path, std::string &tmp);
bool safe_possible(const std::string &path);
bool safe_commit(std::FILE *f, const std::string &tmp, const std::string &path);
void safe_abandon(std::FILE *f, const std::string &tmp);
// Removes every temporary file that safe_create made and neither
// safe_commit nor safe_abandon has taken up, for a run that ends where it
// stands (cmd_main), closing its stream first unless that was closed
// (close_written, file_closer). A stream kept open elsewhere after this
// (in a tool's state) must not be closed again: a tool that keeps one
// there cleans up for itself (cmd_tool::abandon).
void safe_abandon_all();

// ---- A file of output (-o FILE) ----------------------------------------------
//
// A tool's product written into a file the user names, which it replaces
// whole: the bytes go into the temporary file of safe_create beside path (a
// link's target), which is renamed over path only once complete, so that a
// failure leaves the older file, or none, and never part of the output.
// Each call returns 0, or the errno of the step that failed; after a
// failure the temporary file is gone (output_begin: nothing was made).
struct output_file {
	std::FILE *f = nullptr;
	std::string tmp;      // the temporary file
	std::string target;   // the file it replaces
};
// Refuses a path that may not be replaced (a file this process may not
// write: EACCES; a folder: EISDIR; anything else that is no regular file:
// EEXIST), else creates the temporary file.
int output_begin(output_file &o, const std::string &path);
int output_write(output_file &o, const void *bytes, std::size_t n);
// Makes it durable and renames it over the target.
int output_end(output_file &o);

// ---- Standard output ---------------------------------------------------------

// Writes bytes to standard output as they are, also where it is a text
// stream that would turn LF into CR LF (Windows), and flushes it; false
// when that fails.
bool stdout_write(const std::string &bytes);

// ---- The clock ---------------------------------------------------------------

// The local calendar time of t; false when the system cannot tell it.
bool local_date(std::time_t t, std::tm &out);

#endif
