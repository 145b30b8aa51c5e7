// The two imports a sysop runs most, each timed as the whole program
// (dirfeed, its output into a pipe that is drained, as into a console log)
// against the floor of the same work done
// once in this process: read the list and the entry file, stat every
// listed file, build the final entry file in memory, write it as a new
// file, fsync it, rename it over the old one and fsync the folder.
//
//   import/300_into_30000    300 new files into a directory of 30,000 entries
//   import/10000_into_empty  10,000 new files (a CD-ROM's list) into an empty one
//
// Counters: floor_ms, the floor's time; x_floor, the import's time over
// the floor's; x_floor_quiet, the same with the program's output thrown
// away (the difference is the cost of the console's lines into the pipe,
// which go in batches of many lines, and of draining them); rss_mb, the
// program's maximum resident size; rss_x_file, that size less the
// program's own (a run that stops at the usage text) over the size of the
// entry file it leaves. The tree lies in the current folder,
// so that the fsyncs reach a real disk rather than a memory file system.
#include "dirfeed.h"
#include "durable.h"

#include "fixture.h"
#include "testkit.h"
#include "textfield.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static std::string root;   // the benchmark's BBS tree

struct import_case {
	const char *folder;    // the directory's folder below root, FILES.BBS in it
	const char *dirname;   // its entry file's base name
	int dn;                // its number in DIRS.DAT
	int old_entries, new_files;
};

static const import_case cases[] = {
	{"SMALL", "BIG", 1, 30000, 300},
	{"CD", "CD", 2, 0, 10000},
};

static std::string entries_file(int n)
{
	std::vector<uploadsrec> recs;
	recs.reserve(static_cast<std::size_t>(n));
	for (int i = 0; i < n; i++) {
		char s[32];
		std::snprintf(s, sizeof s, "E%05d  .ZIP", i);
		recs.push_back(make_upload(s, "An old file of the directory", 12345, 700000000, "08/26/93"));
	}
	return dir_file(recs, 700000000);
}

static void make_tree()
{
	char tmpl[] = "dirfeed-bench-XXXXXX";
	root = std::filesystem::absolute(mkdtemp(tmpl)).string();
	put_file(root + "/CONFIG.DAT", bytes_of(sample_config("DATA\\", "Bench BBS")));
	put_file(root + "/DATA/DIRS.DAT",
	         records_of(std::vector<directoryrec>{make_dir("Sysop", "SYSOP", ""),
	                                              make_dir("Big directory", "BIG", "SMALL\\"),
	                                              make_dir("CD-ROM", "CD", "CD\\")}));
	for (const import_case &c : cases) {
		std::string list;
		for (int i = 0; i < c.new_files; i++) {
			char n[16], line[128];
			std::snprintf(n, sizeof n, "F%05d.ZIP", i);
			std::snprintf(line, sizeof line, "%-12s %7d  08-26-93  A file of the CD-ROM, number %d\r\n", n,
			              1000 + i, i);
			put_file(root + "/" + c.folder + "/" + n, std::string(static_cast<std::size_t>(1000 + i), 'x'));
			list += line;
		}
		put_file(root + "/" + c.folder + "/FILES.BBS", list);
	}
}

static double ms_since(std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

static long long vm_hwm(pid_t pid)
{
	std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
	long long kb = -1;
	char line[256];
	while (f && std::fgets(line, sizeof line, f))
		if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
			break;
	if (f)
		std::fclose(f);
	return kb;
}

// Runs dirfeed with args in root, its output thrown away. With rss, also
// its maximum resident size in bytes, read from /proc while it runs: what
// the kernel counts for a child at its end includes its parent's memory at
// the fork.
static bool run_dirfeed(std::vector<std::string> args, long long *rss = nullptr)
{
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	std::string exe = DIRFEED_EXE;
	std::vector<char *> argv = {exe.data()};
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	std::string here = std::filesystem::current_path().string();
	std::filesystem::current_path(root);
	pid_t pid;
	int err = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
	std::filesystem::current_path(here);
	posix_spawn_file_actions_destroy(&fa);
	if (err != 0)
		return false;
	int st;
	long long kb = 0;
	for (;;) {
		if (rss)
			kb = std::max(kb, vm_hwm(pid));
		pid_t got = waitpid(pid, &st, rss ? WNOHANG : 0);
		if (got == pid)
			break;
		if (got < 0)
			return false;
		usleep(100);
	}
	if (rss)
		*rss = kb * 1024;
	return WIFEXITED(st) && WEXITSTATUS(st) == (args.empty() ? 1 : 0);
}

static std::string slurp(const std::string &path)
{
	std::string s;
	if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
		char buf[65536];
		std::size_t n;
		while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
			s.append(buf, n);
		std::fclose(f);
	}
	return s;
}

