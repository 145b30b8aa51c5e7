// Times ureform converting 32,767 users with their QSCAN.LST (254 message
// bases, so 1060-byte USER.QSC records) against the least a crash-safe
// writer of as many bytes pays: cp of both input files, then sync of the
// copies. Both run as processes, interleaved, one pair per repetition;
// ureform's time includes flushing USER.NEW, USER.QSC and CONFIG.DAT to the
// disk. The median row gives ureform's time, the copy's (copy_ms) and the
// median of their ratios (ratio). Before each run, untimed, the data folder
// is put back as it was.
#include "against_copy.h"
#include "fixture.h"
#include "testkit.h"

#include <cstdio>
#include <unistd.h>

constexpr int records = 32767;

static std::string root;     // the benchmark's folder: USER.ORG, bbs/DATA/QSCAN.LST, copies/
static std::string config;   // bbs/CONFIG.DAT before a run

static void ureform_against_copy(benchmark::State &state)
{
	double conv = 0, copy = 0;
	for (auto _ : state) {
		for (const char *f : {"bbs/DATA/USER.LST", "bbs/DATA/USER.OLD", "bbs/DATA/USER.QSC", "copies/USER.ORG",
		                      "copies/QSCAN.LST"})
			std::remove((root + "/" + f).c_str());
		if (link((root + "/USER.ORG").c_str(), (root + "/bbs/DATA/USER.LST").c_str()) != 0) {
			state.SkipWithError("cannot link USER.ORG to bbs/DATA/USER.LST");
			break;
		}
		put_file(root + "/bbs/CONFIG.DAT", config);
		double u = run_timed(UREFORM_EXE, {}, root + "/bbs");
		state.SetIterationTime(u);
		conv += u;
		copy += durable_copy_timed({"USER.ORG", "bbs/DATA/QSCAN.LST"}, "copies", root);
	}
	report_against_copy(state, conv, copy, records, static_cast<long>(records) * (userrec_len + qscanrec_len));
}
BENCHMARK(ureform_against_copy)->Apply(against_copy);

static void fill(const tmptree &t)
{
	std::vector<olduserrec2> users;
	std::vector<qscanrec> qscans;
	for (uint32_t k = 0; k < records; k++) {
		users.push_back(make_olduser2("BENCH USER", k));
		qscanrec q;
		for (int w = 0; w < 8; w++)
			q.qscn[w] = k ^ static_cast<uint32_t>(w);
		for (int p = 0; p < 254; p++)
			q.qscnptr[p] = k + static_cast<uint32_t>(p);
		qscans.push_back(q);
	}
	config = bytes_of(sample_config_users("DATA\\", 254, 64));
	put_file(t / "USER.ORG", records_of(users));
	put_file(t / "bbs/DATA/QSCAN.LST", records_of(qscans));
	make_folder(t / "copies");
	// Freed when this returns: every timed run forks this process, and a
	// fork copies the page tables of all it holds.
}

int main(int argc, char **argv)
{
	return run_in_tree(argc, argv, root, fill);
}
