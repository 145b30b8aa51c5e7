// The whole dirtidy run over any DIRS.DAT, entry file and .BAK, in a
// folder of its own. The input is two 16-bit lengths, a byte of options
// and one for the sort key, then DIRS.DAT, the entry file and its .BAK. Every directory is pointed
// at TEST.DIR and the current folder (which holds two files of the same
// bytes), so that the run writes nowhere else; the rest of each directory
// record, the entry file and the .BAK are as the input has them.
//
// Beyond not crashing, the run must keep what it promises: a dry run
// writes nothing, an entry file whose count its records do not hold is
// left as it is, and one that was written holds its count's records and
// nothing after them.
#include "dirtidy.h"

#include "entryfile.h"
#include "fixture.h"
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	enter_scratch_with_config("dirtidy_fuzz");
	put_file("A.ZIP", "same bytes");
	put_file("B.ZIP", "same bytes");
	return 0;
}

static std::string read_file(const char *path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static bool fits(const std::string &dir)
{
	uploadsrec head;
	if (dir.size() < sizeof head)
		return true;   // taken as empty, and made afresh
	std::memcpy(&head, dir.data(), sizeof head);
	return entry_count_fits(head.numbytes, static_cast<long long>(dir.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	if (size < 6)
		return 0;
	std::size_t rest = size - 6;
	std::size_t nd = (data[0] | data[1] << 8) % (rest + 1);
	std::size_t ne = (data[2] | data[3] << 8) % (rest - nd + 1);
	unsigned opts = data[4], key = data[5] % 4;
	const char *p = reinterpret_cast<const char *>(data + 6);
	std::string dirs(p, nd), dir(p + nd, ne), bak(p + nd + ne, rest - nd - ne);
	put_file("DIRS.DAT", dirs_at_test(dirs));
	put_file("TEST.DIR", dir);
	put_file("TEST.BAK", bak);
	std::remove("TEST.DIR.$$$");

	static const char *keys[] = {"name", "date", "size", "downloads"};
	std::vector<std::string> args = {"dirtidy"};
	bool undo = opts & 0x80, dry = opts & 0x40;
	if (undo)
		args.push_back("--undo");
	else {
		if (opts & 1)
			args.push_back("--missing");
		if (opts & 2)
			args.push_back("--dupes");
		if (opts & 4)
			args.push_back("--sizes");
		if (opts & 8)
			args.push_back("--same-content");
		if (opts & 0x10 || args.size() == 1)
			args.insert(args.end(), {"--sort", keys[key]});
	}
	if (dry)
		args.push_back("--dry-run");
	args.push_back("--all");
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	dirtidy_main(static_cast<int>(args.size()), argv.data());

	std::string now = read_file("TEST.DIR");
	if (dry && (now != dir || read_file("TEST.BAK") != bak))
		std::abort();   // a dry run wrote
	if (!undo && !fits(dir) && now != dir)
		std::abort();   // a damaged entry file was changed
	if (!undo && now != dir && dir.size() >= uploadsrec_len) {
		uploadsrec head;
		std::memcpy(&head, now.data(), sizeof head);
		if (now.size() != (head.numbytes + 1ull) * uploadsrec_len)
			std::abort();   // a written entry file whose count is not its records
	}
	return 0;
}
