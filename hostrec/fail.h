// The one way a tool reports a failure: the message on standard output, in
// the host's words, and the status the tool ends with.
#ifndef HOSTREC_FAIL_H
#define HOSTREC_FAIL_H

#if defined(__GNUC__) || defined(__clang__)
#define HOSTREC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define HOSTREC_PRINTF(f, a)
#endif

// Prints the message formatted from fmt and returns status, so that a
// failing step reads `return fail(exit_trouble, "Error writing %s\n", name);`.
int fail(int status, const char *fmt, ...) HOSTREC_PRINTF(2, 3);

#endif
