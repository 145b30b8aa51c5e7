// Handing a page to the printer, which every system reaches its own way.
#ifndef HOSTREC_HOSTPRINT_H
#define HOSTREC_HOSTPRINT_H

#include <string>

// What became of a page handed to the printer.
struct print_outcome {
	enum { printed, not_started, ended_badly, cut_short } how;
	int status;   // ended_badly: the command's exit status (128 + the
	              // signal that ended it)
	int err;      // not_started, cut_short: the system's errno
};

// Sends bytes, unchanged, to the printer. On Windows they go to the printer
// device prn (print_device()). Elsewhere there is no such device: command (a
// program name looked up on PATH, or a path) is started directly, with no
// shell, gets the bytes on its standard input, writes what it says (a
// request number) to our standard error, and must end with status 0. A
// command that quits early does not end the caller. printed when the bytes
// were all handed over and the command ended well; a command that ended
// with another status is ended_badly, whether or not it took every byte.
print_outcome print_bytes(const std::string &bytes, const char *command);

// The printer device the page goes to, or nullptr where a command takes it.
const char *print_device();

#endif
