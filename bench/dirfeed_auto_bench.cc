// The 10,000-file import (a CD-ROM's list into an empty directory) read
// with auto against the same import read as format 2: what reading the
// list's dialect costs in the whole program's time.
//
//   auto_vs_2/10000_into_empty
//
// Counters: format2_ms and auto_ms, the two runs' times; x_format2, the
// auto run's time over the format 2 run's, each pair run back to back,
// each of the two first in turn.
// The tree lies in the current folder, so that the fsyncs reach a real
// disk rather than a memory file system.
#include "dirfeed.h"

#include "fixture.h"
#include "testkit.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <stdlib.h>

static std::string root;   // the benchmark's BBS tree
static const int new_files = 10000;

// The list of the CD-ROM import in dirfeed_bench.cc: name, size, date,
// description, one line each.
static void make_tree()
{
	char tmpl[] = "dirfeed-auto-bench-XXXXXX";
	root = std::filesystem::absolute(mkdtemp(tmpl)).string();
	put_file(root + "/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Bench BBS")));
	put_file(root + "/DATA/DIRS.DAT", records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                                                       make_dir("CD-ROM", "CD", "CD\\")}));
	std::string list;
	for (int i = 0; i < new_files; i++) {
		char n[16], line[128];
		std::snprintf(n, sizeof n, "F%05d.ZIP", i);
		std::snprintf(line, sizeof line, "%-12s %7d  08-26-93  A file of the CD-ROM, number %d\r\n", n,
		              1000 + i, i);
		put_file(root + "/CD/" + n, std::string(static_cast<std::size_t>(1000 + i), 'x'));
		list += line;
	}
	put_file(root + "/CD/FILES.BBS", list);
}

static double import_ms(const char *format)
{
	std::string path = root + "/DATA/CD.DIR";
	put_file(path, dir_file({}));
	double ms = 1000 * run_timed(DIRFEED_EXE, {"1", format}, root);
	std::error_code ec;
	if (std::filesystem::file_size(path, ec) != (1u + new_files) * uploadsrec_len)
		return -1;
	return ms;
}

static void BM_auto_vs_2(benchmark::State &state)
{
	double two = 0, with_auto = 0, ratio = 0;
	bool auto_first = false;
	for (auto _ : state) {
		// Each goes first in turn: neither gains from the other's warm caches.
		auto_first = !auto_first;
		double t2, ta;
		if (auto_first) {
			ta = import_ms("auto");
			t2 = import_ms("2");
		} else {
			t2 = import_ms("2");
			ta = import_ms("auto");
		}
		if (t2 < 0 || ta < 0) {
			state.SkipWithError("import failed");
			break;
		}
		state.SetIterationTime(ta / 1000);
		two += t2;
		with_auto += ta;
		ratio += ta / t2;
	}
	double n = static_cast<double>(state.iterations());
	state.counters["format2_ms"] = two / n;
	state.counters["auto_ms"] = with_auto / n;
	state.counters["x_format2"] = ratio / n;
}

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	make_tree();
	benchmark::RegisterBenchmark("auto_vs_2/10000_into_empty", BM_auto_vs_2)
		->UseManualTime()
		->Iterations(3)
		->Repetitions(7)
		->ReportAggregatesOnly(true)
		->Unit(benchmark::kMillisecond);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code ec;
	std::filesystem::remove_all(root, ec);
	return 0;
}
