// Other processes, each kept within limits: a helper that is a copy of
// this program and answers requests one at a time, and a program run for
// its output.
//
// What either may take: proc_memory bytes of address space more than the
// copy starts with (a program, and a copy on Windows: of memory committed,
// in all), and proc_cpu_seconds of processor time for each request (a
// program: in all). A request or a run is also
// given a time on the clock, past which it is stopped. Neither leaves a
// process behind: an interrupt (interrupted()) or the clock ends it at
// once, and a helper ends with this program, or when it is told to.
#ifndef HOSTREC_HOSTPROC_H
#define HOSTREC_HOSTPROC_H

#include <cstddef>
#include <string>
#include <vector>

inline constexpr long long proc_memory = 256LL << 20;
inline constexpr int proc_cpu_seconds = 2;

// True when both limits hold for a helper; false in a build with a
// sanitizer, whose shadow memory no limit of the address space leaves room
// for (a helper then runs without the memory limit; a program keeps it).
bool proc_limits_hold();

// A copy of this program that answers: answer(request) is called in the
// copy, one request at a time. The copy is started by the first request
// and again after it ended; it ignores interrupts, which its owner
// answers. A copy whose memory grew by a quarter of the limit ends after
// its reply, so that the next request has the whole limit. The copy is a
// fork, but on Windows, where it is this program started again, told so
// by its environment, in a job that holds its memory (all it commits) and
// ends it with its owner; the owner ends it past its processor time.
struct proc_helper {
	std::string (*answer)(const std::string &request);
	int pid = -1;   // the copy running now, or -1
#ifdef _WIN32
	void *process = nullptr;   // the copy's handles: its process, its job,
	void *job = nullptr;       // the pipe that requests go down and the
	void *to = nullptr;        // one that answers come up
	void *from = nullptr;
#else
	int to = -1;     // the pipe that requests go down
	int from = -1;   // the pipe that answers come up
#endif
};

// Names h as this program's helper; main calls it before the command line
// is read. On Windows a copy started for h answers h's requests here and
// ends, never returning; and only the helper so named has a copy there.
// Elsewhere it does nothing.
void helper_serve_here(proc_helper &h);

// True where a copy of this program can be a helper: on Windows only once
// main named one with helper_serve_here.
bool helper_possible();

enum proc_asked {
	asked_ok,            // reply holds the answer
	asked_no_helper,     // no copy can run here, or none started
	asked_no_time,       // the request took more than its processor time or
	                     // the time on the clock; the copy was ended
	asked_no_memory,     // the copy ran out of memory, and ended
	asked_died,          // the copy ended in some other way
	asked_interrupted,   // an interrupt came; the copy was ended
};

// Sends request to h's copy and waits at most wall_ms for its reply. A
// copy that something else ended between two requests is noticed as the
// request is written: the owner ignores SIGPIPE (interrupts_catch does).
proc_asked helper_ask(proc_helper &h, const std::string &request, std::string &reply, int wall_ms);

// Ends h's copy, if one runs, and waits for it to go.
void helper_stop(proc_helper &h);

// What a program's run came to.
struct proc_output {
	bool started = false;       // false: it could not be started
	int status = -1;            // its exit status; -1 when it did not exit
	bool no_time = false;       // ended at its processor time
	bool timed_out = false;     // stopped by the clock
	bool interrupted = false;   // stopped since an interrupt came
	std::string out, err;       // the first bytes of its standard output and error
};

// Runs program (a path) with args, without a shell: its standard input is
// the null device (it reads nothing), its standard output and error go
// through pipes that are read to their end, of which the first keep bytes
// each are kept; it is stopped after wall_ms on the clock.
proc_output proc_run(const std::string &program, const std::vector<std::string> &args, std::size_t keep, int wall_ms);

// The path of the program called name: name itself when it holds a
// separator, else the first match in the folders of PATH (on Windows with
// ".exe" too); "" when there is none.
std::string proc_find(const std::string &name);

// One argument as a Windows program's C runtime splits its command line
// back into arguments: as it is when it holds no blank, tab or quote, else
// in quotes, each quote escaped and the backslashes before a quote (or
// before the closing one) doubled. For a command line built of arguments.
std::string proc_quoted_arg(const std::string &arg);

// The value of the environment variable name, or "".
std::string proc_env(const char *name);

#endif
