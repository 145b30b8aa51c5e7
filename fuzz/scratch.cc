#include "scratch.h"

#include "records.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

static std::string made;

static void remove_scratch()
{
	std::error_code ec;
	std::filesystem::remove_all(made, ec);
}

std::string scratch_folder(const char *stem, const char *sub)
{
	const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
	std::string tmpl = std::string(base) + "/" + stem + ".XXXXXX";
	if (!mkdtemp(tmpl.data()))
		std::abort();
	made = tmpl;
	std::atexit(remove_scratch);
	if (sub) {
		std::error_code ec;
		std::filesystem::create_directories(made + "/" + sub, ec);
		if (ec)
			std::abort();
	}
	return made;
}

in_folder::in_folder(const std::string &dir) : back(open(".", O_RDONLY))
{
	if (back < 0 || chdir(dir.c_str()) != 0)
		std::abort();
}

in_folder::~in_folder()
{
	if (fchdir(back) != 0)
		std::abort();
	close(back);
}

std::string dirs_at_test(std::string dirs)
{
	for (std::size_t at = 0; at + directoryrec_len <= dirs.size(); at += directoryrec_len) {
		directoryrec d;
		std::memcpy(&d, dirs.data() + at, sizeof d);
		std::memset(d.filename, 0, sizeof d.filename);
		std::memcpy(d.filename, "TEST", 4);
		std::memset(d.path, 0, sizeof d.path);
		std::memcpy(dirs.data() + at, &d, sizeof d);
	}
	return dirs;
}
