#include "console.h"

#include "cp437.h"
#include "iofault.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Between two flushes of progress text, or of a paced console's lines.
static constexpr std::chrono::milliseconds progress_gap{100};

// What a paced console holds at most: a few hundred lines, one write.
static constexpr std::size_t paced_batch = 1 << 16;

struct console_state {
	std::chrono::steady_clock::time_point last_flush;   // zero: none yet
	int tty;                                            // standard output is a terminal: 1, not: 0, unknown: -1
	int kind[2];                                        // console_kind of standard output and error; -1 unknown
	bool paced;                                         // console_pace() was asked for
	int write_error;                                    // errno of the paced writer's first failed write, or 0
	std::FILE *input;                                   // the input console_before_read last saw ...
	bool input_waits;                                   // ... and whether a read of it could wait
};
static console_state console;
static const char *tool_name = "hosttools";

void console_tool(const char *name)
{
	tool_name = name;
}

const char *console_tool_name()
{
	return tool_name;
}

// The buffering of standard output may only be chosen before its first
// use, so a second run in the same process (a test, a fuzzer) keeps it.
static bool unheld_stdout()
{
#ifdef _WIN32
	return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0;
#else
	return std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ) == 0;
#endif
}

void console_start()
{
	static const bool chosen = unheld_stdout();
	(void)chosen;
	console = {};
	console.tty = -1;
	console.kind[0] = console.kind[1] = -1;
}

// Descriptor 1 itself: a paced stdout is a stream of its own, with none.
static bool stdout_is_tty()
{
	if (console.tty < 0)
		console.tty = isatty(1) ? 1 : 0;
	return console.tty == 1;
}

#ifndef _WIN32
// Whether the locale the user chose has UTF-8 for its characters. The C
// library's own locale is put back at once: the tools compare and fold
// names by their bytes, and print numbers as the "C" locale does.
static bool locale_is_utf8()
{
	const char *was = std::setlocale(LC_CTYPE, nullptr);
	std::string keep = was ? was : "C";
	bool utf8 = false;
	if (std::setlocale(LC_CTYPE, "")) {
		const char *set = nl_langinfo(CODESET);
		utf8 = set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
	}
	std::setlocale(LC_CTYPE, keep.c_str());
	return utf8;
}
#endif

static console_kind detect_kind(int fd)
{
	if (!isatty(fd))
		return console_kind::plain;
#ifdef _WIN32
	return GetConsoleOutputCP() == CP_UTF8 ? console_kind::utf8_terminal : console_kind::cp437_terminal;
#else
	return locale_is_utf8() ? console_kind::utf8_terminal : console_kind::terminal;
#endif
}

console_kind console_kind_of(console_stream s)
{
	int i = s == console_stream::err ? 1 : 0;
	if (console.kind[i] < 0)
		console.kind[i] = static_cast<int>(detect_kind(i + 1));
	return static_cast<console_kind>(console.kind[i]);
}

static bool control_byte(unsigned char u)
{
	return (u < 0x20 && u != '\t') || u == 0x7F;
}

// 0x80 to 0x9F: control codes on a terminal of an ISO 8859 set (0x9B
// starts a control sequence there as ESC [ does).
static bool high_control(unsigned char u)
{
	return u >= 0x80 && u <= 0x9F;
}

// A byte that a terminal of kind k is not given as it is.
static bool hidden_byte(unsigned char u, console_kind k)
{
	return control_byte(u) || (k == console_kind::terminal && high_control(u));
}

std::string console_shown(std::string_view text, console_kind k)
{
	std::string s(text);
	if (k == console_kind::plain)
		return s;
	for (char &c : s) {
		unsigned char u = static_cast<unsigned char>(c);
		if (hidden_byte(u, k))
			c = '?';
	}
	return k == console_kind::utf8_terminal ? utf8_from_cp437(s) : s;
}

std::string console_name_shown(std::string_view name, console_kind k)
{
	if (k == console_kind::plain)
		return std::string(name);
	std::string s;
	s.reserve(name.size());
	for (std::size_t i = 0; i < name.size();) {
		unsigned char u = static_cast<unsigned char>(name[i]);
		if (k != console_kind::utf8_terminal || u < 0x80) {
			s += hidden_byte(u, k) ? '?' : name[i];
			i++;
			continue;
		}
		char32_t c;
		std::size_t n = utf8_decode(name.substr(i), c);
		if (n == 0 || (c >= 0x80 && c <= 0x9F)) {
			s += '?';
			i += n ? n : 1;
			continue;
		}
		s.append(name.substr(i, n));
		i += n;
	}
	return s;
}

std::string console_text(std::string_view text, console_stream s)
{
	return console_shown(text, console_kind_of(s));
}

std::string console_name(std::string_view name, console_stream s)
{
	return console_name_shown(name, console_kind_of(s));
}

bool console_is_terminal()
{
	return stdout_is_tty();
}

// The GNU C library makes a stream over a writer of one's own
// (fopencookie) and lets stdout be set to it.
#if defined(__GLIBC__)

