// What the test suites and the benchmarks share: a temporary host tree,
// whole-file reads, and running a built tool as a real process, timed or
// not. Nothing here needs GoogleTest; SKIP_WITHOUT is for tests only.
#ifndef TESTKIT_TESTKIT_H
#define TESTKIT_TESTKIT_H

#include <functional>
#include <string>
#include <vector>

// Options that a platform cannot give (see SKIP_WITHOUT below) make
// run_prog fail with status -1 and a message saying so, never pass quietly.
struct run_opts {
	long long fsize_limit = -1;   // RLIMIT_FSIZE in bytes; SIGXFSZ is ignored
	bool as_nobody = false;       // drop to an unprivileged user first, and run
	                              // a copy of exe that this user can reach
	std::string path_prepend;     // folder put in front of PATH
	std::string path_set;         // when set, PATH is exactly this
	long kill_after_us = -1;      // SIGKILL the process after this delay
	                              // (on Windows: TerminateProcess, status 137)
	int kill_signal = 9;          // the signal kill_after_us sends (POSIX only;
	                              // see test_feature::interrupt)
	std::string stdout_file;      // when set, standard output goes to this path
	                              // (opened for writing, created or emptied)
	                              // instead of the pipe, and out stays empty;
	                              // POSIX only ("/dev/full", a terminal)
	// Asked every few milliseconds while the program runs: kill_signal is
	// sent once it says true (POSIX only), so that a test chooses the moment.
	std::function<bool()> kill_when;
	// Standard output is not read for this long from the start, so that a
	// program that writes more than a pipe holds waits in its write
	// meanwhile (POSIX only).
	long hold_output_us = -1;
	std::vector<std::string> env;   // "NAME=VALUE" added to the environment
	                                // (HOSTTOOLS_FAULT for a tool's _faulty build)
	bool close_stdout = false;      // the reading end of standard output's pipe is
	                                // closed before the program starts (POSIX only)
	// Called with all the output so far whenever more of it arrives while
	// the program runs (on Windows: once, after it ended).
	std::function<void(const std::string &out)> on_output;
};

struct run_result {
	int status;        // exit status, or 128 + signal number
	std::string out;   // everything written to standard output
	std::string err;   // everything written to standard error
};

run_result run_prog(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd,
                    const run_opts &opts = {});

// Runs exe from cwd through the shell, its standard output sent to /dev/full
// (where is "full") or to a pipe whose reader has gone ("gone": the shell
// makes it at fifo and removes it before exe starts). POSIX only.
run_result run_with_stdout(const std::string &exe, const std::string &cwd, const std::string &where,
                           const std::string &fifo);

// Runs exe from cwd and sends it the signal sig as soon as after has
// reached its standard output (the run has begun by then); sent says
// whether it was sent. POSIX only.
run_result run_interrupted(const std::string &exe, const std::string &cwd, int sig, const std::string &after,
                           bool &sent);

// Runs exe from cwd with a pseudo-terminal for its standard output and
// standard error (script(1) makes it) and LC_ALL=locale, so that the
// terminal's character set is the locale's: out is all the terminal got
// (each line feed as CR LF). POSIX only (see test_feature::terminal).
run_result run_on_terminal(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd,
                           const std::string &locale);

// Runs exe from cwd as run_prog does, but with a pseudo-terminal of its own
// for its standard output (standard error stays a pipe): out is what the
// terminal showed, its line ends ("\r\n") as "\n". POSIX only (see
// test_feature::terminal).
run_result run_stdout_on_terminal(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd,
                                  run_opts opts = {});

// Whether the system has the locale of that name (C.UTF-8, say).
bool locale_exists(const char *name);

// True when run_opts::as_nobody can take effect (we are root and an
// unprivileged user exists), or we are unprivileged already.
bool can_drop_privileges();
bool running_as_root();

// What a test may need that not every platform the suite runs on gives.
enum class test_feature {
	file_size_limit,   // run_opts::fsize_limit: a write past a limit fails
	drop_privileges,   // run_opts::as_nobody: permission bits bind the run
	print_command,     // subroll hands its page to a print command we supply
	posix_files,       // case-sensitive names, Unix permission bits on folders
	change_owner,      // set_owner: files may be given to another user
	interrupt,         // run_opts::kill_signal other than 9, kill_when,
	                   // hold_output_us, and make_fifo
	terminal,          // run_on_terminal: script(1) gives a run a terminal
};

// nullptr when the feature is there, else why it is not.
const char *missing_feature(test_feature f);

// True when the suite runs under Wine rather than on Windows itself.
bool running_under_wine();

// In a GoogleTest test, skips the rest of it, saying why, when the platform
// lacks a feature:
//   SKIP_WITHOUT(file_size_limit);
#define SKIP_WITHOUT(feature)                                                          \
	do {                                                                           \
		if (const char *why_missing_ = missing_feature(test_feature::feature)) \
			GTEST_SKIP() << why_missing_;                                  \
	} while (0)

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
// A named pipe at path; false where the system has none.
bool make_fifo(const std::string &path);

// Every entry below root as one text, each file with its bytes, sorted by
// path: two snapshots are equal when nothing below root was created,
// removed or changed.
std::string tree_snapshot(const std::string &root);

// The owner and group of path itself (a link's own, not its target's);
// -1 where the system keeps none.
struct owner_ids {
	long uid = -1, gid = -1;
	bool operator==(const owner_ids &) const = default;
};
owner_ids owner_of(const std::string &path);
// Gives path itself that owner and group; false when refused.
bool set_owner(const std::string &path, owner_ids ids);

// For benchmarks: runs exe in cwd with its standard output going into a
// pipe that is drained and thrown away, and returns the seconds from its
// start to its end.
double run_timed(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd);

// For benchmarks: the seconds that the least durable copy of the files
// takes, cp of them into the folder dest, then sync (an fsync) of each copy.
// Paths are relative to cwd.
double durable_copy_timed(const std::vector<std::string> &files, const std::string &dest, const std::string &cwd);

#endif
