// Feeds ureform any CONFIG.DAT, USER.LST and QSCAN.LST in a scratch folder.
// The input is split in three: two bytes give the length of CONFIG.DAT,
// two more that of USER.LST, and the rest is QSCAN.LST. The data folder
// text of CONFIG.DAT is forced to "DATA\" so that the run stays inside the
// scratch folder; every other byte is the fuzzer's. A conversion that
// reports success must leave lists of the right lengths.
#include "ureform.h"

#include "scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

static void put(const char *name, const uint8_t *data, size_t n)
{
	std::FILE *f = std::fopen(name, "wb");
	if (!f || (n && std::fwrite(data, 1, n, f) != n) || std::fclose(f) != 0)
		std::abort();
}

static long long length_of(const char *name)
{
	struct stat st;
	return stat(name, &st) == 0 ? st.st_size : -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static std::string dir = scratch_folder("ureform_fuzz", "DATA");
	static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
	(void)quiet;
	in_folder here(dir);
	if (size < 4)
		return 0;
	size_t cn = (data[0] | data[1] << 8) % (configrec_len + 1);
	size_t un = data[2] | data[3] << 8;
	data += 4, size -= 4;
	cn = cn < size ? cn : size;
	un = un < size - cn ? un : size - cn;

	configrec cfg;
	std::memset(&cfg, 0, sizeof cfg);
	std::memcpy(&cfg, data, cn);
	std::memset(cfg.datadir, 0, sizeof cfg.datadir);
	std::memcpy(cfg.datadir, "DATA\\", 5);
	for (const char *old : {"DATA/USER.QSC", "DATA/USER.OLD", "DATA/USER.NEW", "CONFIG.DAT.$$$"})
		std::remove(old);
	put("CONFIG.DAT", reinterpret_cast<const uint8_t *>(&cfg), cn > 209 ? cn : 209);
	put("DATA/USER.LST", data + cn, un);
	put("DATA/QSCAN.LST", data + cn + un, size - cn - un);

	char name[] = "ureform";
	char *argv[] = {name, nullptr};
	int status = ureform_main(1, argv);
	if (status == ureform_ok) {
		long long reclen = ur.syscfg.qscn_len;
		long long users = un / (cfg.userreclen == 700 ? 700 : userrec_len);
		if (length_of("DATA/USER.LST") != users * static_cast<long long>(userrec_len) ||
		    length_of("DATA/USER.QSC") != users * reclen ||
		    length_of("DATA/USER.OLD") != static_cast<long long>(un))
			std::abort();
	}
	return 0;
}
