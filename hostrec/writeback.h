// Starting the write-back of a file early.
#ifndef HOSTREC_WRITEBACK_H
#define HOSTREC_WRITEBACK_H

#include <cstdio>

// Hands what has been written to f so far to the disk without waiting for
// it, so that a later file_sync finds most of the work done. Where the
// system offers no such call it only flushes the stream. False when the
// flush fails.
bool file_writeback(std::FILE *f);

#endif
