// Writes the sample host system into the folder named on the command line:
// CONFIG.DAT there, the data files under DATA/.
#include "cmdline.h"
#include "fixture.h"

#include <cstdio>

enum { exit_ok = 0, exit_usage = 2 };

static const cmd_tool tool = {
	"mksample", {}, true, exit_usage,
	"Usage: mksample FOLDER\n"
	"Writes a sample BBS into FOLDER, which is made when missing: CONFIG.DAT\n"
	"there, the data files under DATA/, an old-layout user list under UPGRADE/.\n"
	"Files get mode 0644, folders 0755.\n",
	"",
};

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
	sample_qscsplit(root);
	sample_ureform(root);
	return exit_ok;
}
