// Times ureform converting 32,767 users with their QSCAN.LST (254 message
// bases, so 1060-byte USER.QSC records) against one cp copying both input
// files, both run as processes, interleaved, and prints the medians and
// their ratio. ureform's time includes flushing USER.NEW, USER.QSC and
// CONFIG.DAT to the disk (its crash safety); cp does not flush, so the
// median of cp followed by sync of the copies is shown as well. Between
// runs, untimed, the data folder is put back as it was.
#include "fixture.h"
#include "testutil.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

int main()
{
	enum { records = 32767, rounds = 21 };
	tmptree t;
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
	std::string config = bytes_of(sample_config_users("DATA\\", 254, 64));
	put_file(t / "USER.ORG", records_of(users));
	put_file(t / "bbs/DATA/QSCAN.LST", records_of(qscans));
	make_folder(t / "copies");
	// Freed, not just emptied: every timed run forks this process, and
	// a fork copies the page tables of all it holds.
	std::vector<olduserrec2>().swap(users);
	std::vector<qscanrec>().swap(qscans);

	std::vector<double> conv, cp, cpsync;
	for (int r = 0; r < rounds; r++) {
		for (const char *f : {"bbs/DATA/USER.LST", "bbs/DATA/USER.OLD", "bbs/DATA/USER.QSC",
		                      "copies/USER.ORG", "copies/QSCAN.LST"})
			std::remove((t / f).c_str());
		if (link((t / "USER.ORG").c_str(), (t / "bbs/DATA/USER.LST").c_str()) != 0) {
			std::perror("link");
			return 1;
		}
		put_file(t / "bbs/CONFIG.DAT", config);
		conv.push_back(run_timed(UREFORM_EXE, {}, t / "bbs"));
		cp.push_back(run_timed("/bin/cp", {"USER.ORG", "bbs/DATA/QSCAN.LST", "copies/"}, t.root));
		cpsync.push_back(cp.back() + run_timed("/bin/sync", {"copies/USER.ORG", "copies/QSCAN.LST"}, t.root));
	}
	double u = median(conv), c = median(cp), cs = median(cpsync);
	std::printf("USER.LST of %d records and QSCAN.LST (%ld bytes in all), median of %d runs\n",
	            records, static_cast<long>(records) * static_cast<long>(userrec_len + qscanrec_len), rounds);
	std::printf("  ureform (new files flushed to disk)  %8.1f ms\n", u);
	std::printf("  cp of both                           %8.1f ms   ratio %.2f\n", c, u / c);
	std::printf("  cp of both, then sync of the copies  %8.1f ms   ratio %.2f\n", cs, u / cs);
	return 0;
}
