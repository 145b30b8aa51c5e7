// Archives of kinds that no writer on the machine makes, written byte by
// byte for the tests and the benchmarks: ZIPs of PKZIP 1's methods, an
// ARC-like file, and archives that ask a reader for too much.
#ifndef SAMPLE_OLDARCHIVES_H
#define SAMPLE_OLDARCHIVES_H

#include "archives.h"

#include <cstdint>
#include <string>
#include <vector>

// The CRC-32 of ZIP, gzip and 7-Zip.
uint32_t crc32_of(const std::string &bytes, uint32_t crc = 0);

// A ZIP whose members are all compressed with method: 1 (shrink) or 6
// (implode), each written as literals only, as their decoders read them.
std::string make_old_zip(const std::vector<archive_member> &members, int method);

// The bytes of one member: shrunk (9-bit codes of the bytes themselves),
// imploded (no literal tree, a 4 KiB window, every byte a literal).
std::string shrink_literals(const std::string &data);
std::string implode_literals(const std::string &data);

// A file that begins as an ARC archive does (a Ctrl-Z, a method, a name):
// one stored member, which neither libarchive nor 7-Zip reads.
std::string make_arc_like(const std::string &name, const std::string &data);

// A 7-Zip archive of a few hundred bytes whose one member, FILE_ID.DIZ, is
// LZMA-compressed with a dictionary of dict bytes, which a reader
// allocates before it decodes a byte.
std::string make_7z_dictionary(uint32_t dict);

// A gzip-compressed TAR holding zeros bytes of zeros in a first member,
// then FILE_ID.DIZ with diz: a reader decompresses them all to reach it.
// Written as a deflate stream of 258-byte matches, about 1/160 of zeros.
std::string make_tgz_zeros_first(long long zeros, const std::string &diz);

#endif
