// Archives made for the tests, the benchmarks and the sample system, so
// that none of them needs a copy of someone's archive.
#ifndef SAMPLE_ARCHIVES_H
#define SAMPLE_ARCHIVES_H

#include <string>
#include <vector>

struct archive_member {
	std::string name;   // a name ending in "/" is a folder
	std::string data;
};

// How to write one: format is a libarchive writer's name ("zip", "7zip",
// "ustar", "iso9660"), options its options ("zip:compression=store").
struct archive_kind {
	const char *format = "zip";
	const char *options = nullptr;
	bool gzip = false;
	const char *passphrase = nullptr;
	long long zeros = 0;    // zero bytes after the data of ...
	int zeros_after = -1;   // ... this member (counted from 0; -1: the last)
};

// The bytes of an archive holding the members, big ones written in pieces
// of at most 1 MiB; "" when libarchive refuses any step.
std::string make_archive(const std::vector<archive_member> &members, const archive_kind &kind = {});

// An LHA archive of stored (-lh0-) members with level 0 headers, which no
// libarchive writer makes.
std::string make_lha(const std::vector<archive_member> &members);

#endif
