// The seam through which a test build makes a chosen I/O call fail.
//
// Every open, create, read, write, flush, sync, close, rename, remove and
// status call on a host file goes through hostfile.h or hostfolder.h, which
// ask io_fault() first. A program links exactly one of two libraries that
// define this header:
//   iofault_off  (the programs as installed) never fails a call and knows
//                no settings;
//   iofault_on   (the test builds, <tool>_faulty) reads what to fail from
//                the environment of the run:
//     HOSTTOOLS_FAULT=N            the Nth call of any kind fails;
//     HOSTTOOLS_FAULT=op:NAME[:N]  the Nth call (default the first) of op on
//                                  a file or folder whose last name is NAME,
//                                  in any letter case, fails; op is one of
//                                  open, create, read, write, flush, sync,
//                                  close, rename, remove, stat, console, or
//                                  * for any;
//     HOSTTOOLS_FAULT_LOG=FILE     a line "op path" is added to FILE when
//                                  the chosen call fails, so that a test
//                                  can tell whether it was reached;
//     HOSTTOOLS_FAULT_NOMEM=1      the chosen call (but a console write)
//                                  throws std::bad_alloc instead, as an
//                                  allocation at that point would when
//                                  memory is exhausted;
//     HOSTTOOLS_<NAME>=VALUE       a setting that only tests change
//                                  (test_setting).
//   A HOSTTOOLS_FAULT that does not read so ends the program when it
//   starts, with status 2 and a line on standard error that names it: a
//   test that means a fault never runs without one.
// The off definitions are all the installed programs carry: the seam costs
// them one call that returns false.
#ifndef HOSTREC_IOFAULT_H
#define HOSTREC_IOFAULT_H

#include <cstdio>
#include <string>

// open: an existing file or folder opened; create: a file created (or
// emptied); stat: a file measured or a folder listed; console: a write of
// a console line.
enum class io_op { read, write, flush, sync, close, rename, remove, open, create, stat, console };

// True when this call is to fail; the caller then fails it as the system
// would have (errno is EIO).
bool io_fault(io_op op, const std::string &path);
bool io_fault(io_op op, std::FILE *f);

// Tells the seam the path of an open stream, and that it is closed.
void io_track(std::FILE *f, const std::string &path);
void io_untrack(std::FILE *f);

// Reads the seam's settings; called before a program touches any file. A
// malformed HOSTTOOLS_FAULT ends the program here (see above).
void io_fault_start();

// A number that tests may set for a run (HOSTTOOLS_<name> in upper case),
// else dflt.
long test_setting(const char *name, long dflt);

// Sets, for the calls from now on, what to fail as HOSTTOOLS_FAULT would
// (for tests that call the file layer in their own process); "" fails
// nothing. The count of calls starts again. A malformed fault arms
// nothing: the result is then what is wrong with it, in the words the
// program would print ("unknown operation 'xyz'"), else "".
std::string io_fault_arm(const std::string &fault);

#endif
