// Writes the sample host system into the folder named on the command line:
// CONFIG.DAT there, the data files under DATA/.
#include "fixture.h"

#include <cstdio>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: mksample FOLDER\n");
		return 2;
	}
	std::string root = argv[1];
	make_folder(root + "/DATA");
	put_file(root + "/CONFIG.DAT", bytes_of(sample_config("DATA\\", "The Rusty Modem BBS")));
	sample_subroll(root);
	sample_dirfeed(root);
	sample_qscsplit(root);
	sample_ureform(root);
	return 0;
}
