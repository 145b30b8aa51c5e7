// Times qscsplit on a user list of 32,767 records against cp copying the
// same list, both run as processes in the same folder, interleaved, and
// prints the medians and their ratio. The run includes qscsplit's flush of
// QSCAN.LST to the disk (its crash safety); cp does not flush, so the
// median of cp followed by sync of the copy is shown as well. Each run
// creates its output anew.
#include "fixture.h"
#include "testutil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs exe in cwd with its output thrown away; milliseconds from start to
// its end.
static double timed(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd)
{
	std::vector<char *> argv;
	std::string e = exe;
	std::vector<std::string> a = args;
	argv.push_back(e.data());
	for (std::string &s : a)
		argv.push_back(s.data());
	argv.push_back(nullptr);
	auto t0 = std::chrono::steady_clock::now();
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		if (null < 0 || dup2(null, 1) < 0 || chdir(cwd.c_str()) != 0)
			_exit(127);
		execv(e.c_str(), argv.data());
		_exit(127);
	}
	int st;
	waitpid(pid, &st, 0);
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

int main()
{
	enum { records = 32767, rounds = 11 };
	tmptree t;
	std::vector<olduserrec> users;
	for (uint32_t k = 0; k < records; k++)
		users.push_back(make_olduser("BENCH USER", k));
	put_file(t / "USER.LST", records_of(users));
	users.clear();

	std::vector<double> split, cp, cpsync;
	// Each run makes its file afresh, as on a system not split before.
	for (int r = 0; r < rounds; r++) {
		std::remove((t / "QSCAN.LST").c_str());
		std::remove((t / "COPY.LST").c_str());
		split.push_back(timed(QSCSPLIT_EXE, {}, t.root));
		cp.push_back(timed("/bin/cp", {"USER.LST", "COPY.LST"}, t.root));
		cpsync.push_back(cp.back() + timed("/bin/sync", {"COPY.LST"}, t.root));
	}
	double s = median(split), c = median(cp), cs = median(cpsync);
	std::printf("USER.LST of %d records (%ld bytes), median of %d runs\n", records,
	            static_cast<long>(records) * static_cast<long>(userrec_len), rounds);
	std::printf("  qscsplit (QSCAN.LST flushed to disk) %8.1f ms\n", s);
	std::printf("  cp USER.LST                          %8.1f ms   ratio %.2f\n", c, s / c);
	std::printf("  cp USER.LST, then sync of the copy   %8.1f ms   ratio %.2f\n", cs, s / cs);
	return 0;
}
