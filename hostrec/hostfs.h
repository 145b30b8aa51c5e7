// What kind of file a path names, asked of the system through the test
// seam (iofault.h knows each as stat). A path that cannot be examined (it
// is not there, a call failed) is no folder, no regular file, and the same
// file as nothing.
#ifndef HOSTREC_HOSTFS_H
#define HOSTREC_HOSTFS_H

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

#endif
