// A scratch folder for harnesses that run a whole program on files: made
// once per fuzzing process and removed with all it holds when it ends.
#ifndef FUZZ_SCRATCH_H
#define FUZZ_SCRATCH_H

#include <string>

// The bytes of a DIRS.DAT with each whole directory record pointed at
// TEST.DIR in the current folder (filename "TEST", an empty path), the rest
// of each record as it was: a run over them writes nowhere else.
std::string dirs_at_test(std::string dirs);

// Makes <base>/<stem>.XXXXXX, in /dev/shm where it can be written (the runs
// write many small files), else in /tmp, with the given subfolder inside.
std::string scratch_folder(const char *stem, const char *sub = nullptr);

// Makes a scratch folder (as scratch_folder does) the current folder for
// the whole process, with a CONFIG.DAT of zeros in it, and sends standard
// output to /dev/null: for harnesses that run a program's whole main.
void enter_scratch_with_config(const char *stem);

// Works in dir for one input: libFuzzer's own paths may be relative, so the
// folder it was in is taken up again afterwards.
struct in_folder {
	int back;
	explicit in_folder(const std::string &dir);
	~in_folder();
	in_folder(const in_folder &) = delete;
	in_folder &operator=(const in_folder &) = delete;
};

#endif