// The writer under stdout once a run asked for it (console_pace,
// console_unbroken). Handlers are installed without SA_RESTART (so that a
// waiting read of a list returns), so a write into a full pipe comes back
// early when a signal is noted: it is taken up again where it stopped.
// stdio is always told that all was taken, so that it never drops a buffer
// it still holds, nor stops writing after a failure.
static ssize_t console_write(void *, const char *p, std::size_t n)
{
	std::size_t left = n;
	if (io_fault(io_op::console, "stdout")) {
		if (!console.write_error)
			console.write_error = errno;
		left = 0;
	}
	while (left > 0) {
		ssize_t w = write(1, p, left);
		if (w >= 0) {
			p += w;
			left -= static_cast<std::size_t>(w);
		} else if (errno == EAGAIN || errno == EWOULDBLOCK) {
			struct pollfd out = {1, POLLOUT, 0};
			poll(&out, 1, -1);
		} else if (errno != EINTR) {
			if (!console.write_error)
				console.write_error = errno;
			break;
		}
	}
	console.last_flush = std::chrono::steady_clock::now();
	return static_cast<ssize_t>(n);
}

// stdout becomes a stream over console_write, buffered as mode and size
// say; false when it cannot be made.
static bool unbroken_stdout(int mode, std::size_t size)
{
	std::fflush(stdout);
	cookie_io_functions_t io = {nullptr, console_write, nullptr, nullptr};
	std::FILE *f = fopencookie(nullptr, "w", io);
	if (!f || std::setvbuf(f, nullptr, mode, size) != 0)
		return false;
	stdout = f;   // printf, puts and the rest write to stdout as it is now
	return true;
}

static bool paced_stdout()
{
	return unbroken_stdout(stdout_is_tty() ? _IOLBF : _IOFBF, paced_batch);
}

static bool line_stdout()
{
	return unbroken_stdout(_IOLBF, BUFSIZ);
}

#else

// Windows' C library breaks no write off for a signal (its handlers run on
// a thread of their own): there the stream itself holds the batch.
static bool paced_stdout()
{
	return stdout_is_tty() || std::setvbuf(stdout, nullptr, _IOFBF, paced_batch) == 0;
}

static bool line_stdout()
{
	return true;
}

#endif

void console_pace()
{
	static const bool chosen = paced_stdout();
	console.paced = chosen;
}

void console_unbroken()
{
	static const bool chosen = line_stdout();
	(void)chosen;
}

void console_flush()
{
	std::fflush(stdout);
}

static bool waits_for_input(std::FILE *in)
{
	int fd = fileno(in);
#ifdef _WIN32
	struct _stat64 st;
	return _fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG;
#else
	struct stat st;
	return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
#endif
}

// True when a read of in would find something (or its end) at once. The
// stream's own buffer is not looked at: it may hold more, and a flush
// then comes early, never late.
static bool input_ready(std::FILE *in)
{
#ifdef _WIN32
	(void)in;
	return false;
#else
	struct pollfd p = {fileno(in), POLLIN, 0};
	return poll(&p, 1, 0) > 0;
#endif
}

void console_before_read(std::FILE *in)
{
	if (!console.paced)
		return;
	if (in != console.input) {
		console.input = in;
		console.input_waits = waits_for_input(in);
	}
	if ((console.input_waits && !input_ready(in)) ||
	    std::chrono::steady_clock::now() - console.last_flush >= progress_gap)
		std::fflush(stdout);
}

void console_tick()
{
	if (console.paced && std::chrono::steady_clock::now() - console.last_flush >= progress_gap)
		std::fflush(stdout);
}

// The system's words for a failed write to standard output; err becomes
// its errno (0 when the stream does not know it).
static const char *stdout_trouble(int &err)
{
	errno = 0;
	bool bad = std::fflush(stdout) != 0 || std::ferror(stdout);
	err = console.write_error ? console.write_error : bad ? errno : 0;
	if (console.write_error)
		return std::strerror(console.write_error);
	if (!bad)
		return nullptr;
	return errno ? std::strerror(errno) : "write error";
}

static const char *stdout_trouble()
{
	int err;
	return stdout_trouble(err);
}

int console_finish_product(int status, int fail_status, int write_err, bool quiet_pipe)
{
	int err;
	const char *why = stdout_trouble(err);
	if (write_err)
		why = std::strerror(err = write_err);   // the stream no longer knows it
	if (why && quiet_pipe && err == EPIPE)
		return fail_status;
	if (why) {
		std::fprintf(stderr, "%s: error writing standard output: %s\n", tool_name, why);
		return fail_status;
	}
	return status;
}

int console_finish_job(int status)
{
	if (const char *why = stdout_trouble())
		std::fprintf(stderr, "%s: standard output could not be written (%s); the run went on\n", tool_name,
		             why);
	return status;
}

bool console_flush_due(std::chrono::steady_clock::time_point &last, std::chrono::steady_clock::time_point now)
{
	if (last != std::chrono::steady_clock::time_point{} && now - last < progress_gap)
		return false;
	last = now;
	return true;
}

void console_progress()
{
	if (console_flush_due(console.last_flush, std::chrono::steady_clock::now()))
		std::fflush(stdout);
}
