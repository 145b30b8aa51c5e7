// dirfeed reading descriptions out of archives, timed as the whole program
// (its output into a pipe that is drained) against the floor of the same
// work:
//
//   scan/10000_zips_into_empty  --scan of a folder of 10,000 ZIP archives of
//                               about 20 KB, each with a FILE_ID.DIZ, into an
//                               empty directory. The floor: the same
//                               FILE_ID.DIZ members read once in this process
//                               with libarchive alone, plus the final entry
//                               file written once, fsynced, renamed into
//                               place and the folder fsynced.
//   read/10000_zips_in_process  archive_description of each of those
//                               archives, in this process, against the
//                               floor's reading of the same members.
//   read/10000_zips_by_reader   archive_read of each of those archives, read
//                               by the reader process of dirfeed's own,
//                               against archive_look of each in this
//                               process (x_in_process).
//   seven/200_imploded_zips     --scan of a folder of 200 ZIPs whose
//                               FILE_ID.DIZ is imploded, which 7-Zip reads,
//                               against the same two runs of 7-Zip alone for
//                               each (x_7zip; skipped without 7zz).
//   archive/200MB_against_20KB  --diz of one listed file that is a 200 MB ZIP
//                               whose FILE_ID.DIZ comes after its big member,
//                               against the same of a 20 KB ZIP.
//
// Counters: floor_ms and x_floor for the scan and the reading; for the
// archives, x_20KB, the program's time on the big archive over its time
// on the small one, and read_x_20KB, the same for archive_description
// alone, in this process, without the program's start (read_200MB_us and
// read_20KB_us its times). The tree lies in the current folder, so that
// the fsyncs reach a real disk.
#include "dirfeed.h"
#include "durable.h"
#include "diz.h"

#include "archives.h"
#include "hostproc.h"
#include "oldarchives.h"
#include "fixture.h"
#include "testkit.h"
#include "textfield.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

static std::string root;   // the benchmark's BBS tree
enum { scan_files = 10000, small_size = 20000, old_files = 200 };
static const long long big_size = 200LL << 20;

static std::string diz_of(int i)
{
	return "Tool number " + std::to_string(i) + " v1.0\r\nDoes one thing well\r\n";
}

// A ZIP of about 20 KB: a program that does not compress, and its FILE_ID.DIZ.
static std::string small_zip(std::mt19937 &rng, int i)
{
	std::string prog(small_size, '\0');
	for (char &c : prog)
		c = static_cast<char>(rng());
	return make_archive({{"PROG.EXE", prog}, {"FILE_ID.DIZ", diz_of(i)}}, {"zip", "zip:compression=deflate"});
}

static void make_tree()
{
	char tmpl[] = "dirfeed-diz-bench-XXXXXX";
	root = std::filesystem::absolute(mkdtemp(tmpl)).string();
	put_file(root + "/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Bench BBS")));
	put_file(root + "/DATA/DIRS.DAT",
	         records_of(std::vector<directoryrec>{
			 make_dir("Sysop", "SYSOP", ""), make_dir("Scanned", "SCAN", "SCAN\\"),
			 make_dir("Big one", "BIG", "BIG\\"), make_dir("Small one", "SMALL", "SMALL\\"),
			 make_dir("Imploded", "OLD", "OLD\\")}));
	std::mt19937 rng(42);
	for (int i = 0; i < scan_files; i++) {
		char n[16];
		std::snprintf(n, sizeof n, "T%05d.ZIP", i);
		put_file(root + "/SCAN/" + n, small_zip(rng, i));
	}
	for (int i = 0; i < old_files; i++) {
		char n[16];
		std::snprintf(n, sizeof n, "OLD%05d.ZIP", i);
		put_file(root + "/OLD/" + n,
		         make_old_zip({{"PROG.EXE", std::string(2000, 'p')}, {"FILE_ID.DIZ", diz_of(i)}}, 6));
	}
	put_file(root + "/SMALL/FILES.BBS", "SMALL.ZIP\r\n");
	put_file(root + "/SMALL/SMALL.ZIP", small_zip(rng, 1));
	archive_kind big{"zip", "zip:compression=store"};
	big.zeros = big_size;
	big.zeros_after = 0;
	put_file(root + "/BIG/FILES.BBS", "BIG.ZIP\r\n");
	put_file(root + "/BIG/BIG.ZIP", make_archive({{"DATA.BIN", ""}, {"FILE_ID.DIZ", diz_of(2)}}, big));
}

