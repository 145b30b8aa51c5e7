#include "console.h"

#include "fail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

// Between two flushes of progress text.
static constexpr std::chrono::milliseconds progress_gap{100};

struct console_state {
	std::chrono::steady_clock::time_point last_flush;  // zero: none yet
	int tty;                                           // standard output is a terminal: 1, not: 0, unknown: -1
};
static console_state console;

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
}

static bool stdout_is_tty()
{
	if (console.tty < 0)
		console.tty = isatty(fileno(stdout)) ? 1 : 0;
	return console.tty == 1;
}

std::string console_text(std::string_view text)
{
	std::string s(text);
	if (stdout_is_tty())
		for (char &c : s) {
			unsigned char u = static_cast<unsigned char>(c);
			if ((u < 0x20 && u != '\t') || u == 0x7F)
				c = '?';
		}
	return s;
}

bool console_is_terminal()
{
	return stdout_is_tty();
}

// The system's words for a failed write to standard output.
static const char *stdout_trouble()
{
	errno = 0;
	bool bad = std::fflush(stdout) != 0 || std::ferror(stdout);
	if (!bad)
		return nullptr;
	return errno ? std::strerror(errno) : "write error";
}

int console_finish_product(int status, int fail_status)
{
	if (const char *why = stdout_trouble()) {
		std::fprintf(stderr, "%s: error writing standard output: %s\n", report_tool_name(), why);
		return fail_status;
	}
	return status;
}

int console_finish_job(int status)
{
	if (const char *why = stdout_trouble())
		std::fprintf(stderr, "%s: standard output could not be written (%s); the run went on\n",
		             report_tool_name(), why);
	return status;
}

bool console_flush_due(std::chrono::steady_clock::time_point &last,
                       std::chrono::steady_clock::time_point now)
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
