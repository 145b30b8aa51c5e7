// Writes the sample host system into the folder named on the command line:
// CONFIG.DAT there, the data files under DATA/.
#include "archives.h"
#include "cmdline.h"
#include "fixture.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

enum { exit_ok = 0, exit_usage = 2 };

static const cmd_tool tool = {
	"mksample",
	{},
	true,
	exit_usage,
	"Usage: mksample FOLDER\n"
	"Writes a sample BBS into FOLDER, which is made when missing: CONFIG.DAT\n"
	"there, the data files under DATA/, an old-layout user list under UPGRADE/.\n"
	"Files get mode 0644, folders 0755.\n",
	"",
};

// New uploads without a FILES.BBS, for dirfeed --scan: archives that
// describe themselves in a FILE_ID.DIZ (one with the usual art around the
// text), one that does not, and a name DOS cannot hold. Their times are
// fixed, so that the scan takes them in the same order every time.
static void sample_uploads(const std::string &root)
{
	std::string dir = root + "/FILES/UPLOADS/";
	std::string prog(4000, 'M');
	struct {
		const char *name;
		std::string bytes;
		int day;   // of March 1994
	} files[] = {
		{"QWKMAIL.ZIP",
	         make_archive(
			 {{"QMAIL.EXE", prog},
	                  {"FILE_ID.DIZ",
	                   "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
	                   "\xba  QWK Mail Door 1.2 \xba\r\n"
	                   "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n"
	                   "Read and answer your mail offline\r\n"}}),
	         2},
		{"TETRIX.LZH",
	         make_lha({{"TETRIX.EXE", prog}, {"FILE_ID.DIZ", "Tetrix 2.0 - falling blocks, 9 levels\r\n"}}), 5},
		{"OLDGAME.ZIP", make_archive({{"GAME.EXE", prog}}), 7},
		{"Read me first.txt", "Welcome to the new uploads.\r\n", 8},
		{"DISKCAT.7Z",
	         make_archive({{"DISKCAT.EXE", prog}, {"FILE_ID.DIZ", "DiskCat 3.1\r\nCatalogues your floppies\r\n"}},
	                      {"7zip"}),
	         9},
	};
	for (const auto &f : files) {
		put_file(dir + f.name, f.bytes);
		using namespace std::chrono;
		sys_seconds when = sys_days{year{1994} / March / f.day} + hours{12};
		std::filesystem::last_write_time(dir + f.name, file_clock::from_sys(when));
	}
}

int main(int argc, char **argv)
{
	cmd_result cmd = cmd_read(tool, argc, argv);
	if (cmd.action != cmd_action::run)
		return cmd_act(tool, cmd);
	if (cmd.operands.size() != 1) {
		std::printf("mksample: give one FOLDER\nTry 'mksample --help'.\n");
		return exit_usage;
	}
	fixture_modes(0644, 0755);
	std::string root = cmd.operands[0];
	make_folder(root + "/DATA");
	put_file(root + "/CONFIG.DAT", bytes_of(sample_config("DATA\\", "The Rusty Modem BBS")));
	sample_subroll(root);
	sample_dirfeed(root);
	sample_uploads(root);
	sample_qscsplit(root);
	sample_ureform(root);
	return exit_ok;
}
