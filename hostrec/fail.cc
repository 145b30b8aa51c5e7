#include "fail.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

struct report_state {
	const char *tool = "hosttools";   // the name in the notes
	bool to_stderr = false;           // the host's messages on standard error
};
static report_state report;

void report_tool(const char *name)
{
	report = {};
	report.tool = name;
}

const char *report_tool_name()
{
	return report.tool;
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

void say_reason(const std::string &stored, int err)
{
	if (err != 0)
		note("%s: %s: %s\n", report.tool, stored.c_str(), std::strerror(err));
}

int fail_reason(int status, const char *fmt, const std::string &stored, int err)
{
	fail(status, fmt, stored.c_str());
	say_reason(stored, err);
	return status;
}
