// Starting the write-back of a file early.
#ifndef HOSTREC_WRITEBACK_H
#define HOSTREC_WRITEBACK_H

#include <cstdio>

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

#endif
