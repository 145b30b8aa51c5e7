// File operations every tool needs on the host's files.
#ifndef HOSTREC_HOSTFILE_H
#define HOSTREC_HOSTFILE_H

#include <cstddef>
#include <cstdio>
#include <string>

// Opens an existing host file (found through host_find) with an fopen mode;
// nullptr when it does not exist, is not a regular file, or will not open.
std::FILE *host_open(const std::string &path, const char *mode);

// Reads up to n bytes from the start of an existing host file into buf,
// opening it with mode. Returns the number of bytes read, or -1 when the
// file will not open. A short file leaves the rest of buf as it was.
long host_load(const std::string &path, const char *mode, void *buf, std::size_t n);

// Length of an open file in bytes, leaving its position unchanged; -1 on error.
long long file_length(std::FILE *f);

// Reads or writes n bytes at byte offset pos; false on any failure, a short
// read included.
bool read_at(std::FILE *f, long long pos, void *buf, std::size_t n);
bool write_at(std::FILE *f, long long pos, const void *buf, std::size_t n);

// Closes a stream that was written, reporting a failed flush or close.
bool close_written(std::FILE *f);

// Replacing a file so that a crash at any instant leaves either the old
// content or the new one, never a mixture:
//   safe_create  opens "<path>.$$$" beside path, emptied, with the old
//                file's permission bits when path exists (a leftover from an
//                interrupted run is simply emptied);
//   safe_commit  flushes it to the disk, closes it and renames it over path;
//   safe_abandon closes and removes it.
// path is the spelling on disk (host_new).
std::FILE *safe_create(const std::string &path, std::string &tmp);
bool safe_commit(std::FILE *f, const std::string &tmp, const std::string &path);
void safe_abandon(std::FILE *f, const std::string &tmp);

// Flushes an open file's data to the disk.
bool file_sync(std::FILE *f);

// Makes the entries of the folder that holds path (a new name, a rename)
// durable; false when that fails.
bool folder_sync(const std::string &path);

// Renames from to to, replacing an existing to, and makes the rename durable.
bool host_replace(const std::string &from, const std::string &to);

#endif
