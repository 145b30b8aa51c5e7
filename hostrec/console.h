// Console text that is never held back for long.
//
// A tool calls console_start() before it prints anything. From then on
// every line (ending in '\n') reaches standard output as it is printed,
// into a terminal, a pipe or a file alike: the stream is line buffered
// (but see console_pace below).
// (Windows' C library cannot buffer by lines: there the stream is not
// buffered at all, and progress text goes out as it is printed too.)
// Progress lines, which end in '\r' and come once per record, stay in the
// buffer; console_progress(), called after each one, flushes them when the
// last flush is a tenth of a second old, so that a batch is out at most a
// tenth of a second after the one before. The next line flushes whatever
// progress is still buffered before itself. The bytes are never changed.
#ifndef HOSTREC_CONSOLE_H
#define HOSTREC_CONSOLE_H

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

void console_start();

// Who speaks in the console's lines and in every note ("dirfeed: ...");
// set once by report_tool (fail.h) for every tool, kept across
// console_start.
void console_tool(const char *name);
const char *console_tool_name();
void console_progress();

// A run of many lines that a signal may break into (dirfeed) asks, before
// its first line, for the paced console: into a pipe or a file, lines are
// then held and written in batches, at most a tenth of a second after the
// last write (console_before_read looks at the clock), before the run waits
// (console_before_read, console_flush) and at the end; a terminal still
// gets every line as it is printed. Every write of standard output then
// goes through one writer: a write that a signal broke into, or that took
// part of the text only, is finished before the program goes on, so that
// no line is lost to an interrupt; a write that fails is passed over (the
// run goes on, console_finish_job tells); each write asks the fault seam
// first (io_op::console on "stdout"). Text reaches this writer through
// stdio as ever (printf, fail, say), so it stays in order whoever prints it.
void console_pace();

// A run that catches interrupts but keeps its lines as they are (qscsplit,
// ureform) asks for the same one writer, without the batches: no line or
// progress text is then lost to a signal that breaks into its write.
void console_unbroken();

// Writes what the console holds now: before a step that may take long.
void console_flush();

// Called before each read of the input in: writes what the console holds
// when it is due, or when the read could wait (in is no regular file, and
// nothing of it is waiting to be read).
void console_before_read(std::FILE *in);
// Writes what the console holds when it is due: for a step of such a run
// that reads no input (a folder's files taken one by one).
void console_tick();

// The timing behind console_progress: true when a flush is due at now,
// and then last becomes now. A last of zero (the start) is due at once.
bool console_flush_due(std::chrono::steady_clock::time_point &last, std::chrono::steady_clock::time_point now);

// What a stream of the console is, for the way it shows text.
enum class console_kind {
	plain,            // a file or a pipe: every byte goes as it is
	utf8_terminal,    // a terminal whose character set is UTF-8
	terminal,         // a terminal of another character set, where bytes
	                  // 0x80 to 0x9F are control codes as 0x00 to 0x1F are
	cp437_terminal,   // a Windows console in a code page of its own, where
	                  // every byte above 0x7F is a character
};
enum class console_stream { out, err };

// What standard output or standard error is. A terminal's character set
// is that of the locale (LC_CTYPE, LC_ALL, LANG: its codeset is UTF-8 or
// not); the program itself keeps the "C" locale, so no output and no test
// of a character changes with it. On Windows the console's output code
// page decides: 65001 is UTF-8. Asked once per run (console_start).
console_kind console_kind_of(console_stream s);

// Text in CP437 from the host's files (a description, a name, a path, a
// record's text) as a stream of kind k shows it: on every terminal each
// control byte but the tab becomes "?", as ls shows it; a UTF-8 terminal
// gets the characters the bytes stand for, as the BBS shows them; a
// terminal of another character set gets "?" for 0x80 to 0x9F too. A
// file or a pipe gets the bytes as they are.
std::string console_shown(std::string_view text, console_kind k);

// A name taken from the disk (UTF-8, or bytes of no known character set)
// as a stream of kind k shows it: on a terminal the control bytes and the
// control characters U+0080 to U+009F become "?", and on a UTF-8 terminal
// so does each byte that is no part of a valid UTF-8 sequence. A file or a
// pipe gets the bytes as they are.
std::string console_name_shown(std::string_view name, console_kind k);

// The two above for what is printed on standard output (or, with
// console_stream::err, on standard error).
std::string console_text(std::string_view text, console_stream s = console_stream::out);
std::string console_name(std::string_view name, console_stream s = console_stream::out);

// True when standard output is a terminal.
bool console_is_terminal();

// The end of a run whose standard output is its product (hostdump,
// subroll -o -): flushes it and, when a write or the flush failed, says
// "<tool>: error writing standard output: <reason>" on standard error and
// returns fail_status; otherwise status. write_err is the errno of a write
// the tool itself saw fail (0 for none): the reason then given, since the
// stream no longer knows it. With quiet_pipe a reader that went away
// (EPIPE) gives fail_status without a word, as cat and ls end when their
// reader has had enough.
int console_finish_product(int status, int fail_status, int write_err = 0, bool quiet_pipe = false);

// The end of a run whose job is its files (dirfeed, qscsplit, ureform),
// which goes on whatever became of its console: when a write to standard
// output failed, says once on standard error "<tool>: standard output could
// not be written (<reason>); the run went on". Returns status unchanged.
int console_finish_job(int status);

#endif
