// What kind of file a path names, asked of the system through the test
// seam (iofault.h knows each as stat). A path that cannot be examined (it
// is not there, a call failed) is no folder, no regular file, and the same
// file as nothing.
#ifndef HOSTREC_HOSTFS_H
#define HOSTREC_HOSTFS_H

#include <cstdio>
#include <string>

// True when path (its spelling on disk) is a folder, a link to one
// included.
bool is_directory(const std::string &path);

// True when path is a regular file, a link to one included.
bool is_regular_file(const std::string &path);

// True when a and b (spellings on disk, neither empty) are one file: the
// same name, another name of it (a hard link, a symbolic link, another
// letter case where the file system ignores it).
bool same_file(const std::string &a, const std::string &b);

// Opens path (its spelling on disk) for reading when it is a regular file,
// as the open descriptor says: a name that turned into a pipe or a device
// since it was looked at is never waited for (opened without blocking),
// and refused (EINVAL; EISDIR for a folder). nullptr, with errno the
// reason, when it will not open. A call that the test seam knows as open.
std::FILE *open_regular(const std::string &path);

// Why the regular file at path (its spelling on disk) cannot be read: 0
// when it can; ENOENT when nothing is there; EISDIR for a folder, EINVAL for
// another kind of file; else the system's reason (EACCES, EIO).
int file_unreadable(const std::string &path);

// Why the folder dir (its spelling on disk, "" for the current one) cannot
// be listed: 0 when it can, else the system's reason.
int folder_unlistable(const std::string &dir);

// Why host_find finds nothing at path (built by host_path): the system's
// reason for the first step that fails, ENOENT when a name is simply not
// there, EACCES when a folder on the way may not be entered.
int path_trouble(const std::string &path);

#endif
