// Interrupts of a long run: Ctrl-C at the console, a kill, a console that
// was closed. A program that must not stop halfway (between two steps that
// belong together) has them noted instead, and ends at a point of its own
// choosing.
#ifndef HOSTREC_HOSTSIGNAL_H
#define HOSTREC_HOSTSIGNAL_H

// From now on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C and Ctrl-Break)
// are only noted, however often they come. SIGPIPE is ignored, so that
// output to a reader that went away (a pipe into tee, a closed terminal)
// is dropped instead of ending the program. A read that waits for a slow
// source (a pipe, a terminal) returns with an error when a signal is noted,
// so that the program can look at interrupted().
void interrupts_catch();

// The first signal noted since interrupts_catch(), or 0.
int interrupted();

// Only SIGPIPE is ignored from now on, for a run whose standard output is
// its product: a write to a reader that went away then fails (EPIPE) and is
// reported, where the signal would end the program without a word. Nothing
// where there is no such signal.
void broken_pipe_ignore();

#endif
