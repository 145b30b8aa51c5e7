/*
 * Makes a harness's working folder, deletes it at exit, and lets in_folder enter it and come back.
 */
#include "scratch.h"

#include <cstdlib>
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
	// The exit handler finds the folder through this static, which holds one path: call once per
	// process.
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

// Opened before chdir, while "." is still the old folder.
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