static double ms_since(std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// FILE_ID.DIZ's bytes read with libarchive alone, through the ZIP's
// central directory.
static std::string diz_member(const std::string &path)
{
	archive *a = archive_read_new();
	archive_read_support_format_zip_seekable(a);
	std::string out;
	if (archive_read_open_filename(a, path.c_str(), 65536) == ARCHIVE_OK) {
		archive_entry *e;
		while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
			if (std::strcmp(archive_entry_pathname(e), "FILE_ID.DIZ") != 0)
				continue;
			char buf[65536];
			la_ssize_t n = archive_read_data(a, buf, sizeof buf);
			if (n > 0)
				out.assign(buf, static_cast<std::size_t>(n));
			break;
		}
	}
	archive_read_free(a);
	return out;
}

// The floor of the scan: every member read, the entry file written once.
static bool floor_scan()
{
	std::vector<uploadsrec> fresh;
	uint32_t now = static_cast<uint32_t>(std::time(nullptr));
	for (const auto &e : std::filesystem::directory_iterator(root + "/SCAN")) {
		std::string diz = diz_member(e.path().string());
		if (diz.empty())
			return false;
		std::string name = e.path().filename().string();
		name.resize(name.size() + 13, 0);
		align(name.data());
		fresh.push_back(make_upload(name.c_str(), diz.substr(0, 58).c_str(),
		                            static_cast<uint32_t>(e.file_size()), now, "12/25/26"));
	}
	std::string out = dir_file(fresh, now);
	return durable_replace(root + "/DATA/SCAN.DIR", out);
}

static void BM_scan(benchmark::State &state)
{
	std::string path = root + "/DATA/SCAN.DIR";
	std::size_t final_size = (1u + scan_files) * uploadsrec_len;
	double floor_ms = 0, ratio = 0;
	for (auto _ : state) {
		std::remove(path.c_str());
		double ms = 1000 * run_timed(DIRFEED_EXE, {"--scan", "1", "0"}, root);
		if (ms < 0 || read_file(path).size() != final_size) {
			state.SkipWithError("scan failed");
			break;
		}
		std::remove(path.c_str());
		auto t0 = std::chrono::steady_clock::now();
		if (!floor_scan()) {
			state.SkipWithError("floor failed");
			break;
		}
		double fms = ms_since(t0);
		state.SetIterationTime(ms / 1000);
		floor_ms += fms;
		ratio += ms / fms;
	}
	double n = static_cast<double>(state.iterations());
	state.counters["floor_ms"] = floor_ms / n;
	state.counters["x_floor"] = ratio / n;
}

// The archives in folder, by path.
static std::vector<std::string> paths_in(const std::string &folder)
{
	std::vector<std::string> paths;
	for (const auto &e : std::filesystem::directory_iterator(folder))
		paths.push_back(e.path().string());
	return paths;
}

// The milliseconds of one pass of read over every path; a path for which
// read gives nothing is the benchmark's error.
template <class Read>
static double pass_ms(benchmark::State &state, const std::vector<std::string> &paths, Read read, const char *error)
{
	auto t0 = std::chrono::steady_clock::now();
	for (const std::string &p : paths)
		if (read(p).empty())
			state.SkipWithError(error);
	return ms_since(t0);
}

// The reading alone, in this process: archive_description of every archive
// of the scan against the floor's reading of the same members.
static void BM_read(benchmark::State &state)
{
	std::vector<std::string> paths = paths_in(root + "/SCAN");
	auto look = [](const std::string &p) { return archive_look(p).desc; };
	double ratio = 0;
	for (auto _ : state) {
		double ms = pass_ms(state, paths, look, "no description");
		double fms = pass_ms(state, paths, diz_member, "no member");
		state.SetIterationTime(ms / 1000);
		ratio += ms / fms;
	}
	state.counters["x_floor"] = ratio / static_cast<double>(state.iterations());
}

