// Reading a tool's command line, the same way for every tool.
//
// A tool describes its options in a table of cmd_option and itself in a
// cmd_tool; cmd_read walks argv and returns what to do, printing nothing and
// opening nothing. The rules:
//   - options may stand anywhere, before, between or after the operands;
//     "--" ends them, and every argument after it is an operand;
//   - a value is given as "-o FILE", "-oFILE", "--output FILE" or
//     "--output=FILE"; the word after the option is its value even when it
//     starts with '-' (so "-o -" works); a value never is empty;
//   - a short option is '-' and its letter, followed by nothing but its
//     value: letters are not grouped, so "-nx" is no option;
//   - "-h", "--help", "-?" and "/?" ask for help, "--version" for the
//     version; the first of these, or the first refusal, decides;
//   - an option given twice: the last value counts, unless the option is
//     repeatable, when every value is kept in order;
//   - an argument that starts with "--", or with '-' and a letter, and is no
//     option of the tool is refused; any other word ("-1", "2", "-") is an
//     operand, refused as unexpected by a tool that takes none.
// Every refusal is two lines: the fault, then "Try '<tool> --help'.".
//
// cmd_act prints what cmd_read decided and gives the exit status: help and
// version on standard output, a refusal on standard error (our words, not
// the host's, so standard output stays the host's or the tool's product).
#ifndef HOSTREC_CMDLINE_H
#define HOSTREC_CMDLINE_H

#include <span>
#include <string>
#include <vector>

struct cmd_option {
	const char *name;                                    // long name without "--": "output"
	char letter;                                         // short letter, 0 for none
	const char *value;                                   // its value's name in the help ("FILE");
	                                                     // nullptr for an option without a value
	const char *help;                                    // one line for the help
	bool repeatable = false;                             // every value kept, in order
	bool (*check)(const std::string &value) = nullptr;   // false: a bad value
};

struct cmd_tool {
	const char *name;   // fixed lower-case name, as in the messages
	std::span<const cmd_option> options;
	bool takes_operands;
	int fail_status;               // exit status of a refused command line
	const char *help_head;         // help text before the option list
	const char *help_tail;         // help text after it (exit statuses); a
	                               // blank line stands between the three
	int drive_option = -1;         // the index of --drive in options, whose
	                               // values are the run's drive map
	                               // (host_set_drives); -1 for none
	bool data_on_stdout = false;   // standard output is the tool's product:
	                               // its messages go to standard error
	void (*abandon)() = nullptr;   // after a run that ran out of memory:
	                               // leaves the tool's files as a failed
	                               // run leaves them, temporary files
	                               // included; nullptr: the temporary files
	                               // of safe_create still open are removed
};

enum class cmd_action { run, help, version, refused };

struct cmd_result {
	cmd_action action = cmd_action::run;
	int status = 0;        // cmd_start: the exit status when not run
	std::string message;   // refused: the lines to print
	std::vector<std::string> operands;
	// values[i] for options[i]: nothing when not given; for an option
	// without a value one "" per time given (at most one unless repeatable).
	std::vector<std::vector<std::string>> values;
	// Where each operand and each value stood: the index in argv of the
	// operand, or of the option that gave the value.
	std::vector<int> operand_at;
	std::vector<std::vector<int>> value_at;
};

cmd_result cmd_read(const cmd_tool &tool, int argc, char **argv);

// Prints the help, the version or the refusal; returns the exit status
// (0, 0, tool.fail_status). Not for cmd_action::run.
int cmd_act(const cmd_tool &tool, const cmd_result &r);

// What every tool does first: reads the test seam's settings (iofault.h),
// names the tool for its messages (fail.h), sets up the console
// (console.h) and reads the command line. When the run ends there (help,
// version, a refusal), what cmd_act prints has been printed and status
// holds the exit status; else the drive map is set from the tool's
// --drive values (none for a tool without that option).
cmd_result cmd_start(const cmd_tool &tool, int argc, char **argv);

// A tool's whole main: cmd_start, then run with what it read, unless the
// run ended there. A run that runs out of memory (an allocation that
// fails) ends as a failure: "<tool>: out of memory" goes to standard
// error, tool.abandon (else safe_abandon_all) leaves the files as a failure
// leaves them, and the status is tool.fail_status. Nothing else the run may throw ends
// the program either ("<tool>: internal error").
int cmd_main(const cmd_tool &tool, int argc, char **argv, int (*run)(const cmd_result &cmd));

// A command line that cmd_read accepted but whose options do not go
// together (or that lacks an operand the run needs): prints the refusal's
// two lines as cmd_act prints them, fault ("give --diff or --check, not
// both") on the first, and returns tool.fail_status.
int cmd_refuse(const cmd_tool &tool, const std::string &fault);

// Whether options[i] was given, and its last value ("" when not given).
bool cmd_given(const cmd_result &r, std::size_t i);
const std::string &cmd_last(const cmd_result &r, std::size_t i);

// The help: help_head, the options (the tool's, then help and version),
// help_tail.
void cmd_print_help(const cmd_tool &tool);

// The project's version, and "<tool> <version>\n" on standard output.
const char *hosttools_version();
void cmd_print_version(const char *tool);

#endif
