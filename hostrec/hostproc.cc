#include "hostproc.h"

#include "hostsignal.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTPROC_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HOSTPROC_SANITIZED 1
#endif
#endif

bool proc_limits_hold()
{
#ifdef HOSTPROC_SANITIZED
	return false;
#else
	return true;
#endif
}

std::string proc_quoted_arg(const std::string &arg)
{
	if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
		return arg;
	std::string q = "\"";
	std::size_t slashes = 0;
	for (char c : arg) {
		if (c == '\\') {
			slashes++;
			continue;
		}
		q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
		slashes = 0;
		q += c;
	}
	q.append(slashes * 2, '\\');
	return q + '"';
}

std::string proc_env(const char *name)
{
	const char *v = std::getenv(name);
	return v ? v : "";
}

namespace {

using steady = std::chrono::steady_clock;

// Milliseconds left until end, never below 0.
int left_ms(steady::time_point end)
{
	auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady::now()).count();
	return ms < 0 ? 0 : static_cast<int>(ms);
}

// A copy ends of itself after a reply, once the memory it keeps has grown
// by this much: the next request starts another, so that each archive has
// (nearly) the whole limit. The memory is looked at after every few
// requests: each look costs about what the reading of a small archive does.
constexpr long long retire_growth = proc_memory / 4;
constexpr unsigned retire_look_every = 16;

// Appends what fits of n bytes to s, which holds at most keep.
void keep_some(std::string &s, const char *p, std::size_t n, std::size_t keep)
{
	if (s.size() < keep)
		s.append(p, n < keep - s.size() ? n : keep - s.size());
}

}   // namespace

#ifdef _WIN32

#include <cwchar>
#include <new>
#include <thread>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace {

// The environment variable that tells a copy it was started as a helper,
// and its value, which names how requests and replies go: a frame of four
// bytes of length (low byte first) and the bytes, each way, and a reply's
// first byte '-'. No user sets it by accident.
const wchar_t helper_marker[] = L"HOSTPROC_HELPER_PROTOCOL";
const wchar_t helper_protocol[] = L"frames-1";

// The status with which a copy that ran out of memory ends.
constexpr DWORD out_of_memory_status = 86;

// The helper that main named, the only one a copy can be started for.
proc_helper *named_helper = nullptr;

bool write_all(HANDLE h, const char *p, std::size_t n)
{
	while (n > 0) {
		DWORD w = 0;
		DWORD ask = n < (1u << 20) ? static_cast<DWORD>(n) : 1u << 20;
		if (!WriteFile(h, p, ask, &w, nullptr) || w == 0)
			return false;
		p += w;
		n -= w;
	}
	return true;
}

bool read_all(HANDLE h, char *p, std::size_t n)
{
	while (n > 0) {
		DWORD r = 0;
		DWORD ask = n < (1u << 20) ? static_cast<DWORD>(n) : 1u << 20;
		if (!ReadFile(h, p, ask, &r, nullptr) || r == 0)
			return false;
		p += r;
		n -= r;
	}
	return true;
}

bool send_frame(HANDLE h, const std::string &s)
{
	std::string frame(4, '\0');
	for (int i = 0; i < 4; i++)
		frame[i] = static_cast<char>(s.size() >> (8 * i));
	frame += s;
	return write_all(h, frame.data(), frame.size());
}

bool receive_frame(HANDLE h, std::string &s)
{
	unsigned char len[4];
	if (!read_all(h, reinterpret_cast<char *>(len), 4))
		return false;
	std::size_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<std::size_t>(len[3]) << 24;
	s.resize(n);
	return read_all(h, s.data(), n);
}

void no_memory()
{
	_exit(static_cast<int>(out_of_memory_status));
}

// The memory this process has committed, in bytes; -1 when it cannot be
// told.
long long committed()
{
	// The commit charge, which Windows tells as PagefileUsage too (and
	// Wine only as that).
	PROCESS_MEMORY_COUNTERS c = {};
	c.cb = sizeof c;
	if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c))
		return -1;
	return static_cast<long long>(c.PagefileUsage);
}

