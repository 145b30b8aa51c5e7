// Any bytes as a listed file, read as an archive: no crash, no hang, and a
// description that fits the entry's field; and read for a ZIP's central
// directory, which names no member when it is not known.
#include "diz.h"

#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static std::string path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	path = scratch_folder("dirfeed_archive_fuzz") + "/FILE.ZIP";
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	std::FILE *f = std::fopen(path.c_str(), "wb");
	if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
		std::abort();
	if (archive_look(path).desc.size() > diz_field)
		__builtin_trap();
	f = std::fopen(path.c_str(), "rb");
	if (!f)
		std::abort();
	zip_directory dir = zip_directory_of(f);
	std::fclose(f);
	if (!dir.known && (dir.diz.there || dir.sdi.there))
		__builtin_trap();
	return 0;
}
