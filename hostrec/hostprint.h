// Handing a page to the printer, which every system reaches its own way.
#ifndef HOSTREC_HOSTPRINT_H
#define HOSTREC_HOSTPRINT_H

#include <string>

// Sends bytes, unchanged, to the printer. On Windows they go to the printer
// device prn. Elsewhere there is no such device: command (a program name
// looked up on PATH, or a path) is started directly, with no shell, gets
// the bytes on its standard input and its standard output thrown away,
// and must end with status 0. False when the bytes could not all be
// handed over or the command failed; a command that quits early does not
// end the caller.
bool print_bytes(const std::string &bytes, const char *command);

#endif
