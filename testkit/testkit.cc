/*
 * Runs programs under chosen conditions and hands back their exit status and captured output, with
 * helpers for temporary folders, locales, file owners and folder contents. run_prog is the centre:
 * on POSIX it forks and reads two pipes in a poll loop, on Windows it starts a process that writes
 * to two temporary files, read once it has ended. The other run functions build a command line and
 * pass it to run_prog, while on Windows those that need a FIFO, a terminal or a signal return
 * status -1 and a message instead. missing_feature lets a caller ask beforehand what the platform
 * cannot do.
 */
#include "testkit.h"

#include "hostproc.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char **environ;
#endif

namespace fs = std::filesystem;

// Returns nullptr when the feature is available, otherwise the reason it is not. The Windows
// run_prog, run_on_terminal and run_interrupted append this text to a std::string, so the features
// they name must keep a non-null reason in the Windows branch.
const char *missing_feature(test_feature f)
{
#ifdef _WIN32
	switch (f) {
	case test_feature::file_size_limit:
		return "Windows has no per-process file-size limit to stop a run at an exact write";
	case test_feature::drop_privileges:
		return "Windows has no unprivileged user to switch to for one process";
	case test_feature::print_command:
		return "on Windows subroll writes to the device prn, which a test cannot capture";
	case test_feature::posix_files:
		return "Windows file names ignore case and its folders carry no Unix permission bits";
	case test_feature::change_owner:
		return "Windows files carry no Unix owner";
	case test_feature::interrupt:
		return "Windows has neither signals for one process nor named pipes in the file system";
	case test_feature::terminal:
		return "Windows gives a test no pseudo-terminal to run a program on";
	}
	return nullptr;
#else
	switch (f) {
	case test_feature::drop_privileges:
		return can_drop_privileges() ? nullptr : "running as root with no unprivileged user to drop to";
	case test_feature::change_owner:
		return running_as_root() ? nullptr : "giving a file to another user needs root";
	case test_feature::terminal:
		return file_exists("/usr/bin/script") ? nullptr : "no script(1) here to give a run a terminal";
	default:
		return nullptr;
	}
#endif
}

#ifndef _WIN32

bool running_under_wine()
{
	return false;
}

bool running_as_root()
{
	return geteuid() == 0;
}

bool can_drop_privileges()
{
	// A process that is not root has nothing to drop, so it passes without a lookup; only root
	// needs the user "nobody" to exist.
	return !running_as_root() || getpwnam("nobody") != nullptr;
}

