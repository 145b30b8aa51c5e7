/*
 * Formats printf-style messages onto two streams. fail and say print where one shared switch
 * points, while note and the reason lines built on it stay on standard error. report_tool resets
 * that switch, so a call to report_messages_to_stderr has to come after it.
 */
#include "fail.h"

#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

struct report_state {
	bool to_stderr = false;   // the host's messages on standard error
};
static report_state report;

void report_tool(const char *name)
{
	report = {};
	console_tool(name);
}

void report_messages_to_stderr(bool on)
{
	report.to_stderr = on;
}

static std::FILE *message_stream()
{
	return report.to_stderr ? stderr : stdout;
}

int fail(int status, const char *fmt, ...)
{
	std::va_list ap;
	va_start(ap, fmt);
	std::vfprintf(message_stream(), fmt, ap);
	va_end(ap);
	return status;
}

void say(const char *fmt, ...)
{
	std::va_list ap;
	va_start(ap, fmt);
	std::vfprintf(message_stream(), fmt, ap);
	va_end(ap);
}

void note(const char *fmt, ...)
{
	// The host's lines before it reach the console first.
	std::fflush(stdout);
	std::va_list ap;
	va_start(ap, fmt);
	std::vfprintf(stderr, fmt, ap);
	va_end(ap);
}

static void reason_line(const std::string &shown, int err)
{
	// A read cut short by the end of the file leaves errno 0, so it gets no line here.
	if (err != 0)
		note("%s: %s: %s\n", console_tool_name(), shown.c_str(), std::strerror(err));
}

void say_reason(const std::string &stored, int err)
{
	reason_line(console_text(stored, console_stream::err), err);
}

void say_disk_reason(const std::string &path, int err)
{
	reason_line(console_name(path, console_stream::err), err);
}

int fail_reason(int status, const char *fmt, const std::string &stored, int err)
{
	// The text is converted for the stream fail will pick, and the temporary string lives until
	// fail returns.
	fail(status, fmt, console_text(stored, report.to_stderr ? console_stream::err : console_stream::out).c_str());
	say_reason(stored, err);
	return status;
}
