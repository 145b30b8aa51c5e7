#include "writeback.h"

#ifdef __linux__
#include <fcntl.h>
#endif

bool file_writeback(std::FILE *f)
{
	if (std::fflush(f) != 0)
		return false;
#ifdef __linux__
	sync_file_range(fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE);   // a hint; its failure costs only speed
#endif
	return true;
}

void file_reserve([[maybe_unused]] std::FILE *f, [[maybe_unused]] long long bytes)
{
#ifdef __linux__
	// Kept to the length it has, so that a file-size limit or a full disk
	// stops a write as before; a refusal here costs only speed.
	if (bytes > 0)
		fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, 0, bytes);
#endif
}
