// The floor of a run that replaces a file durably, written with the plain
// system calls and nothing of the tools: the bytes into a file beside
// path, fsynced, renamed over path, and path's folder fsynced.
#ifndef BENCH_DURABLE_H
#define BENCH_DURABLE_H

#include <fcntl.h>
#include <string>
#include <unistd.h>

inline bool durable_replace(const std::string &path, const std::string &bytes)
{
	std::string tmp = path + ".$$$";
	int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
	bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
	          fsync(fd) == 0;
	ok = fd >= 0 && close(fd) == 0 && ok && rename(tmp.c_str(), path.c_str()) == 0;
	std::size_t slash = path.find_last_of('/');
	int dfd = open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(), O_RDONLY);
	ok = ok && dfd >= 0 && fsync(dfd) == 0;
	if (dfd >= 0)
		close(dfd);
	return ok;
}

#endif