BOOL WINAPI owners_event(DWORD)
{
	return TRUE;
}

// The copy's loop: requests come on its standard input, replies go out on
// its standard output, until the owner closes the one.
[[noreturn]] void serve(proc_helper &h)
{
	// An interrupt, a Ctrl-Break or the console's closing is the owner's
	// to answer; a crash ends the copy without a window that waits for
	// someone.
	SetConsoleCtrlHandler(owners_event, TRUE);
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
	std::set_new_handler(no_memory);
	HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
	HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
	long long start = committed();
	std::string request;
	// The reply's first byte says whether the copy ends after it.
	for (unsigned n = 1; receive_frame(in, request); n++) {
		std::string reply(1, '-');
		reply += h.answer(request);
		bool retire = start >= 0 && n % retire_look_every == 0 && committed() - start > retire_growth;
		if (retire)
			reply[0] = 'R';
		if (!send_frame(out, reply) || retire)
			break;
	}
	_exit(0);
}

// The processor time that process has taken, in units of 100 ns.
long long cpu_of(HANDLE process)
{
	FILETIME made, gone, kernel, user;
	if (!GetProcessTimes(process, &made, &gone, &kernel, &user))
		return 0;
	auto ticks = [](FILETIME t) { return static_cast<long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
	return ticks(kernel) + ticks(user);
}

// This program's own path, as Windows gives it.
std::wstring own_path()
{
	std::wstring path(MAX_PATH, L'\0');
	for (;;) {
		DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
		if (n == 0)
			return L"";
		if (n < path.size()) {
			path.resize(n);
			return path;
		}
		path.resize(path.size() * 2);
	}
}

std::string utf8_of_wide(const std::wstring &w)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
	std::string s(static_cast<std::size_t>(n), '\0');
	WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
	return s;
}

std::wstring wide_of_utf8(const std::string &s)
{
	int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0);
	std::wstring w(static_cast<std::size_t>(n), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), w.data(), n);
	return w;
}

// Two pipes whose ends a started program may inherit, or none (false)
// when either cannot be made.
bool make_pipes(HANDLE &a_r, HANDLE &a_w, HANDLE &b_r, HANDLE &b_w)
{
	SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
	if (!CreatePipe(&a_r, &a_w, &sa, 0))
		return false;
	if (CreatePipe(&b_r, &b_w, &sa, 0))
		return true;
	CloseHandle(a_r);
	CloseHandle(a_w);
	return false;
}

// A job that holds the copy: the memory it may commit, and its end when
// the job is closed (by helper_stop, or as this program ends).
HANDLE helper_job()
{
	HANDLE job = CreateJobObjectW(nullptr, nullptr);
	if (!job)
		return nullptr;
	JOBOBJECT_EXTENDED_LIMIT_INFORMATION lim = {};
	lim.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
	                                       JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
	                                       JOB_OBJECT_LIMIT_PROCESS_MEMORY;
	lim.ProcessMemoryLimit = static_cast<SIZE_T>(proc_memory);
	if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &lim, sizeof lim)) {
		CloseHandle(job);
		return nullptr;
	}
	return job;
}

void forget(proc_helper &h)
{
	for (void **handle : {&h.process, &h.job, &h.to, &h.from})
		if (*handle) {
			CloseHandle(*handle);
			*handle = nullptr;
		}
	h.pid = -1;
}

