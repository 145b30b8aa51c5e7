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
