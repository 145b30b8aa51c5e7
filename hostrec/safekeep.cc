#include "safekeep.h"

#include "hostfile.h"

#ifdef _WIN32

#include <io.h>

// Windows renames no file that is open: the stream lets go of the file
// (parked on the null device) for the rename and takes it up again under
// its new name.
bool safe_commit_open(std::FILE *f, const std::string &tmp, const std::string &path)
{
	if (!file_sync(f) || std::ferror(f)) {
		std::fclose(f);    // the content is thrown away: its close cannot matter
		_unlink(tmp.c_str());
		return false;
	}
	if (!std::freopen("NUL", "rb", f)) {     // a failed freopen closes f
		_unlink(tmp.c_str());
		return false;
	}
	if (!host_replace(tmp, path)) {
		std::fclose(f);
		_unlink(tmp.c_str());
		return false;
	}
	// Should the file not open again, it is in place all the same; f is
	// closed, as on every failure.
	return std::freopen(path.c_str(), "r+b", f) != nullptr;
}

#else

#include <unistd.h>

bool safe_commit_open(std::FILE *f, const std::string &tmp, const std::string &path)
{
	if (file_sync(f) && !std::ferror(f) && host_replace(tmp, path))
		return true;
	std::fclose(f);        // the content is thrown away: its close cannot matter
	unlink(tmp.c_str());
	return false;
}

#endif
