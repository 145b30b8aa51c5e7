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

void console_start();
void console_progress();

// The timing behind console_progress: true when a flush is due at now,
// and then last becomes now. A last of zero (the start) is due at once.
bool console_flush_due(std::chrono::steady_clock::time_point &last,
                       std::chrono::steady_clock::time_point now);

#endif
