/*
 * Gives a harness a throwaway folder to work in and sets up the files a run there needs.
 * scratch_folder makes the folder and leaves its path in made, which remove_scratch reads when the
 * process exits. enter_scratch_with_config moves the whole process there, while in_folder goes in
 * and comes back for one input. A failed step of this setup aborts.
 */
#include "scratch.h"

#include "records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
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
	// Registered after made came to life, so the handler runs before made is destroyed.
	std::atexit(remove_scratch);
	if (sub) {
		std::error_code ec;
		std::filesystem::create_directories(made + "/" + sub, ec);
		if (ec)
			std::abort();
	}
	return made;
}

void enter_scratch_with_config(const char *stem)
{
	if (chdir(scratch_folder(stem).c_str()) != 0)
		std::abort();
	if (!std::freopen("/dev/null", "w", stdout))
		std::abort();
	std::ofstream config("CONFIG.DAT", std::ios::binary);
	if (!config.write(std::string(configrec_len, '\0').data(), configrec_len))
		std::abort();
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
	// A part record at the end fails this test and stays as it is.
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
