/*
 * Runs built tools as child processes and gives tests a scratch folder to run them in. run_prog
 * prepares arguments and environment, forks, applies the options in the child and then executes
 * the tool, while the parent drains a pipe to its end before collecting the status. Only standard
 * output is captured; standard error stays the caller's. run_timed follows the same fork and wait
 * pattern but discards the output and measures elapsed time.
 */
#include "testutil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern char **environ;

bool running_as_root()
{
	return geteuid() == 0;
}

bool can_drop_privileges()
{
	return !running_as_root() || getpwnam("nobody") != nullptr;
}

// The monotonic clock keeps a kill deadline right even if the system time is changed meanwhile.
static long long now_us()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

run_result run_prog(const std::string &exe, const std::vector<std::string> &args,
                    const std::string &cwd, const run_opts &opts)
{
	int pfd[2];
	if (pipe(pfd) != 0)
		return {-1, "pipe failed"};
	// An inherited PATH is left out only when a new one is added below, so the child never sees
	// two; path_set wins over path_prepend.
	std::vector<std::string> envs;
	for (char **e = environ; *e; e++)
		if ((opts.path_prepend.empty() && opts.path_set.empty()) || std::strncmp(*e, "PATH=", 5) != 0)
			envs.push_back(*e);
	if (!opts.path_set.empty()) {
		envs.push_back("PATH=" + opts.path_set);
	} else if (!opts.path_prepend.empty()) {
		const char *old = std::getenv("PATH");
		envs.push_back("PATH=" + opts.path_prepend + ":" + (old ? old : "/usr/bin:/bin"));
	}
	// These pointers refer into envs, exe_copy and args_copy, which must not change or go away
	// before execve.
	std::vector<char *> envp, argv;
	for (std::string &s : envs)
		envp.push_back(s.data());
	envp.push_back(nullptr);
	std::string exe_copy = exe;
	argv.push_back(exe_copy.data());
	std::vector<std::string> args_copy = args;
	for (std::string &s : args_copy)
		argv.push_back(s.data());
	argv.push_back(nullptr);
	struct passwd *nobody = opts.as_nobody && running_as_root() ? getpwnam("nobody") : nullptr;

	pid_t pid = fork();
	if (pid == 0) {
		dup2(pfd[1], 1);
		close(pfd[0]);
		close(pfd[1]);
		int devnull = open("/dev/null", O_RDONLY);
		if (devnull >= 0)
			dup2(devnull, 0);
		if (opts.fsize_limit >= 0) {
			// An ignored signal stays ignored across execve, so a write past the limit returns an
			// error instead of killing the tool.
			signal(SIGXFSZ, SIG_IGN);
			struct rlimit rl = {static_cast<rlim_t>(opts.fsize_limit),
			                    static_cast<rlim_t>(opts.fsize_limit)};
			setrlimit(RLIMIT_FSIZE, &rl);
		}
		// The group goes first, since after setuid the process may no longer change it.
		if (nobody && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
			_exit(126);
		if (chdir(cwd.c_str()) != 0)
			_exit(125);
		execve(exe_copy.c_str(), argv.data(), envp.data());
		_exit(127);
	}
	// While the parent held this end open, the read loop would never see end of file.
	close(pfd[1]);
	run_result r{-1, ""};
	if (pid < 0) {
		close(pfd[0]);
		return r;
	}
	long long deadline = opts.kill_after_us >= 0 ? now_us() + opts.kill_after_us : -1;
	bool killed = false;
	char buf[65536];
	for (;;) {
		int wait_ms = -1;
		if (deadline >= 0 && !killed) {
			long long left = deadline - now_us();
			if (left <= 0) {
				kill(pid, SIGKILL);
				killed = true;
			} else {
				// Rounded up to whole milliseconds: 1500 us left waits 2 ms, and 1 us waits 1 ms
				// rather than spinning on 0.
				wait_ms = static_cast<int>((left + 999) / 1000);
			}
		}
		struct pollfd p = {pfd[0], POLLIN, 0};
		int pr = poll(&p, 1, wait_ms);
		if (pr < 0 && errno == EINTR)
			continue;
		// The deadline has come: the next pass sends the kill, then reading continues so that
		// output already in the pipe is kept.
		if (pr == 0)
			continue;
		ssize_t n = read(pfd[0], buf, sizeof buf);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		r.out.append(buf, static_cast<std::size_t>(n));
	}
	close(pfd[0]);
	int st = 0;
	while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
	}
	if (WIFEXITED(st))
		r.status = WEXITSTATUS(st);
	else if (WIFSIGNALED(st))
		r.status = 128 + WTERMSIG(st);
	return r;
}

tmptree::tmptree()
{
	const char *base = std::getenv("TMPDIR");
	std::string tmpl = std::string(base && *base ? base : "/tmp") + "/hosttest.XXXXXX";
	std::vector<char> b(tmpl.begin(), tmpl.end());
	b.push_back(0);
	if (mkdtemp(b.data()))
		root = b.data();
	chmod(root.c_str(), 0777);
}

tmptree::~tmptree()
{
	std::error_code ec;
	// Each folder is opened up before increment descends into it.
	if (!root.empty()) {
		// A test may have left a folder without write or search bits.
		for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
		     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
			if (it->is_directory(ec))
				chmod(it->path().c_str(), 0777);
		fs::remove_all(root, ec);
	}
}

std::string read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

bool file_exists(const std::string &path)
{
	struct stat st;
	// lstat does not follow links, so a dangling link counts as existing.
	return lstat(path.c_str(), &st) == 0;
}


double run_timed(const std::string &exe, const std::vector<std::string> &args,
                 const std::string &cwd)
{
	std::string e = exe;
	std::vector<std::string> a = args;
	std::vector<char *> argv = {e.data()};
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
	while (pid > 0 && waitpid(pid, &st, 0) < 0 && errno == EINTR) {
	}
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
