// Many files looked up in one folder (the files a list names): the folder
// is opened once, and each file is found relative to it.
#ifndef HOSTREC_HOSTFOLDER_H
#define HOSTREC_HOSTFOLDER_H

#include <memory>
#include <string>
#include <vector>

struct host_folder;
struct folder_closer {
	void operator()(host_folder *d) const;
};
using folder_ptr = std::unique_ptr<host_folder, folder_closer>;

// Opens the folder dir (its spelling on disk; "" is the current folder);
// nullptr when it cannot be opened. A call that the test seam (iofault.h)
// knows as open.
folder_ptr folder_open(const std::string &dir);

// The length of the file name (an entry of the folder d) when it is a
// regular file that this process may read, else -1. Anything else (a
// folder, a pipe, a device) is never opened, so never waited for. A call
// that the test seam knows as stat.
long long readable_length(host_folder *d, const std::string &name);

// A regular file of a folder, a symbolic link to one included, and its
// time of last modification in whole seconds since 1970 (a link's target's).
struct folder_file {
	std::string name;
	long long mtime;
};

// The regular files among the entries of the folder d, in the order of
// their names' bytes; sub-folders, pipes, devices and links to anything
// else are left out.
std::vector<folder_file> folder_files(host_folder *d);

#endif