static long long now_us()
{
	struct timespec ts;
	// The monotonic clock does not jump when the system time is set, so deadlines computed from it
	// keep their length.
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// The checkout, and with it the built programs, may lie in a folder that
// only root may enter (root's home), so a run as an unprivileged user
// starts a copy of the program, made once in a folder of the temporary
// folder that every user may read and removed when the test program ends.
static std::string reachable_copy(const std::string &exe)
{
	// Being static, the folder and the map last until the test program exits, so each path is
	// copied at most once however many runs ask for it.
	static tmptree copies;
	static std::map<std::string, std::string> made;
	auto it = made.find(exe);
	if (it != made.end())
		return it->second;
	// The running number keeps two programs with the same file name from different folders apart,
	// for example 0-tool and 1-tool.
	std::string to = copies / (std::to_string(made.size()) + "-" + fs::path(exe).filename().string());
	std::error_code ec;
	fs::copy_file(exe, to, fs::copy_options::overwrite_existing, ec);
	// tmptree opens its folder to everyone for writing; here that is narrowed, so the unprivileged
	// user can enter and execute but not replace a copy.
	chmod(copies.root.c_str(), 0755);
	chmod(to.c_str(), 0755);
	// A failed copy is remembered as the original path, so later calls return that path and do not
	// try again.
	return made[exe] = ec ? exe : to;
}

// args leaves out the program name, which is put in front as argv[0]. The status is the exit code,
// or 128 plus the signal number, or -1 if no process could be started. Codes 124 to 127 can also
// come from the child's own setup below: output file, folder, user switch and execve, in the order
// 124, 125, 126, 127.
run_result run_prog(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd,
                    const run_opts &opts)
{
	int pfd[2], efd[2];
	if (pipe(pfd) != 0)
		return {-1, "pipe failed", ""};
	if (pipe(efd) != 0) {
		close(pfd[0]);
		close(pfd[1]);
		return {-1, "pipe failed", ""};
	}
	// The inherited PATH is dropped only when a new one follows, so the program never sees two
	// from this step. path_set wins over path_prepend when both are given.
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
	envs.insert(envs.end(), opts.env.begin(), opts.env.end());
	// These arrays point into the strings of envs, exe_copy and args_copy, so none of those may
	// grow or change from here until the child has called execve.
	std::vector<char *> envp, argv;
	for (std::string &s : envs)
		envp.push_back(s.data());
	envp.push_back(nullptr);
	std::string exe_copy = opts.as_nobody && running_as_root() ? reachable_copy(exe) : exe;
	argv.push_back(exe_copy.data());
	std::vector<std::string> args_copy = args;
	for (std::string &s : args_copy)
		argv.push_back(s.data());
	argv.push_back(nullptr);
	// Looked up before the fork, so the child only has to read the result from its copy of the
	// memory.
	struct passwd *nobody = opts.as_nobody && running_as_root() ? getpwnam("nobody") : nullptr;
	// No reader from the start: the program's first write fails.
	if (opts.close_stdout) {
		close(pfd[0]);
		pfd[0] = -1;
	}

	pid_t pid = fork();
	if (pid == 0) {
		// The file is opened before the user switch and the chdir, so it is created with the
		// caller's rights and a relative name counts from the caller's folder, not from cwd.
		// O_NOCTTY keeps a terminal device from becoming the controlling terminal.
		int outfd = opts.stdout_file.empty()
		                    ? pfd[1]
		                    : open(opts.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
		if (outfd < 0)
			_exit(124);
		dup2(outfd, 1);
		dup2(efd[1], 2);
		// Only descriptors 1 and 2 may keep the pipes open in the program; with a spare write end
		// left over, closing its standard output would not show as end of file to the parent.
		close(pfd[0]);
		close(pfd[1]);
		close(efd[0]);
		close(efd[1]);
		int devnull = open("/dev/null", O_RDONLY);
		if (devnull >= 0)
			dup2(devnull, 0);
		if (opts.fsize_limit >= 0) {
			// An ignored signal stays ignored across execve, so a write past the limit fails with
			// an error the program can report instead of killing it.
			signal(SIGXFSZ, SIG_IGN);
			struct rlimit rl = {static_cast<rlim_t>(opts.fsize_limit),
			                    static_cast<rlim_t>(opts.fsize_limit)};
			setrlimit(RLIMIT_FSIZE, &rl);
		}
		// The group has to change first: once the user id is no longer root, the process has lost
		// the right to change its group.
		if (nobody && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
			_exit(126);
		// This comes after the user switch, so with as_nobody the unprivileged user must be able
		// to enter cwd.
		if (chdir(cwd.c_str()) != 0)
			_exit(125);
		execve(exe_copy.c_str(), argv.data(), envp.data());
		// _exit skips static destructors and stdio flushing; a plain exit in the child would
		// delete the temporary folders the parent still uses and could print its buffered output
		// twice.
		_exit(127);
	}
	// The parent must give up its write ends, or the read ends would never reach end of file and
	// the loop below would not finish.
	close(pfd[1]);
	close(efd[1]);
	if (!opts.stdout_file.empty()) {
		close(pfd[0]);
		pfd[0] = -1;
	}
	run_result r{-1, "", ""};
	if (pid < 0) {
		if (pfd[0] >= 0)
			close(pfd[0]);
		close(efd[0]);
		return r;
	}
	// -1 means no time limit; a limit of 0 is already due on the first pass of the loop.
	long long deadline = opts.kill_after_us >= 0 ? now_us() + opts.kill_after_us : -1;
	long long held_until = opts.hold_output_us >= 0 ? now_us() + opts.hold_output_us : -1;
	bool killed = false;
	char buf[65536];
	// Each pass works out how long poll may sleep, then reads what has arrived. The loop ends when
	// both pipes have closed, not when a signal is sent, so output written before a kill is still
	// collected.
	for (;;) {
		int wait_ms = -1;
		if (deadline >= 0 && !killed) {
			long long left = deadline - now_us();
			if (left <= 0) {
				// The child is not waited for until after the loop, so its process id cannot have
				// been reused even if it has already ended.
				kill(pid, opts.kill_signal);
				killed = true;
			} else {
				// Rounded up to whole milliseconds: 1500 us left gives 2, and 1 us gives 1.
				// Rounding down would turn the last fraction into 0 and make the loop spin.
				wait_ms = static_cast<int>((left + 999) / 1000);
			}
		}
		if (opts.kill_when && !killed) {
			if (opts.kill_when()) {
				kill(pid, opts.kill_signal);
				killed = true;
			} else {
				// The condition has no event to wait for, so poll wakes at least every 5 ms to ask
				// again.
				wait_ms = wait_ms < 0 ? 5 : std::min(wait_ms, 5);
			}
		}
		bool held = false;
		// While output is held the program can block on a full pipe. INT_MAX stands in for "no
		// limit yet", since -1 would win the min and make poll sleep past the end of the hold.
		if (held_until >= 0) {
			long long left = held_until - now_us();
			held = left > 0;
			if (held)
				wait_ms = std::min(wait_ms < 0 ? INT_MAX : wait_ms,
				                   static_cast<int>((left + 999) / 1000));
		}
		// Both pipes are read until both are closed, so that a full
		// standard error never stalls the program. A held standard output
		// is left out of the poll (a negative descriptor is passed over).
		struct pollfd p[2] = {{held ? -1 : pfd[0], POLLIN, 0}, {efd[0], POLLIN, 0}};
		if (pfd[0] < 0 && efd[0] < 0)
			break;
		int pr = poll(p, 2, wait_ms);
		if (pr < 0 && errno == EINTR)
			continue;
		// A timeout only means that a deadline, the condition or the hold needs another look at
		// the top of the loop.
		if (pr <= 0)
			continue;
		// Any event leads to a read, not just POLLIN: when the writer is gone poll may report only
		// a hang-up, and the read returning 0 is what closes the descriptor.
		if (p[1].revents) {
			ssize_t n = read(efd[0], buf, sizeof buf);
			if (n > 0) {
				r.err.append(buf, static_cast<std::size_t>(n));
			} else if (!(n < 0 && errno == EINTR)) {
				close(efd[0]);
				efd[0] = -1;
			}
		}
		if (p[0].revents) {
			ssize_t n = read(pfd[0], buf, sizeof buf);
			if (n > 0) {
				r.out.append(buf, static_cast<std::size_t>(n));
				// The callback gets all output so far, not just the new piece, so text split
				// across two reads can still be found.
				if (opts.on_output)
					opts.on_output(r.out);
			} else if (!(n < 0 && errno == EINTR)) {
				close(pfd[0]);
				pfd[0] = -1;
			}
		}
	}
	int st = 0;
	while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
	}
	// A death by signal is reported as a shell does: signal 9 gives 137, signal 2 gives 130.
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
	// mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
	// own terminating zero. If it fails, root is not set.
	std::vector<char> b(tmpl.begin(), tmpl.end());
	b.push_back(0);
	if (mkdtemp(b.data()))
		root = b.data();
	// mkdtemp creates the folder for its owner alone; opening it lets a run as another user work
	// inside. chmod is not reduced by the umask.
	chmod(root.c_str(), 0777);
}

tmptree::~tmptree()
{
	std::error_code ec;
	// The iterator enters a folder only on the next increment, so the chmod in the loop body comes
	// in time for both the walk and the removal.
	if (!root.empty()) {
		// A test may have left a folder without write or search bits.
		for (auto it =
		             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
		     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
			if (it->is_directory(ec))
				chmod(it->path().c_str(), 0777);
		fs::remove_all(root, ec);
	}
}

run_result run_with_stdout(const std::string &exe, const std::string &cwd, const std::string &where,
                           const std::string &fifo)
{
	// Writes to /dev/full fail as on a full disk. Otherwise descriptor 3 opens the FIFO for
	// reading and writing so that opening 4 for writing does not block; closing 3 then leaves a
	// pipe without a reader. In the script $1 is the FIFO and $2 the program, and exec makes the
	// status the program's own.
	const std::string script =
		where == "full" ? "exec \"$2\" >/dev/full"
				: "mkfifo \"$1\" && exec 3<>\"$1\" 4>\"$1\" 3<&- && rm \"$1\" && exec \"$2\" >&4 4>&-";
	return run_prog("/bin/sh", {"-c", script, "sh", fifo, exe}, cwd);
}

// One word for /bin/sh: in single quotes, each quote inside closed, escaped
// and opened again. Appended in place, as GCC 12 takes the concatenation of
// temporaries for an overlapping copy (-Wrestrict) once it is inlined.
static void append_shell_word(std::string &to, const std::string &word)
{
	to += '\'';
	for (char c : word) {
		// For example, it's becomes 'it'\''s', which the shell reads back as one word.
		if (c == '\'')
			to += "'\\''";
		else
			to += c;
	}
	to += '\'';
}

run_result run_on_terminal(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd,
                           const std::string &locale)
{
	std::string command = "exec ";
	append_shell_word(command, exe);
	for (const std::string &a : args) {
		command += ' ';
		append_shell_word(command, a);
	}
	run_opts o;
	o.env = {"LC_ALL=" + locale};
	// -q drops script's own start and end messages, -e passes on the command's exit status, and
	// /dev/null takes the session log. The program's standard output and standard error both go to
	// the terminal, so both arrive in out.
	return run_prog("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, cwd, o);
}

run_result run_interrupted(const std::string &exe, const std::string &cwd, int sig, const std::string &after,
                           bool &sent)
{
	run_opts o;
	sent = false;
	// The shell says its number, then becomes exe.
	o.on_output = [&](const std::string &out) {
		// With the output "4711\nready" and after set to "ready", the signal goes to process 4711.
		// The search starts at the line end, so digits of the number cannot match. sent stops a
		// second signal, but a failed kill is tried again on the next output.
		std::size_t nl = out.find('\n');
		if (sent || nl == std::string::npos || out.find(after, nl) == std::string::npos)
			return;
		sent = kill(static_cast<pid_t>(std::atol(out.substr(0, nl).c_str())), sig) == 0;
	};
	// exec keeps the process id, so the number the shell printed is that of exe once it runs;
	// inside the script $0 is exe.
	run_result r = run_prog("/bin/sh", {"-c", "echo $$; exec \"$0\"", exe}, cwd, o);
	// Removes the number line. Without a newline find gives npos, npos + 1 wraps to 0, and nothing
	// is erased.
	r.out.erase(0, r.out.find('\n') + 1);
	return r;
}

#else   // _WIN32

bool running_as_root()
{
	return false;
}

bool can_drop_privileges()
{
	return false;
}

bool running_under_wine()
{
	HMODULE ntdll = GetModuleHandleA("ntdll.dll");
	// Wine's ntdll exports this function and the one in Windows does not.
	return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The environment block for CreateProcess with PATH replaced or extended.
static std::string environment_with_path(const run_opts &opts)
{
	std::string env, oldpath;
	char *block = GetEnvironmentStringsA();
	// The block is a row of zero-terminated strings closed by an empty one, which ends this loop
	// and is why one more zero is added at the end of env. Names are compared without case, as
	// Windows often spells it Path.
	for (char *e = block; e && *e; e += std::strlen(e) + 1) {
		if (_strnicmp(e, "PATH=", 5) == 0) {
			oldpath = e + 5;
			continue;
		}
		env += e;
		env += '\0';
	}
	if (block)
		FreeEnvironmentStringsA(block);
	if (!opts.path_set.empty() || !opts.path_prepend.empty())
		oldpath = !opts.path_set.empty() ? opts.path_set : opts.path_prepend + ";" + oldpath;
	env += "PATH=" + oldpath;
	env += '\0';
	for (const std::string &e : opts.env) {
		env += e;
		env += '\0';
	}
	env += '\0';
	return env;
}

// The programs write their messages to a text-mode stdout, which puts a CR
// before every LF; taking each CR LF back to LF gives exactly what the
// program wrote, so expectations read the same on every platform.
static std::string undo_text_mode(const std::string &s)
{
	std::string out;
	out.reserve(s.size());
	// Only a CR directly before an LF goes: a program's own CR LF is stored as CR CR LF and comes
	// back as CR LF, and a lone CR stays.
	for (std::size_t i = 0; i < s.size(); i++)
		if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
			out += s[i];
	return out;
}

run_result run_prog(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd,
                    const run_opts &opts)
{
	// Options that cannot be honoured are refused before anything starts, with the reason in out,
	// so a run never passes with its condition silently left out.
	if (opts.fsize_limit >= 0)
		return {-1, std::string("run_prog: ") + missing_feature(test_feature::file_size_limit) + "\n", ""};
	if (opts.as_nobody)
		return {-1, std::string("run_prog: ") + missing_feature(test_feature::drop_privileges) + "\n", ""};
	// Signal 9 is the one that has a counterpart here, TerminateProcess.
	if (opts.kill_signal != 9 || opts.kill_when || opts.hold_output_us >= 0)
		return {-1, std::string("run_prog: ") + missing_feature(test_feature::interrupt) + "\n", ""};
	if (!opts.stdout_file.empty() || opts.close_stdout)
		return {-1, "run_prog: standard output to a file or a closed pipe is POSIX only\n", ""};

	char full[4096];
	// Made absolute against the caller's folder, because the child starts in cwd. If the buffer is
	// too small the call returns the size it needs, and exe is used as given.
	DWORD n = GetFullPathNameA(exe.c_str(), sizeof full, full, nullptr);
	std::string app = n > 0 && n < sizeof full ? std::string(full) : exe;
	std::string cmd = proc_quoted_arg(app);
	for (const std::string &a : args) {
		cmd += ' ';
		cmd += proc_quoted_arg(a);
	}
	// Without changes a null block is passed to CreateProcess, and the child inherits the
	// environment as it stands.
	bool new_path = !opts.path_set.empty() || !opts.path_prepend.empty() || !opts.env.empty();
	std::string env = new_path ? environment_with_path(opts) : "";

	// Standard output goes to a temporary file that vanishes when closed:
	// read after the program ends, it needs no reader running beside it.
	SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
	char tmpdir[MAX_PATH + 1], tmpname[MAX_PATH + 1];
	if (!GetTempPathA(sizeof tmpdir, tmpdir) || !GetTempFileNameA(tmpdir, "out", 0, tmpname))
		return {-1, "run_prog: no temporary file for the output\n", ""};
	HANDLE out = CreateFileA(tmpname, GENERIC_READ | GENERIC_WRITE,
	                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, CREATE_ALWAYS,
	                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
	char errname[MAX_PATH + 1];
	if (!GetTempFileNameA(tmpdir, "err", 0, errname))
		std::strcpy(errname, "NUL");
	HANDLE errh = CreateFileA(errname, GENERIC_READ | GENERIC_WRITE,
	                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, CREATE_ALWAYS,
	                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
	HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
	                        nullptr);
	run_result r{-1, "", ""};
	if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE || errh == INVALID_HANDLE_VALUE) {
		if (out != INVALID_HANDLE_VALUE)
			CloseHandle(out);
		if (in != INVALID_HANDLE_VALUE)
			CloseHandle(in);
		if (errh != INVALID_HANDLE_VALUE)
			CloseHandle(errh);
		r.out = "run_prog: cannot open the output file\n";
		return r;
	}
	STARTUPINFOA si;
	std::memset(&si, 0, sizeof si);
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = in;
	si.hStdOutput = out;
	si.hStdError = errh;
	PROCESS_INFORMATION pi;
	// Under Wine a start now and then fails for a moment while the server
	// is busy; a few tries tell that apart from a program that is missing.
	bool started = false;
	DWORD err = 0;
	for (int attempt = 0; attempt < 5 && !started; attempt++) {
		if (attempt > 0)
			Sleep(200);
		// TRUE lets the child inherit the three handles, which sa marked as inheritable. With no
		// Unicode flag set, env is read as the ANSI block it is.
		started = CreateProcessA(app.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0,
		                         new_path ? env.data() : nullptr, cwd.c_str(), &si, &pi);
		// Saved at once, since the Sleep and CloseHandle calls that follow may overwrite the last
		// error.
		if (!started)
			err = GetLastError();
	}
	if (!started) {
		CloseHandle(out);
		CloseHandle(in);
		CloseHandle(errh);
		r.out = "run_prog: cannot start " + app + " (error " + std::to_string(err) + ")\n";
		return r;
	}
	CloseHandle(pi.hThread);
	DWORD wait = opts.kill_after_us >= 0 ? static_cast<DWORD>((opts.kill_after_us + 999) / 1000) : INFINITE;
	if (WaitForSingleObject(pi.hProcess, wait) == WAIT_TIMEOUT) {
		TerminateProcess(pi.hProcess, 128 + 9);   // as a SIGKILL shows on POSIX
		// TerminateProcess returns before the process is gone; without this wait the exit code
		// could still read as "running".
		WaitForSingleObject(pi.hProcess, INFINITE);
	}
	DWORD code = 0;
	if (GetExitCodeProcess(pi.hProcess, &code))
		r.status = static_cast<int>(code);
	CloseHandle(pi.hProcess);
	CloseHandle(in);
	std::string raw;
	char buf[65536];
	DWORD got;
	// The child's inherited handle shares its file position with this one, so it stands after the
	// last byte written and must go back to the start.
	SetFilePointer(out, 0, nullptr, FILE_BEGIN);
	while (ReadFile(out, buf, sizeof buf, &got, nullptr) && got > 0)
		raw.append(buf, got);
	CloseHandle(out);
	r.out = undo_text_mode(raw);
	raw.clear();
	SetFilePointer(errh, 0, nullptr, FILE_BEGIN);
	while (ReadFile(errh, buf, sizeof buf, &got, nullptr) && got > 0)
		raw.append(buf, got);
	CloseHandle(errh);
	r.err = undo_text_mode(raw);
	// Here the callback runs once, after the program has ended, not while output arrives as on
	// POSIX.
	if (opts.on_output)
		opts.on_output(r.out);
	return r;
}

tmptree::tmptree()
{
	char base[MAX_PATH + 1];
	DWORD n = GetTempPathA(sizeof base, base);
	std::string dir = n > 0 && n < sizeof base ? std::string(base) : std::string(".\\");
	static unsigned serial;
	// The process id separates test programs running side by side and the static serial separates
	// trees within one. CreateDirectory fails on a name that is taken, so the next number is
	// tried; after 1000 failures root stays empty.
	for (int tries = 0; tries < 1000 && root.empty(); tries++) {
		std::string cand = dir + "hosttest." + std::to_string(GetCurrentProcessId()) + "." +
		                   std::to_string(++serial);
		if (CreateDirectoryA(cand.c_str(), nullptr))
			root = cand;
	}
	for (char &c : root)
		if (c == '\\')
			c = '/';
}

tmptree::~tmptree()
{
	std::error_code ec;
	if (!root.empty()) {
		// A test may have left files read-only, which Windows will not remove.
		for (auto it = fs::recursive_directory_iterator(root, ec);
		     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
			SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
		fs::remove_all(root, ec);
	}
}

run_result run_with_stdout(const std::string &, const std::string &, const std::string &, const std::string &)
{
	return {-1, "run_prog: standard output to a full disk or a closed pipe is POSIX only\n", ""};
}

run_result run_on_terminal(const std::string &, const std::vector<std::string> &, const std::string &,
                           const std::string &)
{
	return {-1, std::string("run_prog: ") + missing_feature(test_feature::terminal) + "\n", ""};
}

run_result run_interrupted(const std::string &, const std::string &, int, const std::string &, bool &sent)
{
	sent = false;
	return {-1, std::string("run_prog: ") + missing_feature(test_feature::interrupt) + "\n", ""};
}

#endif

bool locale_exists(const char *name)
{
	// Copied into a string because the next setlocale call may overwrite the returned text. The
	// old locale is put back whether or not the trial succeeded.
	std::string was = std::setlocale(LC_CTYPE, nullptr);
	bool there = std::setlocale(LC_CTYPE, name) != nullptr;
	std::setlocale(LC_CTYPE, was.c_str());
	return there;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

bool file_exists(const std::string &path)
{
#ifdef _WIN32
	return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
	struct stat st;
	// lstat does not follow links, so a symbolic link counts as existing even when its target is
	// gone.
	return lstat(path.c_str(), &st) == 0;
#endif
}

bool make_fifo(const std::string &path)
{
#ifdef _WIN32
	(void)path;
	return false;
#else
	return mkfifo(path.c_str(), 0666) == 0;
#endif
}

// Describes a folder's contents as text, so two states can be compared as strings: "sub/" for a
// folder, "a -> b" for a link, "a.txt: hi" for a file holding hi.
std::string tree_snapshot(const std::string &root)
{
	std::vector<std::string> entries;
	std::error_code ec;
	for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
	     it.increment(ec)) {
		std::string rel = fs::relative(it->path(), root, ec).generic_string();
		// Links are tested first, because is_directory follows them and would list a link to a
		// folder as a folder.
		if (it->is_symlink(ec))
			entries.push_back(rel + " -> " + fs::read_symlink(it->path(), ec).generic_string());
		else if (it->is_directory(ec))
			entries.push_back(rel + "/");
		else
			entries.push_back(rel + ": " + read_file(it->path().string()));
	}
	// Folder iteration has no fixed order; sorting makes equal trees give equal text.
	std::sort(entries.begin(), entries.end());
	std::string all;
	for (const std::string &e : entries)
		all += e + "\n";
	return all;
}

// Reports the owner of a link itself, not of its target. If the path cannot be examined, ids keeps
// its initial values.
owner_ids owner_of(const std::string &path)
{
	owner_ids ids;
#ifndef _WIN32
	struct stat st;
	if (lstat(path.c_str(), &st) == 0) {
		ids.uid = static_cast<long>(st.st_uid);
		ids.gid = static_cast<long>(st.st_gid);
	}
#else
	(void)path;
#endif
	return ids;
}

bool set_owner(const std::string &path, owner_ids ids)
{
#ifndef _WIN32
	// Acts on a link itself, matching what owner_of reads.
	return lchown(path.c_str(), static_cast<uid_t>(ids.uid), static_cast<gid_t>(ids.gid)) == 0;
#else
	(void)path, (void)ids;
	return false;
#endif
}

double run_timed(const std::string &exe, const std::vector<std::string> &args, const std::string &cwd)
{
	// run_prog drains the program's standard output as it comes, as a
	// console log or a | tee would: a program that held its lines back, or
	// wrote them one byte at a time, pays for it in this time.
	auto t0 = std::chrono::steady_clock::now();
	// The result is dropped, so a run that fails to start still yields a time; the figure includes
	// starting the process and waiting for its end.
	run_prog(exe, args, cwd);
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double durable_copy_timed(const std::vector<std::string> &files, const std::string &dest, const std::string &cwd)
{
	std::vector<std::string> cp = files, copies;
	// The trailing slash makes cp fail unless dest is a folder, so a single file is never copied
	// to a file named dest. The list for sync follows the names cp gives: a/x.txt with dest d
	// becomes d/x.txt.
	cp.push_back(dest + "/");
	for (const std::string &f : files)
		copies.push_back(dest + "/" + fs::path(f).filename().string());
	return run_timed("/bin/cp", cp, cwd) + run_timed("/bin/sync", copies, cwd);
}