bool helper_start(proc_helper &h)
{
	std::wstring self = own_path();
	if (self.empty())
		return false;
	HANDLE job = helper_job();
	if (!job)
		return false;
	HANDLE down_r, down_w, up_r, up_w;
	if (!make_pipes(down_r, down_w, up_r, up_w)) {
		CloseHandle(job);
		return false;
	}
	// Only the copy's ends go to it.
	SetHandleInformation(down_w, HANDLE_FLAG_INHERIT, 0);
	SetHandleInformation(up_r, HANDLE_FLAG_INHERIT, 0);
	STARTUPINFOW si = {};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = down_r;
	si.hStdOutput = up_w;
	si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	std::wstring cmd = wide_of_utf8(proc_quoted_arg(utf8_of_wide(self)));
	PROCESS_INFORMATION pi = {};
	// The marker is in the environment the copy inherits, only while it is
	// started.
	SetEnvironmentVariableW(helper_marker, helper_protocol);
	BOOL started = CreateProcessW(self.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
	                              nullptr, &si, &pi);
	SetEnvironmentVariableW(helper_marker, nullptr);
	CloseHandle(down_r);
	CloseHandle(up_w);
	if (!started) {
		CloseHandle(down_w);
		CloseHandle(up_r);
		CloseHandle(job);
		return false;
	}
	// A copy that cannot be held by the job does not run.
	if (!AssignProcessToJobObject(job, pi.hProcess)) {
		TerminateProcess(pi.hProcess, 1);
		WaitForSingleObject(pi.hProcess, INFINITE);
		CloseHandle(pi.hProcess);
		CloseHandle(pi.hThread);
		CloseHandle(down_w);
		CloseHandle(up_r);
		CloseHandle(job);
		return false;
	}
	ResumeThread(pi.hThread);
	CloseHandle(pi.hThread);
	h.pid = static_cast<int>(pi.dwProcessId);
	h.process = pi.hProcess;
	h.job = job;
	h.to = down_w;
	h.from = up_r;
	return true;
}

// How the copy that ended ended, for its owner.
proc_asked ended(proc_helper &h)
{
	DWORD code = 0;
	if (WaitForSingleObject(h.process, 2000) == WAIT_OBJECT_0 && GetExitCodeProcess(h.process, &code) &&
	    code == out_of_memory_status)
		return asked_no_memory;
	return asked_died;
}

