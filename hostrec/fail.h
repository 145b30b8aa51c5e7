// The one way a tool reports: the host's messages, the notes the project
// adds, and the system's reason for a failed call.
//
// The console rule every tool keeps: standard output carries the host's own
// messages and the outcome lines ("Interrupted: ...", "Dry run: ..."); the
// notes that explain (a folder taken for a drive letter, the system's words,
// hints) go to standard error. A tool whose standard output carries data
// (hostdump, subroll -o -) sends its messages to standard error too
// (report_messages_to_stderr).
#ifndef HOSTREC_FAIL_H
#define HOSTREC_FAIL_H

#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define HOSTREC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define HOSTREC_PRINTF(f, a)
#endif

// Who speaks in the notes ("dirfeed: ..."); set by cmd_main for every tool
// (console_tool_name, console.h, tells it). Also starts the reports afresh:
// the host's messages on standard output.
void report_tool(const char *name);

// From now on the host's messages go to standard error too, for a run
// whose standard output is data; false puts them back on standard output.
void report_messages_to_stderr(bool on);

// Prints the host's message formatted from fmt and returns status, so that
// a failing step reads `return fail(exit_trouble, "Error writing %s\n", name);`.
int fail(int status, const char *fmt, ...) HOSTREC_PRINTF(2, 3);

// Prints a host message that is no failure, where fail prints.
void say(const char *fmt, ...) HOSTREC_PRINTF(1, 2);

// Prints a note of the project's on standard error.
void note(const char *fmt, ...) HOSTREC_PRINTF(1, 2);

// The system's words for a failed call on the host file stored as stored
// (the path as the host names it): "<tool>: <stored>: <strerror(err)>" on
// standard error. Nothing for an err of 0.
void say_reason(const std::string &stored, int err);
// The same for a file named by its spelling on disk (a name given on the
// command line), which a terminal shows as console_name does.
void say_disk_reason(const std::string &path, int err);

// A failure of a system call on the host file stored: the host's message
// fmt (whose one conversion is a %s for stored), then the system's reason
// for err (say_reason). Returns status. fail_file (hostpath.h) adds the
// hint for a drive letter.
int fail_reason(int status, const char *fmt, const std::string &stored, int err);

#endif
