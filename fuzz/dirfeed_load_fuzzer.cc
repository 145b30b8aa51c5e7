// The whole run over any DIRS.DAT, entry file and FILES.BBS, in a folder
// of its own. The input is two 16-bit lengths, then DIRS.DAT, the entry
// file and the list. Every directory is pointed at TEST.DIR and the current
// folder, so that the run writes nowhere else; the rest of each directory
// record, the entry file and the list are as the input has them.
#include "dirfeed.h"

#include "fixture.h"
#include "scratch.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	enter_scratch_with_config("dirfeed_fuzz");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size < 4)
		return 0;
	std::size_t rest = size - 4;
	std::size_t nd = (data[0] | data[1] << 8) % (rest + 1);
	std::size_t ne = (data[2] | data[3] << 8) % (rest - nd + 1);
	const char *p = reinterpret_cast<const char *>(data + 4);
	std::string dirs(p, nd), dir(p + nd, ne), list(p + nd + ne, rest - nd - ne);
	put_file("DIRS.DAT", dirs_at_test(dirs));
	put_file("TEST.DIR", dir);
	put_file("FILES.BBS", list);
	char arg0[] = "dirfeed", arg1[] = "1", arg2[] = "0";
	char *argv[] = {arg0, arg1, arg2, nullptr};
	dirfeed_main(3, argv);
	return 0;
}
