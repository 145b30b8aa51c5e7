// Times dirlist listing 100 directories of 1,000 entries each, its output
// into a pipe that a thread drains, against the floor of the same work done
// once in this process, with nothing to decide per entry: CONFIG.DAT,
// DIRS.DAT and every entry file read whole with one read each, each entry's
// line made by copying its fields as they are (no control byte looked for,
// no text converted, no JSON escape), and each directory's lines written
// into a pipe that the same kind of thread drains.
//
//   allfiles   the all-files list (CP437, CR LF)
//   json       the same entries as JSON Lines
//
// Counters: floor_ms, the floor's time; x_floor, dirlist's time over the
// floor's (the aim is at most 1.3); list_mb, the list's size.
#include "against_copy.h"
#include "fixture.h"
#include "testkit.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

constexpr int dirs = 100, entries = 1000;

static std::string root;   // the benchmark's BBS tree

static std::string entry_name(int d)
{
	char s[16];
	std::snprintf(s, sizeof s, "AREA%03d", d);
	return s;
}

static void fill(const tmptree &t)
{
	put_file(t / "CONFIG.DAT", bytes_of(sample_config("DATA\\", "Bench BBS")));
	std::vector<directoryrec> recs;
	for (int d = 0; d < dirs; d++) {
		std::string name = entry_name(d);
		recs.push_back(make_dir(("Area number " + std::to_string(d)).c_str(), name.c_str(),
		                        ("FILES\\" + name + "\\").c_str()));
		std::vector<uploadsrec> ups;
		ups.reserve(entries);
		for (int i = 0; i < entries; i++) {
			char fn[16], desc[64];
			std::snprintf(fn, sizeof fn, "F%03d%04d.ZIP", d, i);
			std::snprintf(desc, sizeof desc, "A file of area %d, number %d, with a description", d, i);
			ups.push_back(
				make_upload(fn, desc, static_cast<uint32_t>(1000 + 37 * i), 700000000 + i, "08/26/93"));
		}
		put_file(t / "DATA/" + name + ".DIR", dir_file(ups, 700000000));
	}
	put_file(t / "DATA/DIRS.DAT", records_of(recs));
}

// The file at path, read whole with one read into a buffer of its size.
static std::string slurp(const std::string &path)
{
	std::string s;
	if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
		if (std::fseek(f, 0, SEEK_END) == 0) {
			long n = std::ftell(f);
			s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
			std::rewind(f);
			s.resize(std::fread(s.data(), 1, s.size(), f));
		}
		std::fclose(f);
	}
	return s;
}

// A thread that reads the pipe fd until its end, throwing the bytes away.
static std::thread drainer(int fd)
{
	return std::thread([fd] {
		char buf[65536];
		while (read(fd, buf, sizeof buf) > 0) {
		}
	});
}

// Runs dirlist with args in root, its standard output into a drained
// pipe. Seconds from its start to its end, or -1 when it failed.
static double dirlist_timed(std::vector<std::string> args)
{
	int fds[2];
	if (pipe(fds) != 0)
		return -1;
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
	posix_spawn_file_actions_addclose(&fa, fds[0]);
	posix_spawn_file_actions_addclose(&fa, fds[1]);
	std::string exe = DIRLIST_EXE;
	std::vector<char *> argv = {exe.data()};
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	std::string here = std::filesystem::current_path().string();
	auto t0 = std::chrono::steady_clock::now();
	std::filesystem::current_path(root);
	pid_t pid;
	int err = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
	std::filesystem::current_path(here);
	posix_spawn_file_actions_destroy(&fa);
	close(fds[1]);
	std::thread drain = drainer(fds[0]);
	int st = 0;
	bool ok = err == 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
	drain.join();
	close(fds[0]);
	double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	return ok ? s : -1;
}

// The size of the list a run gives, or 0 when it failed.
static std::size_t list_size(const std::vector<std::string> &args)
{
	run_result r = run_prog(DIRLIST_EXE, args, root);
	return r.status == 0 ? r.out.size() : 0;
}

static void put(std::string &out, const char *field, std::size_t n)
{
	out.append(field, strnlen(field, n));
}

