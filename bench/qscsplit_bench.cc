// Times qscsplit on a user list of 32,767 records against the least a
// crash-safe writer of the same bytes pays: cp of the list, then sync of the
// copy. Both run as processes in the same folder, interleaved, one pair per
// repetition; qscsplit's time includes its flush of QSCAN.LST to the disk.
// The median row gives qscsplit's time, the copy's (copy_ms) and the median
// of their ratios (ratio). Each run creates its output anew.
#include "against_copy.h"
#include "fixture.h"
#include "testkit.h"

#include <cstdio>

constexpr int records = 32767;

static std::string root;   // the benchmark's folder, with USER.LST

static void qscsplit_against_copy(benchmark::State &state)
{
	double split = 0, copy = 0;
	for (auto _ : state) {
		std::remove((root + "/QSCAN.LST").c_str());
		std::remove((root + "/copies/USER.LST").c_str());
		double s = run_timed(QSCSPLIT_EXE, {}, root);
		state.SetIterationTime(s);
		split += s;
		copy += durable_copy_timed({"USER.LST"}, "copies", root);
	}
	report_against_copy(state, split, copy, records, static_cast<long>(records) * userrec_len);
}
BENCHMARK(qscsplit_against_copy)->Apply(against_copy);

static void fill(const tmptree &t)
{
	std::vector<olduserrec> users;
	for (uint32_t k = 0; k < records; k++)
		users.push_back(make_olduser("BENCH USER", k));
	put_file(t / "USER.LST", records_of(users));
	make_folder(t / "copies");
	// Freed when this returns: every timed run forks this process, and a
	// fork copies the page tables of all it holds.
}

int main(int argc, char **argv)
{
	return run_in_tree(argc, argv, root, fill);
}