// The same reading through the reader process against this process.
static void BM_read_by_reader(benchmark::State &state)
{
	std::vector<std::string> paths = paths_in(root + "/SCAN");
	auto read = [](const std::string &p) { return archive_read(p, p).desc; };
	auto look = [](const std::string &p) { return archive_look(p).desc; };
	double ratio = 0;
	for (auto _ : state) {
		double ms = pass_ms(state, paths, read, "no description");
		double ims = pass_ms(state, paths, look, "no description");
		state.SetIterationTime(ms / 1000);
		ratio += ms / ims;
	}
	state.counters["x_in_process"] = ratio / static_cast<double>(state.iterations());
}

// The scan of archives that 7-Zip reads against 7-Zip's two runs alone.
static void BM_seven(benchmark::State &state)
{
	std::string seven = proc_find("7zz");
	if (seven.empty()) {
		state.SkipWithError("no 7zz on PATH");
		return;
	}
	std::vector<std::string> paths = paths_in(root + "/OLD");
	std::string path = root + "/DATA/OLD.DIR";
	double ratio = 0;
	for (auto _ : state) {
		std::remove(path.c_str());
		double ms = 1000 * run_timed(DIRFEED_EXE, {"--scan", "4", "0"}, root);
		if (ms < 0 || read_file(path).size() != (1u + old_files) * uploadsrec_len) {
			state.SkipWithError("scan failed");
			break;
		}
		auto t0 = std::chrono::steady_clock::now();
		for (const std::string &p : paths) {
			proc_output l = proc_run(seven, {"l", "-slt", "--", p}, 1 << 20, 10000);
			proc_output e = proc_run(seven, {"e", "-so", "-ssc", "-spd", "--", p, "FILE_ID.DIZ"}, 65536,
			                         10000);
			if (l.status != 0 || e.out.empty())
				state.SkipWithError("7-Zip failed");
		}
		double fms = ms_since(t0);
		state.SetIterationTime(ms / 1000);
		ratio += ms / fms;
	}
	state.counters["x_7zip"] = ratio / static_cast<double>(state.iterations());
}

static void BM_big_archive(benchmark::State &state)
{
	double ratio = 0, read_ratio = 0, read_big = 0, read_small = 0;
	for (auto _ : state) {
		std::remove((root + "/DATA/BIG.DIR").c_str());
		std::remove((root + "/DATA/SMALL.DIR").c_str());
		double big = run_timed(DIRFEED_EXE, {"--diz", "2", "0"}, root);
		double small = run_timed(DIRFEED_EXE, {"--diz", "3", "0"}, root);
		auto t0 = std::chrono::steady_clock::now();
		std::string d1 = archive_look(root + "/BIG/BIG.ZIP").desc;
		double rbig = ms_since(t0);
		auto t1 = std::chrono::steady_clock::now();
		std::string d2 = archive_look(root + "/SMALL/SMALL.ZIP").desc;
		double rsmall = ms_since(t1);
		if (big < 0 || small < 0 || d1.empty() || d2.empty()) {
			state.SkipWithError("a run failed");
			break;
		}
		state.SetIterationTime(big);
		ratio += big / small;
		read_ratio += rbig / rsmall;
		read_big += rbig;
		read_small += rsmall;
	}
	double n = static_cast<double>(state.iterations());
	state.counters["x_20KB"] = ratio / n;
	state.counters["read_x_20KB"] = read_ratio / n;
	state.counters["read_200MB_us"] = 1000 * read_big / n;
	state.counters["read_20KB_us"] = 1000 * read_small / n;
}

// Registers a benchmark timed by hand, in milliseconds, of which only the
// aggregates are shown.
static void timed(const char *name, void (*run)(benchmark::State &), int iterations, int repetitions)
{
	benchmark::RegisterBenchmark(name, run)
		->UseManualTime()
		->Iterations(iterations)
		->Repetitions(repetitions)
		->ReportAggregatesOnly(true)
		->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	make_tree();
	timed("scan/10000_zips_into_empty", BM_scan, 2, 5);
	timed("read/10000_zips_in_process", BM_read, 2, 3);
	timed("read/10000_zips_by_reader", BM_read_by_reader, 2, 3);
	timed("seven/200_imploded_zips", BM_seven, 1, 3);
	timed("archive/200MB_against_20KB", BM_big_archive, 10, 5);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code ec;
	std::filesystem::remove_all(root, ec);
	return 0;
}