// The same work done once, with nothing to decide per line.
static bool floor_import(const import_case &c)
{
	std::string folder = root + "/" + c.folder + "/";
	std::string path = root + "/DATA/" + c.dirname + ".DIR";
	std::string list = slurp(folder + "FILES.BBS"), old = slurp(path);
	std::vector<uploadsrec> fresh;
	uint32_t now = static_cast<uint32_t>(std::time(nullptr));
	for (std::size_t at = 0; at < list.size();) {
		std::size_t eol = list.find('\n', at);
		std::string name = list.substr(at, list.find(' ', at) - at);
		at = eol == std::string::npos ? list.size() : eol + 1;
		struct stat st;
		if (stat((folder + name).c_str(), &st) != 0)
			return false;
		name.resize(name.size() + 13, 0);
		align(name.data());
		fresh.push_back(make_upload(name.c_str(), "A file of the CD-ROM", static_cast<uint32_t>(st.st_size),
		                            now, "12/22/26"));
	}
	uploadsrec h = record_at<uploadsrec>(old, 0);
	h.numbytes += static_cast<uint32_t>(fresh.size());
	h.daten = now;
	std::string out = bytes_of(h);
	for (std::size_t i = fresh.size(); i-- > 0;)
		out += bytes_of(fresh[i]);
	out.append(old, uploadsrec_len);
	return durable_replace(path, out);
}

static void BM_import(benchmark::State &state, const import_case &c)
{
	std::string path = root + "/DATA/" + c.dirname + ".DIR";
	std::string start = entries_file(c.old_entries);
	std::string dn = std::to_string(c.dn);
	std::size_t final_size = (1u + c.old_entries + c.new_files) * uploadsrec_len;
	// Memory, in a run of its own: the peak over that of a run that loads
	// the configuration and the directories and stops at the usage text.
	long long rss = 0, base = 0;
	put_file(path, start);
	if (!run_dirfeed({dn, "2"}, &rss) || !run_dirfeed({}, &base)) {
		state.SkipWithError("memory run failed");
		return;
	}
	double floor_ms = 0, ratio = 0, quiet = 0;
	for (auto _ : state) {
		put_file(path, start);
		double ms = 1000 * run_timed(DIRFEED_EXE, {dn, "2"}, root);
		if (ms < 0 || slurp(path).size() != final_size) {
			state.SkipWithError("import failed");
			break;
		}
		put_file(path, start);
		auto t1 = std::chrono::steady_clock::now();
		if (!floor_import(c)) {
			state.SkipWithError("floor failed");
			break;
		}
		double fms = ms_since(t1);
		put_file(path, start);
		auto t2 = std::chrono::steady_clock::now();
		if (!run_dirfeed({dn, "2"})) {
			state.SkipWithError("quiet import failed");
			break;
		}
		double qms = ms_since(t2);
		state.SetIterationTime(ms / 1000);
		floor_ms += fms;
		ratio += ms / fms;
		quiet += qms / fms;
	}
	double n = static_cast<double>(state.iterations());
	state.counters["floor_ms"] = floor_ms / n;
	state.counters["x_floor"] = ratio / n;
	state.counters["x_floor_quiet"] = quiet / n;
	state.counters["rss_mb"] = static_cast<double>(rss) / (1 << 20);
	state.counters["rss_x_file"] = static_cast<double>(rss - base) / static_cast<double>(final_size);
}

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	make_tree();
	for (const import_case &c : cases) {
		std::string name = "import/" + std::to_string(c.new_files) + "_into_" +
		                   (c.old_entries ? std::to_string(c.old_entries) : std::string("empty"));
		benchmark::RegisterBenchmark(name.c_str(), BM_import, c)
			->UseManualTime()
			->Iterations(3)
			->Repetitions(7)
			->ReportAggregatesOnly(true)
			->Unit(benchmark::kMillisecond);
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code ec;
	std::filesystem::remove_all(root, ec);
	return 0;
}