// One request and its reply. The owner looks every few milliseconds
// whether the reply has come, the copy has ended, an interrupt came, or
// the request has had its processor time or its time on the clock.
proc_asked exchange(proc_helper &h, const std::string &request, std::string &reply, steady::time_point end)
{
	long long cpu_start = cpu_of(h.process);
	if (!send_frame(h.to, request))
		return asked_died;
	for (;;) {
		DWORD waiting = 0;
		if (!PeekNamedPipe(h.from, nullptr, 0, nullptr, &waiting, nullptr))
			return ended(h);
		if (waiting > 0)
			return receive_frame(h.from, reply) && !reply.empty() ? asked_ok : ended(h);
		if (WaitForSingleObject(h.process, 5) == WAIT_OBJECT_0) {
			// A reply may have come just before the copy ended.
			if (PeekNamedPipe(h.from, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0)
				continue;
			return interrupted() ? asked_interrupted : ended(h);
		}
		if (interrupted())
			return asked_interrupted;
		if (left_ms(end) == 0 || cpu_of(h.process) - cpu_start > proc_cpu_seconds * 10000000LL)
			return asked_no_time;
	}
}

// Reads the pipe h to its end into s, keeping keep bytes.
void drain(HANDLE h, std::string *s, std::size_t keep)
{
	char buf[16384];
	DWORD got;
	while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
		keep_some(*s, buf, got, keep);
}

bool is_file(const std::string &path)
{
	DWORD a = GetFileAttributesA(path.c_str());
	return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}   // namespace

void helper_serve_here(proc_helper &h)
{
	named_helper = &h;
	wchar_t value[16];
	DWORD n = GetEnvironmentVariableW(helper_marker, value, 16);
	if (n == 0 || n >= 16 || std::wcscmp(value, helper_protocol) != 0)
		return;
	// What this copy starts is no helper.
	SetEnvironmentVariableW(helper_marker, nullptr);
	serve(h);
}

bool helper_possible()
{
	return named_helper != nullptr;
}

proc_asked helper_ask(proc_helper &h, const std::string &request, std::string &reply, int wall_ms)
{
	if (&h != named_helper)
		return asked_no_helper;
	if (h.pid < 0 && !helper_start(h))
		return asked_no_helper;
	proc_asked why = exchange(h, request, reply, steady::now() + std::chrono::milliseconds(wall_ms));
	if (why == asked_ok) {
		// A copy that ends after this reply is gone before the next.
		if (reply[0] == 'R') {
			WaitForSingleObject(h.process, INFINITE);
			forget(h);
		}
		reply.erase(0, 1);
		return why;
	}
	// The copy is gone, or is to go; the job's end is its end.
	TerminateJobObject(h.job, 1);
	WaitForSingleObject(h.process, INFINITE);
	forget(h);
	return why;
}

void helper_stop(proc_helper &h)
{
	if (h.pid < 0)
		return;
	// The copy ends at the end of its requests.
	CloseHandle(h.to);
	h.to = nullptr;
	if (WaitForSingleObject(h.process, 5000) != WAIT_OBJECT_0)
		TerminateJobObject(h.job, 1);
	WaitForSingleObject(h.process, INFINITE);
	forget(h);
}

proc_output proc_run(const std::string &program, const std::vector<std::string> &args, std::size_t keep, int wall_ms)
{
	proc_output r;
	// The job holds the program and whatever it starts: its limits are the
	// program's, and closing it ends them all.
	HANDLE job = CreateJobObjectA(nullptr, nullptr);
	if (!job)
		return r;
	JOBOBJECT_EXTENDED_LIMIT_INFORMATION lim = {};
	lim.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
	                                       JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
	lim.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME;
	lim.ProcessMemoryLimit = static_cast<SIZE_T>(proc_memory);
	lim.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = proc_cpu_seconds * 10000000LL;
	SetInformationJobObject(job, JobObjectExtendedLimitInformation, &lim, sizeof lim);
	SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
	HANDLE out_r, out_w, err_r, err_w;
	if (!make_pipes(out_r, out_w, err_r, err_w)) {
		CloseHandle(job);
		return r;
	}
	SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
	SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);
	HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
	                         nullptr);
	STARTUPINFOA si = {};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = nul;
	si.hStdOutput = out_w;
	si.hStdError = err_w;
	std::string cmd = proc_quoted_arg(program);
	for (const std::string &a : args)
		cmd += " " + proc_quoted_arg(a);
	PROCESS_INFORMATION pi = {};
	r.started = CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
	                           nullptr, &si, &pi);
	CloseHandle(out_w);
	CloseHandle(err_w);
	if (nul != INVALID_HANDLE_VALUE)
		CloseHandle(nul);
	if (!r.started) {
		CloseHandle(out_r);
		CloseHandle(err_r);
		CloseHandle(job);
		return r;
	}
	AssignProcessToJobObject(job, pi.hProcess);
	ResumeThread(pi.hThread);
	CloseHandle(pi.hThread);
	// A pipe is read by a thread of its own, so that neither fills while
	// the other is read.
	std::thread out_reader(drain, out_r, &r.out, keep);
	std::thread err_reader(drain, err_r, &r.err, keep);
	auto end = steady::now() + std::chrono::milliseconds(wall_ms);
	DWORD waited;
	while ((waited = WaitForSingleObject(pi.hProcess, 50)) == WAIT_TIMEOUT) {
		if (interrupted()) {
			r.interrupted = true;
			break;
		}
		if (left_ms(end) == 0) {
			r.timed_out = true;
			break;
		}
	}
	if (waited != WAIT_OBJECT_0)
		TerminateJobObject(job, 1);
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD code = 0;
	if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code)) {
		JOBOBJECT_BASIC_ACCOUNTING_INFORMATION acc = {};
		QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &acc, sizeof acc, nullptr);
		// A program past its processor time is ended by the job, with
		// this status.
		if (code == static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA) || acc.TotalTerminatedProcesses > 0)
			r.no_time = true;
		else
			r.status = static_cast<int>(code);
	}
	CloseHandle(pi.hProcess);
	// Whatever the program started goes with the job; then the pipes end.
	CloseHandle(job);
	out_reader.join();
	err_reader.join();
	CloseHandle(out_r);
	CloseHandle(err_r);
	return r;
}

