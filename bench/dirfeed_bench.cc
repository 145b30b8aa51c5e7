// Importing 2,000 new files into directories of 1,000, 10,000 and 30,000
// entries, against two references:
//   write_once  writing the entry file's bytes once, at the mean size it has
//               during the import (entries + 1,000), as a fresh file with
//               one fsync and a rename: the least any crash-safe insertion
//               can cost;
//   baseline    the straightforward import: a read per record per search,
//               a read and a write per record moved, no fsync. It is timed
//               on the first 100 lines only (its cost per line hardly
//               changes over 100 more entries).
// The summary after the run prints each time per insertion and the ratios.
#include "dirfeed.h"

#include "fixture.h"
#include "hostfile.h"
#include "textfield.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

constexpr int new_files = 2000, baseline_lines = 100;

static std::string root;                      // the benchmark's BBS tree
static std::map<int, double> dirfeed_us, once_us, baseline_us;   // per insertion

static std::string aligned_name(const char *stem, int i)
{
	char s[32];
	std::snprintf(s, sizeof s, "%s%05d.ZIP", stem, i);
	std::string n = s;
	n.resize(13, 0);
	align(n.data());
	return n.c_str();
}

static std::string entries(int n)
{
	std::vector<uploadsrec> recs;
	recs.reserve(n);
	for (int i = 0; i < n; i++)
		recs.push_back(make_upload(aligned_name("E", i).c_str(), "An old file of the directory", 12345,
		                           700000000, "08/26/93"));
	return dir_file(recs, 700000000);
}

static void make_tree()
{
	char tmpl[] = "/tmp/dirfeed-bench-XXXXXX";
	root = mkdtemp(tmpl);
	std::string list;
	for (int i = 0; i < new_files; i++) {
		char n[32];
		std::snprintf(n, sizeof n, "F%05d.ZIP", i);
		put_file(root + "/FILES/" + n, std::string(100 + i, 'x'));
		list += std::string(n) + " A new file for the directory, number " + std::to_string(i) + "\r\n";
	}
	put_file(root + "/FILES/FILES.BBS", list);
}

// Runs f with standard output thrown away.
template <class F> static void quietly(F f)
{
	std::fflush(stdout);
	int saved = dup(1);
	int null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	close(null);
	f();
	std::fflush(stdout);
	dup2(saved, 1);
	close(saved);
}

static double seconds_since(std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

static void BM_dirfeed(benchmark::State &state)
{
	int n = static_cast<int>(state.range(0));
	std::string start = entries(n);
	for (auto _ : state) {
		state.PauseTiming();
		put_file(root + "/DATA/TEST.DIR", start);
		feed = dirfeed_state{};
		field_put(feed.syscfg.datadir, root + "/DATA/");
		feed.directories = {make_dir("Bench", "TEST", (root + "/FILES/").c_str())};
		feed.num_dirs = 1;
		state.ResumeTiming();
		auto t0 = std::chrono::steady_clock::now();
		int status = 0;
		quietly([&] { status = upload_files(0, 0); });
		double s = seconds_since(t0);
		state.SetIterationTime(s);
		if (status != 0 || feed.numf != n + new_files)
			state.SkipWithError("import failed");
		dirfeed_us[n] = s / new_files * 1e6;
		feed = dirfeed_state{};
	}
}

static void BM_write_once(benchmark::State &state)
{
	int n = static_cast<int>(state.range(0));
	std::string bytes = entries(n + new_files / 2);
	std::string path = root + "/DATA/ONCE.DIR";
	put_file(path, bytes);
	double total = 0;
	int runs = 0;
	for (auto _ : state) {
		auto t0 = std::chrono::steady_clock::now();
		std::string tmp;
		std::FILE *f = safe_create(path, tmp);
		bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
		          safe_commit(f, tmp, path);
		double s = seconds_since(t0);
		state.SetIterationTime(s);
		if (!ok)
			state.SkipWithError("write failed");
		total += s;
		once_us[n] = total / ++runs * 1e6;
	}
}

// The import as a straightforward program does it, one call per record.
static bool baseline_import(const std::string &dirpath, const std::string &folder, int lines)
{
	std::FILE *dl = std::fopen(dirpath.c_str(), "r+b");
	if (!dl)
		return false;
	uploadsrec h, u;
	if (!read_at(dl, 0, &h, sizeof h))
		return false;
	int count = static_cast<int>(h.numbytes);
	for (int i = 0; i < lines; i++) {
		std::string fn = aligned_name("F", i);
		bool found = false;
		for (int k = 1; k <= count && !found; k++) {
			if (!read_at(dl, static_cast<long long>(k) * uploadsrec_len, &u, sizeof u))
				return false;
			found = compare(fn.c_str(), u.filename);
		}
		struct stat st;
		char name[32];
		std::snprintf(name, sizeof name, "F%05d.ZIP", i);
		if (found || stat((folder + name).c_str(), &st) != 0)
			continue;
		uploadsrec e = make_upload(fn.c_str(), "A new file", static_cast<uint32_t>(st.st_size),
		                           static_cast<uint32_t>(std::time(nullptr)), "12/21/26");
		for (int k = count; k >= 1; k--) {
			if (!read_at(dl, static_cast<long long>(k) * uploadsrec_len, &u, sizeof u) ||
			    !write_at(dl, static_cast<long long>(k + 1) * uploadsrec_len, &u, sizeof u))
				return false;
		}
		if (!write_at(dl, uploadsrec_len, &e, sizeof e))
			return false;
		count++;
		if (!read_at(dl, 0, &h, sizeof h))
			return false;
		h.numbytes = static_cast<uint32_t>(count);
		h.daten = e.daten;
		if (!write_at(dl, 0, &h, sizeof h))
			return false;
	}
	return close_written(dl);
}

static void BM_baseline(benchmark::State &state)
{
	int n = static_cast<int>(state.range(0));
	std::string start = entries(n);
	std::string path = root + "/DATA/BASE.DIR";
	for (auto _ : state) {
		state.PauseTiming();
		put_file(path, start);
		state.ResumeTiming();
		auto t0 = std::chrono::steady_clock::now();
		bool ok = baseline_import(path, root + "/FILES/", baseline_lines);
		double s = seconds_since(t0);
		state.SetIterationTime(s);
		if (!ok)
			state.SkipWithError("baseline import failed");
		baseline_us[n] = s / baseline_lines * 1e6;
	}
}

BENCHMARK(BM_dirfeed)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_write_once)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	make_tree();
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::printf("\n%8s %16s %16s %16s %10s %12s\n", "entries", "dirfeed us/ins", "write once us",
	            "baseline us/ins", "vs once", "vs baseline");
	for (auto [n, us] : dirfeed_us) {
		double once = once_us.count(n) ? once_us[n] : 0, base = baseline_us.count(n) ? baseline_us[n] : 0;
		std::printf("%8d %16.0f %16.0f %16.0f %9.2fx %11.1fx\n", n, us, once, base,
		            once > 0 ? us / once : 0.0, us > 0 ? base / us : 0.0);
	}
	std::error_code ec;
	std::filesystem::remove_all(root, ec);
	return 0;
}
