// Shared pieces of the test suites: a temporary host tree, whole-file
// reads and writes, and running a built tool as a real process.
#ifndef TESTS_TESTUTIL_H
#define TESTS_TESTUTIL_H

#include <string>
#include <vector>

struct run_opts {
	long long fsize_limit = -1;  // RLIMIT_FSIZE in bytes; SIGXFSZ is ignored
	bool as_nobody = false;      // drop to an unprivileged user first
	std::string path_prepend;    // folder put in front of PATH
	std::string path_set;        // when set, PATH is exactly this
	long kill_after_us = -1;     // SIGKILL the process after this delay
};

struct run_result {
	int status;                  // exit status, or 128 + signal number
	std::string out;             // everything written to standard output
};

run_result run_prog(const std::string &exe, const std::vector<std::string> &args,
                    const std::string &cwd, const run_opts &opts = {});

// True when run_opts::as_nobody can take effect (we are root and an
// unprivileged user exists), or we are unprivileged already.
bool can_drop_privileges();
bool running_as_root();

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. It is world-readable so that a process run
// as_nobody can reach it.
struct tmptree {
	std::string root;
	tmptree();
	~tmptree();
	tmptree(const tmptree &) = delete;
	tmptree &operator=(const tmptree &) = delete;
	std::string operator/(const std::string &rel) const { return root + "/" + rel; }
};

// Files are written with put_file() of the fixture builder (fixture.h).
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// For benchmarks: runs exe in cwd with its standard output thrown away and
// returns the milliseconds from its start to its end.
double run_timed(const std::string &exe, const std::vector<std::string> &args,
                 const std::string &cwd);

#endif
