#include "safekeep.h"

#include "hostfile.h"

#include <unistd.h>

bool safe_commit_open(std::FILE *f, const std::string &tmp, const std::string &path)
{
	if (file_sync(f) && !std::ferror(f) && host_replace(tmp, path))
		return true;
	std::fclose(f);        // the content is thrown away: its close cannot matter
	unlink(tmp.c_str());
	return false;
}