std::string proc_find(const std::string &name)
{
	if (name.find_first_of("/\\:") != std::string::npos)
		return is_file(name) ? name : is_file(name + ".exe") ? name + ".exe" : "";
	std::string path = proc_env("PATH");
	std::size_t b = 0;
	while (b <= path.size()) {
		std::size_t e = path.find(';', b);
		if (e == std::string::npos)
			e = path.size();
		std::string dir = path.substr(b, e - b);
		b = e + 1;
		if (dir.empty())
			continue;
		if (dir.back() != '\\' && dir.back() != '/')
			dir += '\\';
		for (const char *ext : {"", ".exe"})
			if (is_file(dir + name + ext))
				return dir + name + ext;
	}
	return "";
}

#else

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// The status with which a copy that ran out of memory ends.
constexpr int out_of_memory_status = 86;

// The status with which a copy that ended of itself ends.
constexpr int retired_status = 0;

// Where this process's address space is told, opened once (-1 where it
// cannot be told).
int open_statm()
{
#ifdef __linux__
	return open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
#else
	return -1;
#endif
}

// The address space this process has now, in bytes, read from fd of
// open_statm; -1 when it cannot be told.
long long address_space(int fd)
{
	char buf[64] = {};
	ssize_t n = fd < 0 ? -1 : pread(fd, buf, sizeof buf - 1, 0);
	long long pages = n > 0 ? std::atoll(buf) : -1;
	return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

// In a process just started by fork: it goes when its parent does, writes
// no core, and takes at most memory bytes of address space (none: -1).
// A program it then starts is built without a sanitizer, whose shadow
// memory only a copy of this program keeps.
void limit_child(long long memory, bool starts_program)
{
#ifdef __linux__
	prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
	rlimit none = {0, 0};
	setrlimit(RLIMIT_CORE, &none);
	if (memory > 0 && (starts_program || proc_limits_hold())) {
		rlimit as = {static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
		setrlimit(RLIMIT_AS, &as);
	}
}

// Waits for the child pid to end; its status.
int reap(int pid)
{
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return status;
}

// A pipe's two ends, made so that no program started later inherits them.
bool make_pipe(int fds[2])
{
	return pipe2(fds, O_CLOEXEC) == 0;
}

// Two pipes, or none (false) when either cannot be made.
bool make_pipes(int a[2], int b[2])
{
	if (!make_pipe(a))
		return false;
	if (make_pipe(b))
		return true;
	close(a[0]);
	close(a[1]);
	return false;
}

bool write_all(int fd, const char *p, std::size_t n)
{
	while (n > 0) {
		ssize_t w = write(fd, p, n);
		if (w < 0 && errno == EINTR && !interrupted())
			continue;
		if (w <= 0)
			return false;
		p += w;
		n -= static_cast<std::size_t>(w);
	}
	return true;
}

// Reads exactly n bytes of fd into p; false at its end or a failure.
bool read_all(int fd, char *p, std::size_t n)
{
	while (n > 0) {
		ssize_t r = read(fd, p, n);
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			return false;
		p += r;
		n -= static_cast<std::size_t>(r);
	}
	return true;
}

bool send_frame(int fd, const std::string &s)
{
	std::string frame(4, '\0');
	for (int i = 0; i < 4; i++)
		frame[i] = static_cast<char>(s.size() >> (8 * i));
	frame += s;
	return write_all(fd, frame.data(), frame.size());
}

// A frame's length, then its bytes. Most frames come whole in the first
// read, which asks for more than the length.
bool receive_frame(int fd, std::string &s)
{
	char buf[4096];
	std::size_t got = 0;
	while (got < 4) {
		ssize_t r = read(fd, buf + got, sizeof buf - got);
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			return false;
		got += static_cast<std::size_t>(r);
	}
	auto *len = reinterpret_cast<unsigned char *>(buf);
	std::size_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<std::size_t>(len[3]) << 24;
	if (got - 4 > n)
		return false;
	s.assign(buf + 4, got - 4);
	std::size_t have = s.size();
	s.resize(n);
	return read_all(fd, s.data() + have, n - have);
}

// Gives the copy proc_cpu_seconds of processor time from now on. While it
// waits for a request it takes none, so the timer needs no stopping.
void arm_cpu()
{
	itimerval t = {};
	t.it_value.tv_sec = proc_cpu_seconds;
	setitimer(ITIMER_PROF, &t, nullptr);
}

void no_memory()
{
	_exit(out_of_memory_status);
}

[[noreturn]] void serve(proc_helper &h, int in, int out)
{
	for (int sig : {SIGINT, SIGTERM, SIGHUP})
		std::signal(sig, SIG_IGN);
	for (int sig : {SIGPROF, SIGXCPU, SIGPIPE})
		std::signal(sig, SIG_DFL);
	std::set_new_handler(no_memory);
	// The archive reader turns each member's DOS time into a calendar
	// time, which the C library answers by looking at the local time
	// zone's file again each time; the copy shows no time, so UTC does.
	setenv("TZ", "UTC0", 1);
	tzset();
	int statm = open_statm();
	long long start = address_space(statm);
	std::string request;
	// The reply's first byte says whether the copy ends after it.
	for (unsigned n = 1; receive_frame(in, request); n++) {
		arm_cpu();
		std::string reply(1, '-');
		reply += h.answer(request);
		bool retire = start >= 0 && n % retire_look_every == 0 && address_space(statm) - start > retire_growth;
		if (retire)
			reply[0] = 'R';
		if (!send_frame(out, reply) || retire)
			break;
	}
	_exit(retired_status);
}

bool helper_start(proc_helper &h)
{
	int down[2], up[2];
	if (!make_pipes(down, up))
		return false;
	// The limit is counted from what the copy is when it starts.
	int statm = open_statm();
	long long now = address_space(statm);
	if (statm >= 0)
		close(statm);
	int pid = fork();
	if (pid == 0) {
		close(down[1]);
		close(up[0]);
		limit_child(now < 0 ? -1 : now + proc_memory, false);
		serve(h, down[0], up[1]);
	}
	close(down[0]);
	close(up[1]);
	if (pid < 0) {
		close(down[1]);
		close(up[0]);
		return false;
	}
	h.pid = pid;
	h.to = down[1];
	h.from = up[0];
	return true;
}

// How the copy that ended with status ended, for its owner.
proc_asked ended(int status)
{
	if (WIFSIGNALED(status)) {
		int sig = WTERMSIG(status);
		if (sig == SIGPROF || sig == SIGXCPU)
			return asked_no_time;
		return asked_died;
	}
	if (WIFEXITED(status) && WEXITSTATUS(status) == out_of_memory_status)
		return asked_no_memory;
	return asked_died;
}

void forget(proc_helper &h)
{
	if (h.to >= 0)
		close(h.to);
	close(h.from);
	h.pid = h.to = h.from = -1;
}

// One request and its reply; asked_died when the copy went.
proc_asked exchange(proc_helper &h, const std::string &request, std::string &reply, steady::time_point end)
{
	if (!send_frame(h.to, request))
		return interrupted() ? asked_interrupted : asked_died;
	for (;;) {
		pollfd p = {h.from, POLLIN, 0};
		int n = poll(&p, 1, left_ms(end));
		if (n > 0)
			return receive_frame(h.from, reply) && !reply.empty() ? asked_ok : asked_died;
		if (n < 0 && errno != EINTR)
			return asked_died;
		if (interrupted())
			return asked_interrupted;
		if (n == 0)
			return asked_no_time;
	}
}

}   // namespace

void helper_serve_here(proc_helper &)
{
}

bool helper_possible()
{
	return true;
}

proc_asked helper_ask(proc_helper &h, const std::string &request, std::string &reply, int wall_ms)
{
	if (h.pid < 0 && !helper_start(h))
		return asked_no_helper;
	proc_asked why = exchange(h, request, reply, steady::now() + std::chrono::milliseconds(wall_ms));
	if (why == asked_ok) {
		// A copy that ends after this reply is gone before the next.
		if (reply[0] == 'R') {
			reap(h.pid);
			forget(h);
		}
		reply.erase(0, 1);
		return why;
	}
	// The copy is gone, or is to go: what it ended by tells why.
	kill(h.pid, SIGKILL);
	int status = reap(h.pid);
	forget(h);
	return why == asked_died ? ended(status) : why;
}

void helper_stop(proc_helper &h)
{
	if (h.pid < 0)
		return;
	// The copy ends at the end of its requests.
	close(h.to);
	h.to = -1;
	reap(h.pid);
	forget(h);
}

proc_output proc_run(const std::string &program, const std::vector<std::string> &args, std::size_t keep, int wall_ms)
{
	proc_output r;
	std::vector<char *> argv;
	argv.push_back(const_cast<char *>(program.c_str()));
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	int out[2], err[2];
	if (!make_pipes(out, err))
		return r;
	int nul = open("/dev/null", O_RDONLY | O_CLOEXEC);
	int pid = fork();
	if (pid == 0) {
		// Only what is safe between fork and exec from here on.
		if (nul < 0 || dup2(nul, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0)
			_exit(127);
		limit_child(proc_memory, true);
		rlimit cpu = {proc_cpu_seconds, proc_cpu_seconds + 1};
		setrlimit(RLIMIT_CPU, &cpu);
		// What this program catches or ignores is its own.
		for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
			std::signal(sig, SIG_DFL);
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	if (nul >= 0)
		close(nul);
	close(out[1]);
	close(err[1]);
	if (pid < 0) {
		close(out[0]);
		close(err[0]);
		return r;
	}
	r.started = true;
	auto end = steady::now() + std::chrono::milliseconds(wall_ms);
	pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
	std::string *into[2] = {&r.out, &r.err};
	int open_pipes = 2;
	char buf[16384];
	bool stopped = false;
	while (open_pipes > 0) {
		int n = poll(p, 2, left_ms(end));
		if (n < 0 && errno != EINTR)
			break;
		if (interrupted()) {
			r.interrupted = stopped = true;
			break;
		}
		if (n == 0) {
			r.timed_out = stopped = true;
			break;
		}
		for (int i = 0; i < 2 && n > 0; i++) {
			if (p[i].fd < 0 || !p[i].revents)
				continue;
			ssize_t got = read(p[i].fd, buf, sizeof buf);
			if (got < 0 && errno == EINTR)
				continue;
			if (got <= 0) {
				close(p[i].fd);
				p[i].fd = -1;
				open_pipes--;
				continue;
			}
			keep_some(*into[i], buf, static_cast<std::size_t>(got), keep);
		}
	}
	if (stopped)
		kill(pid, SIGKILL);
	int status = reap(pid);
	for (pollfd &q : p)
		if (q.fd >= 0)
			close(q.fd);
	if (WIFEXITED(status) && !stopped)
		r.status = WEXITSTATUS(status);
	if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) && !stopped)
		r.no_time = true;
	return r;
}

std::string proc_find(const std::string &name)
{
	auto runnable = [](const std::string &p) {
		struct stat st;
		return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
	};
	if (name.find('/') != std::string::npos)
		return runnable(name) ? name : "";
	std::string path = proc_env("PATH");
	std::size_t b = 0;
	while (b <= path.size() && !name.empty()) {
		std::size_t e = path.find(':', b);
		if (e == std::string::npos)
			e = path.size();
		std::string dir = path.substr(b, e - b);
		b = e + 1;
		std::string p = dir.empty() ? std::string(".") : dir;
		p += '/';
		p += name;
		if (runnable(p))
			return p;
	}
	return "";
}

#endif
