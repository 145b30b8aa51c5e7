// Console text that is never held back.
//
// A tool calls console_start() before it prints anything. From then on
// every line (ending in '\n') reaches standard output as it is printed,
// into a terminal, a pipe or a file alike: the stream is line buffered.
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
#include <string>
#include <string_view>

void console_start();
void console_progress();

// The timing behind console_progress: true when a flush is due at now,
// and then last becomes now. A last of zero (the start) is due at once.
bool console_flush_due(std::chrono::steady_clock::time_point &last,
                       std::chrono::steady_clock::time_point now);

// Text taken from the host's files (a description, a name, a record's
// text) as the console may show it: where standard output is a terminal,
// each control byte but the tab becomes "?", as ls shows it; into a file
// or a pipe the bytes go as they are.
std::string console_text(std::string_view text);

// True when standard output is a terminal.
bool console_is_terminal();

// The end of a run whose standard output is its product (hostdump,
// subroll -o -): flushes it and, when a write or the flush failed, says
// "<tool>: error writing standard output: <reason>" on standard error and
// returns fail_status; otherwise status.
int console_finish_product(int status, int fail_status);

// The end of a run whose job is its files (dirfeed, qscsplit, ureform),
// which goes on whatever became of its console: when a write to standard
// output failed, says once on standard error "<tool>: standard output could
// not be written (<reason>); the run went on". Returns status unchanged.
int console_finish_job(int status);

#endif