static void put_number(std::string &out, uint64_t n)
{
	char buf[24];
	out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// An entry's line of the all-files list, and of JSON, the simplest way.
static void allfiles_line(std::string &out, int, const uploadsrec &u)
{
	put(out, u.filename, sizeof u.filename);
	char k[24];
	char *end = std::to_chars(k, k + sizeof k, (uint64_t{u.numbytes} + 1023) / 1024).ptr;
	out.append(std::size_t(7 - (end - k)), ' ');
	out.append(k, end);
	out += "k ";
	put(out, u.date, sizeof u.date);
	out += ' ';
	put(out, u.description, sizeof u.description);
	out += "\r\n";
}

static void json_line(std::string &out, int d, const uploadsrec &u)
{
	out += "{\"dir\":";
	put_number(out, static_cast<uint64_t>(d));
	out += ",\"area\":\"Area number\",\"file\":\"";
	put(out, u.filename, sizeof u.filename);
	out += "\",\"description\":\"";
	put(out, u.description, sizeof u.description);
	out += "\",\"date\":\"";
	put(out, u.date, sizeof u.date);
	out += "\",\"time\":";
	put_number(out, u.daten);
	out += ",\"bytes\":";
	put_number(out, u.numbytes);
	out += ",\"downloads\":";
	put_number(out, u.numdloads);
	out += ",\"uploader\":\"";
	put(out, u.upby, sizeof u.upby);
	out += "\"}\n";
}

using line_maker = void (*)(std::string &out, int d, const uploadsrec &u);

// The floor: the files read, each entry's line made by line, each
// directory's lines written into a drained pipe. Seconds, or -1.
static double floor_timed(line_maker line)
{
	int fds[2];
	if (pipe(fds) != 0)
		return -1;
	auto t0 = std::chrono::steady_clock::now();
	std::thread drain = drainer(fds[0]);
	std::size_t read_bytes = slurp(root + "/CONFIG.DAT").size() + slurp(root + "/DATA/DIRS.DAT").size();
	std::string out;
	bool ok = true;
	for (int d = 0; ok && d < dirs; d++) {
		std::string file = slurp(root + "/DATA/" + entry_name(d) + ".DIR");
		read_bytes += file.size();
		out.clear();
		uploadsrec u;
		for (std::size_t at = sizeof u; at + sizeof u <= file.size(); at += sizeof u) {
			std::memcpy(&u, file.data() + at, sizeof u);
			line(out, d, u);
		}
		for (std::size_t done = 0; ok && done < out.size();) {
			ssize_t w = write(fds[1], out.data() + done, out.size() - done);
			ok = w > 0;
			done += ok ? static_cast<std::size_t>(w) : 0;
		}
	}
	close(fds[1]);
	drain.join();
	close(fds[0]);
	double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	return ok && read_bytes > 0 ? s : -1;
}

static void against_floor(benchmark::State &state, const std::vector<std::string> &args, line_maker line)
{
	std::size_t size = list_size(args);
	if (size == 0) {
		state.SkipWithError("dirlist failed");
		return;
	}
	double program = 0, floor = 0;
	for (auto _ : state) {
		double p = dirlist_timed(args);
		double f = floor_timed(line);
		if (p < 0 || f < 0) {
			state.SkipWithError("a run failed");
			break;
		}
		state.SetIterationTime(p);
		program += p;
		floor += f;
	}
	state.counters["floor_ms"] = benchmark::Counter(1000 * floor, benchmark::Counter::kAvgIterations);
	state.counters["x_floor"] = floor > 0 ? program / floor : 0;
	state.counters["list_mb"] = static_cast<double>(size) / (1 << 20);
	state.SetLabel(std::to_string(dirs) + " directories of " + std::to_string(entries) + " entries");
}

static void allfiles(benchmark::State &state)
{
	against_floor(state, {}, allfiles_line);
}
BENCHMARK(allfiles)->Apply(against_copy);

static void json(benchmark::State &state)
{
	against_floor(state, {"--format", "json"}, json_line);
}
BENCHMARK(json)->Apply(against_copy);

int main(int argc, char **argv)
{
	return run_in_tree(argc, argv, root, fill);
}
