#include "console.h"

#include <cstdio>

// Between two flushes of progress text.
static constexpr std::chrono::milliseconds progress_gap{100};

struct console_state {
	std::chrono::steady_clock::time_point last_flush;  // zero: none yet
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
