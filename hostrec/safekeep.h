// Crash-safe replacement for a program that goes on using the new file.
#ifndef HOSTREC_SAFEKEEP_H
#define HOSTREC_SAFEKEEP_H

#include <cstdio>
#include <string>

// Like safe_commit (hostfile.h), but f stays open for reading and writing
// on the file under its new name. On failure f is closed and the temporary
// file removed; path keeps its old content.
bool safe_commit_open(std::FILE *f, const std::string &tmp, const std::string &path);

#endif
