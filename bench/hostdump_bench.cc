// Times hostdump showing a user list of 32,767 records, for people and as
// JSON, each written to a file, against a plain hex dump of the same bytes
// (od -A d -t x1) written to a file: the least any dump of them costs. Both
// run as processes through the shell that opens their output, interleaved,
// one pair per repetition. The median row gives hostdump's time, od's
// (od_ms) and the median of their ratios (ratio; the aim is at most 2).
#include "against_copy.h"
#include "fixture.h"
#include "testkit.h"

constexpr int records = 32767;

static std::string root;   // the benchmark's folder, with DATA/USER.LST

// The seconds of cmd with its output going to the file out, in root.
static double to_file(const std::vector<std::string> &cmd, const char *out)
{
	std::vector<std::string> args = {"-c", std::string("exec \"$0\" \"$@\" > ") + out};
	args.insert(args.end(), cmd.begin(), cmd.end());
	return run_timed("/bin/sh", args, root);
}

static void against_od(benchmark::State &state, const std::vector<std::string> &options)
{
	std::vector<std::string> cmd = {HOSTDUMP_EXE};
	cmd.insert(cmd.end(), options.begin(), options.end());
	cmd.push_back("DATA/USER.LST");
	double dump = 0, od = 0;
	for (auto _ : state) {
		double d = to_file(cmd, "hostdump.out");
		state.SetIterationTime(d);
		dump += d;
		od += to_file({"od", "-A", "d", "-t", "x1", "DATA/USER.LST"}, "od.out");
	}
	state.counters["od_ms"] = benchmark::Counter(1000 * od, benchmark::Counter::kAvgIterations);
	state.counters["ratio"] = dump / od;
	state.SetLabel(std::to_string(records) + " records, " + std::to_string(records * userrec_len) + " bytes");
}

static void hostdump_against_od(benchmark::State &state)
{
	against_od(state, {});
}
BENCHMARK(hostdump_against_od)->Apply(against_copy);

static void hostdump_json_against_od(benchmark::State &state)
{
	against_od(state, {"--json"});
}
BENCHMARK(hostdump_json_against_od)->Apply(against_copy);

static void fill(const tmptree &t)
{
	std::vector<olduserrec2> users;
	for (uint32_t k = 0; k < records; k++)
		users.push_back(make_olduser2("BENCH USER", k));
	put_file(t / "DATA/USER.LST", records_of(users));
}

int main(int argc, char **argv)
{
	return run_in_tree(argc, argv, root, fill);
}
