// Feeds qscsplit any USER.LST (the fuzz input) in a scratch folder and
// checks that QSCAN.LST holds one whole record per whole user record, each
// with the pointers that no user record supplies set to 1.
#include "qscsplit.h"

#include "scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static std::string dir = scratch_folder("qscsplit_fuzz");
	static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
	(void)quiet;
	in_folder here(dir);
	std::FILE *f = std::fopen("USER.LST", "wb");
	if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
		std::abort();
	if (qscsplit_main() != qscsplit_done)
		std::abort();
	f = std::fopen("QSCAN.LST", "rb");
	if (!f)
		std::abort();
	std::size_t records = 0;
	qscanrec q;
	while (std::fread(&q, sizeof q, 1, f) == 1) {
		for (int k = 64; k < 254; k++)
			if (q.qscnptr[k] != 1)
				std::abort();
		records++;
	}
	std::fclose(f);
	if (records != size / userrec_len)
		std::abort();
	return 0;
}
