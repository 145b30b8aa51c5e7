#include "writeback.h"

#ifdef __linux__

#include <fcntl.h>

bool file_writeback(std::FILE *f)
{
	if (std::fflush(f) != 0)
		return false;
	sync_file_range(fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE);   // a hint; its failure costs only speed
	return true;
}

void file_reserve(std::FILE *f, long long bytes)
{
	// Kept to the length it has, so that a file-size limit or a full disk
	// stops a write as before; a refusal here costs only speed.
	if (bytes > 0)
		fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, 0, bytes);
}

#else

bool file_writeback(std::FILE *f)
{
	return std::fflush(f) == 0;
}

void file_reserve(std::FILE *, long long)
{
}

#endif
