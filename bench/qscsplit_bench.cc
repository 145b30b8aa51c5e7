// Times qscsplit on a user list of 32,767 records against cp copying the
// same list, both run as processes in the same folder, interleaved, and
// prints the medians and their ratio. The run includes qscsplit's flush of
// QSCAN.LST to the disk (its crash safety); cp does not flush, so the
// median of cp followed by sync of the copy is shown as well. Each run
// creates its output anew.
#include "fixture.h"
#include "testutil.h"

#include <algorithm>
#include <cstdio>

int main()
{
	enum { records = 32767, rounds = 21 };
	tmptree t;
	std::vector<olduserrec> users;
	for (uint32_t k = 0; k < records; k++)
		users.push_back(make_olduser("BENCH USER", k));
	put_file(t / "USER.LST", records_of(users));
	// Freed, not just emptied: every timed run forks this process, and
	// a fork copies the page tables of all it holds.
	std::vector<olduserrec>().swap(users);

	std::vector<double> split, cp, cpsync;
	for (int r = 0; r < rounds; r++) {
		std::remove((t / "QSCAN.LST").c_str());
		std::remove((t / "COPY.LST").c_str());
		split.push_back(run_timed(QSCSPLIT_EXE, {}, t.root));
		cp.push_back(run_timed("/bin/cp", {"USER.LST", "COPY.LST"}, t.root));
		cpsync.push_back(cp.back() + run_timed("/bin/sync", {"COPY.LST"}, t.root));
	}
	double s = median(split), c = median(cp), cs = median(cpsync);
	std::printf("USER.LST of %d records (%ld bytes), median of %d runs\n", records,
	            static_cast<long>(records) * static_cast<long>(userrec_len), rounds);
	std::printf("  qscsplit (QSCAN.LST flushed to disk) %8.1f ms\n", s);
	std::printf("  cp USER.LST                          %8.1f ms   ratio %.2f\n", c, s / c);
	std::printf("  cp USER.LST, then sync of the copy   %8.1f ms   ratio %.2f\n", cs, s / cs);
	return 0;
}
