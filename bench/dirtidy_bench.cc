// Times dirtidy --missing --sizes on a directory of 32,767 entries with its
// folder, standard output into a pipe that is drained, against the floor of
// the same work done once in this process with the plain system calls:
// read the entry file, stat every entry's file in the folder, read the
// folder's names once (a file not found as spelled is looked for in any
// letter case, which needs them; the floor does not sort them), build the
// kept entries with their sizes corrected, keep the old file as the .BAK (a
// link renamed into place), write the new one beside it, fsync it, rename
// it over the old one and fsync the folder. One pair of runs per
// repetition, interleaved; each starts from the same entry file.
//
// One entry in a hundred has no file (removed), one in a hundred a stale
// size (corrected): every entry is looked up, and the file is written.
// Counters: copy_ms, the floor's time; ratio, dirtidy's over the floor's.
#include "against_copy.h"
#include "durable.h"
#include "entryfile.h"
#include "fixture.h"
#include "testkit.h"

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int entries = max_dir_entries;

static std::string root;    // the BBS tree
static std::string start;   // the entry file each run starts from

static std::string name_of(int i)
{
	char s[16];
	std::snprintf(s, sizeof s, "F%05d.ZIP", i);
	return s;
}

static void restore()
{
	put_file(root + "/DATA/BIG.DIR", start);
	std::remove((root + "/DATA/BIG.BAK").c_str());
}

// The same work, once, with nothing to decide but what the files say.
static bool floor_tidy()
{
	std::string path = root + "/DATA/BIG.DIR", bak = root + "/DATA/BIG.BAK", folder = root + "/FILES/";
	std::string old = read_file(path);
	uploadsrec h = record_at<uploadsrec>(old, 0);
	std::string out = bytes_of(h);
	uint32_t kept = 0;
	std::vector<std::string> names;
	DIR *d = opendir(folder.c_str());
	while (dirent *e = d ? readdir(d) : nullptr)
		names.push_back(e->d_name);
	if (d)
		closedir(d);
	for (uint32_t k = 1; k <= h.numbytes; k++) {
		uploadsrec u = record_at<uploadsrec>(old, k * uploadsrec_len);
		struct stat st;
		if (stat((folder + plain_name(u.filename)).c_str(), &st) != 0)
			continue;
		u.numbytes = static_cast<uint32_t>(st.st_size);
		out += bytes_of(u);
		kept++;
	}
	std::memcpy(&out[offsetof(uploadsrec, numbytes)], &kept, sizeof kept);
	std::string tmp = bak + ".$$$";
	if (link(path.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), bak.c_str()) != 0)
		return false;
	return durable_replace(path, out);
}

static void dirtidy_against_floor(benchmark::State &state)
{
	double tidy = 0, floor = 0;
	for (auto _ : state) {
		restore();
		double s = run_timed(DIRTIDY_EXE, {"--missing", "--sizes", "1"}, root);
		state.SetIterationTime(s);
		tidy += s;
		restore();
		auto t0 = std::chrono::steady_clock::now();
		if (!floor_tidy()) {
			state.SkipWithError("the floor failed");
			return;
		}
		floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	}
	report_against_copy(state, tidy, floor, entries, static_cast<long>(start.size()));
}
BENCHMARK(dirtidy_against_floor)->Apply(against_copy);

static void fill(const tmptree &t)
{
	put_file(t / "CONFIG.DAT", bytes_of(sample_config("DATA\\", "Bench BBS")));
	put_file(t / "DATA/DIRS.DAT", records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                                                   make_dir("Big", "BIG", "FILES\\")}));
	std::vector<uploadsrec> recs;
	for (int i = 0; i < entries; i++) {
		std::string n = name_of(i);
		std::size_t len = 1000 + static_cast<std::size_t>(i % 997);
		if (i % 100 != 50)
			put_file(t / ("FILES/" + n), std::string(len, 'x'));
		std::string aligned = aligned_name(n);
		recs.push_back(make_upload(aligned.c_str(), "A file of the directory",
		                           static_cast<uint32_t>(i % 100 == 70 ? len + 1 : len), 700000000,
		                           "08/26/93"));
	}
	start = dir_file(recs, 700000000);
}

int main(int argc, char **argv)
{
	return run_in_tree(argc, argv, root, fill);
}
