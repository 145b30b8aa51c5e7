// Many files looked up in one folder (the files a list names): the folder
// is opened once, and each file is found relative to it.
#ifndef HOSTREC_HOSTFOLDER_H
#define HOSTREC_HOSTFOLDER_H

#include <memory>
#include <string>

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

#endif
