// Feeds hostdump any bytes as each kind of host file: the first byte picks
// the file's name (and so its record type and layout), the rest is the
// file. Each input is shown, shown as JSON with --all, checked, and
// compared with itself, which must find no difference; none may crash,
// hang or end in trouble.
#include "hostdump.h"

#include "scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct file_kind_case {
	const char *name;
	std::vector<std::string> args;   // what it needs besides the name
};

const file_kind_case kinds[] = {
	{"CONFIG.DAT", {}},
	{"DATA/SUBS.DAT", {}},
	{"DATA/DIRS.DAT", {}},
	{"DATA/FILES.DIR", {}},
	{"DATA/QSCAN.LST", {}},
	{"DATA/USER.QSC", {"--subs", "40", "--dirs", "33"}},
	{"DATA/USER.LST", {"--layout", "old"}},
	{"DATA/USER.LST", {"--layout", "old2"}},
	{"DATA/USER.NEW", {}},
};

int run(std::vector<std::string> args)
{
	args.insert(args.begin(), "hostdump");
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	return hostdump_main(static_cast<int>(args.size()), argv.data());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static std::string dir = scratch_folder("hostdump_fuzz", "DATA");
	static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
	(void)quiet;
	if (size == 0)
		return 0;
	const file_kind_case &k = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
	in_folder here(dir);
	std::FILE *f = std::fopen(k.name, "wb");
	if (!f || std::fwrite(data + 1, 1, size - 1, f) != size - 1 || std::fclose(f) != 0)
		std::abort();
	auto with = [&](std::vector<std::string> more) {
		more.push_back(k.name);
		more.insert(more.end(), k.args.begin(), k.args.end());
		return more;
	};
	if (run(with({})) != hostdump_ok || run(with({"--json", "--all"})) != hostdump_ok)
		std::abort();
	if (run(with({"--check"})) == hostdump_trouble)
		std::abort();
	std::vector<std::string> diff = with({"--diff", k.name});
	if (k.args.size() == 2)   // a layout: the same for the other side
		diff.insert(diff.end(), {"--other-layout", k.args[1]});
	if (run(diff) != hostdump_ok)
		std::abort();
	std::fflush(stdout);
	return 0;
}
