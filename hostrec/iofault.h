// The seam through which a test build makes a chosen I/O call fail.
//
// Every read, write, flush, sync, close, rename and remove of a host file
// goes through hostfile.h, which asks io_fault() first. A program is linked
// with one of two definitions of this header:
//   iofault_off.cc   (the programs as installed) never fails a call and
//                    knows no settings;
//   iofault_test.cc  (the test builds, <tool>_faulty) reads what to fail
//                    from the environment of the run:
//     HOSTTOOLS_FAULT=N            the Nth call of any kind fails;
//     HOSTTOOLS_FAULT=op:NAME[:N]  the Nth call (default the first) of op on
//                                  a file whose last name is NAME, in any
//                                  letter case, fails; op is one of read,
//                                  write, flush, sync, close, rename,
//                                  remove, console (a write of a paced
//                                  standard output, named "stdout"), or
//                                  * for any;
//     HOSTTOOLS_FAULT_LOG=FILE     a line "op path" is added to FILE when
//                                  the chosen call fails, so that a test
//                                  can tell whether it was reached;
//     HOSTTOOLS_<NAME>=VALUE       a setting that only tests change
//                                  (test_setting).
// The off definitions are all the installed programs carry: the seam costs
// them one call that returns false.
#ifndef HOSTREC_IOFAULT_H
#define HOSTREC_IOFAULT_H

#include <cstdio>
#include <string>

enum class io_op { read, write, flush, sync, close, rename, remove, console };

// True when this call is to fail; the caller then fails it as the system
// would have (errno is EIO).
bool io_fault(io_op op, const std::string &path);
bool io_fault(io_op op, std::FILE *f);

// Tells the seam the path of an open stream, and that it is closed.
void io_track(std::FILE *f, const std::string &path);
void io_untrack(std::FILE *f);

// A number that tests may set for a run (HOSTTOOLS_<name> in upper case),
// else dflt.
long test_setting(const char *name, long dflt);

// Sets, for the calls from now on, what to fail as HOSTTOOLS_FAULT would
// (for tests that call the file layer in their own process); "" fails
// nothing. The count of calls starts again.
void io_fault_arm(const std::string &fault);

#endif
