#include "hostsignal.h"

#include <csignal>
#include <initializer_list>

static volatile std::sig_atomic_t noted;   // the first signal noted, or 0

#ifdef _WIN32

// The C runtime turns Ctrl-C and Ctrl-Break into SIGINT and SIGBREAK and
// puts the default action back before each call: the handler takes its
// place again at once.
static void keep_signal(int sig)
{
	if (!noted)
		noted = sig;
	std::signal(sig, keep_signal);
}

void interrupts_catch()
{
	for (int sig : {SIGINT, SIGBREAK, SIGTERM})
		std::signal(sig, keep_signal);
}

void broken_pipe_ignore()
{
}

#else

#include <signal.h>

// The handler: keeps the first signal for interrupted(), and does nothing
// else, as a handler may.
static void keep_signal(int sig)
{
	if (!noted)
		noted = sig;
}

void interrupts_catch()
{
	struct sigaction sa = {};
	sa.sa_handler = keep_signal;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = 0;   // no SA_RESTART: a waiting read returns
	for (int sig : {SIGINT, SIGTERM, SIGHUP})
		sigaction(sig, &sa, nullptr);
	std::signal(SIGPIPE, SIG_IGN);
}

void broken_pipe_ignore()
{
	std::signal(SIGPIPE, SIG_IGN);
}

#endif

int interrupted()
{
	return noted;
}
