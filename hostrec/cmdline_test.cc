/*
 * Drives the command-line code from argument vector to result, printed output and exit status.
 * Small option tables describe two sample tools, and a helper turns a list of words into an argv
 * for cmd_read or cmd_start. The first tests compare what was read, folded into one line of text,
 * and then what cmd_act prints for it. Later ones go through cmd_start and cmd_main, which change
 * process-wide state such as the drive map and the open temporary files, so the order of the runs
 * inside those tests matters.
 */
#include "cmdline.h"

#include "hostfile.h"
#include "hostpath.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// The rows cover the kinds of option cmd_read tells apart: one with a value where the last counts,
// one without a value, and a repeatable one whose values must pass a check.
const cmd_option options[] = {
	{"output", 'o', "FILE", "write to FILE"},
	{"dry-run", 'n', nullptr, "change nothing"},
	{"drive", 0, "X:=FOLDER", "read drive X: as FOLDER", true, host_drive_ok},
};
// Indices into options, and so into values and value_at of a result: keep them in the order of the
// rows above.
enum { opt_output, opt_dry_run, opt_drive };

// Both share one option table but differ in operands and failure status: "2" is an operand to feed
// and a refusal to roll, and a refused line gives 1 from feed and 2 from roll.
const cmd_tool feed = {"feed", options, true, 1, "Usage: feed [options] N\n", "Exit status: 0 or 1.\n"};
const cmd_tool roll = {"roll", options, false, 2, "Usage: roll [options]\n", "Exit status: 0 or 2.\n"};

// Reads args as the command line of tool, with cmd_read or cmd_start.
cmd_result read(const cmd_tool &tool, std::vector<std::string> args,
                cmd_result (*reader)(const cmd_tool &, int, char **) = cmd_read)
{
	// The tool's name takes argv[0], so the first word of args has index 1, as cmd_read expects.
	args.insert(args.begin(), tool.name);
	std::vector<char *> argv;
	// Pointers are taken only after the insert above, which may move the strings.
	for (std::string &a : args)
		argv.push_back(a.data());
	// The closing null is not counted in the argc passed below.
	argv.push_back(nullptr);
	return reader(tool, static_cast<int>(args.size()), argv.data());
}

// What a run was given, in one line: "ops[2 -1] o[x] n[1] drive[C:=/a]".
std::string given(const cmd_result &r)
{
	// The space depends on the text so far, not on the position: an empty last operand shows as a
	// trailing space, as in "[- -5x /x -= ]".
	auto list = [](const std::vector<std::string> &v) {
		std::string s;
		for (const std::string &x : v)
			s += (s.empty() ? "" : " ") + x;
		return "[" + s + "]";
	};
	// An option without a value stores "" each time it is given, so for it the number of entries
	// is shown instead of their text.
	return "ops" + list(r.operands) + " o" + list(r.values[opt_output]) + " n[" +
	       std::to_string(r.values[opt_dry_run].size()) + "] drive" + list(r.values[opt_drive]);
}

std::string refusal(const char *tool, const std::string &fault)
{
	return std::string(tool) + ": " + fault + "\nTry '" + tool + " --help'.\n";
}

}   // namespace

TEST(CmdLine, OptionsAndOperandsInAnyOrder)
{
	struct {
		const cmd_tool &tool;
		std::vector<std::string> args;
		const char *given;
	} cases[] = {
		{feed, {}, "ops[] o[] n[0] drive[]"},
		{feed, {"2", "-1"}, "ops[2 -1] o[] n[0] drive[]"},
		{feed, {"-o", "x", "2", "--output=y", "3", "--output", "z"}, "ops[2 3] o[z] n[0] drive[]"},
		{feed, {"2", "-n", "-n", "--dry-run"}, "ops[2] o[] n[1] drive[]"},
		{feed,
	         {"--drive", "C:=/a", "2", "--drive=d:=/b c", "--drive", "C:=/e"},
	         "ops[2] o[] n[0] drive[C:=/a d:=/b c C:=/e]"},
		{feed, {"-o", "-", "-", "-o", "--x"}, "ops[-] o[--x] n[0] drive[]"},
		{feed, {"-ofile", "2"}, "ops[2] o[file] n[0] drive[]"},
		{feed, {"-o-"}, "ops[] o[-] n[0] drive[]"},
		{feed, {"-o-n", "-n"}, "ops[] o[-n] n[1] drive[]"},
		{feed, {"-o=x"}, "ops[] o[=x] n[0] drive[]"},
		{feed, {"--output==", "2"}, "ops[2] o[=] n[0] drive[]"},
		{feed, {"2", "--", "-n", "--help", "--"}, "ops[2 -n --help --] o[] n[0] drive[]"},
		{feed, {"-", "-5x", "/x", "-=", ""}, "ops[- -5x /x -= ] o[] n[0] drive[]"},
		{roll, {"-n", "--output", "page"}, "ops[] o[page] n[1] drive[]"},
		{roll, {"--"}, "ops[] o[] n[0] drive[]"},
	};
	for (const auto &c : cases) {
		cmd_result r = read(c.tool, c.args);
		// This must stop the test on a refusal: refuse returns a fresh result whose values is
		// empty, and given would index past its end.
		ASSERT_EQ(r.action, cmd_action::run) << r.message;
		EXPECT_EQ(given(r), c.given);
	}
	// Each further -o clears the list before adding its value, so "a" is gone and only "b" is
	// left.
	cmd_result r = read(feed, {"-o", "a", "-o", "b"});
	EXPECT_TRUE(cmd_given(r, opt_output));
	EXPECT_EQ(cmd_last(r, opt_output), "b");
	EXPECT_FALSE(cmd_given(r, opt_drive));
	EXPECT_EQ(cmd_last(r, opt_drive), "");
}

// Where each operand and value stood, for a tool to which order matters:
// the index in argv of the operand, or of the option that gave the value.
TEST(CmdLine, WhereEachArgumentStood)
{
	// Counting from the tool's name at 0, "2" is 1, -o is 2 and its value 3, --drive= is 4, "--"
	// is 5 and "-n" is 6. The "--" uses up an index but is recorded nowhere.
	cmd_result r = read(feed, {"2", "-o", "x", "--drive=c:=/a", "--", "-n"});
	EXPECT_EQ(r.operand_at, (std::vector<int>{1, 6}));
	EXPECT_EQ(r.value_at[opt_output], (std::vector<int>{2}));
	EXPECT_EQ(r.value_at[opt_drive], (std::vector<int>{4}));
	// For a value in a word of its own the option's index is kept, not the value's: 4 and 6 here,
	// not 5 and 7.
	r = read(feed, {"-o", "a", "--output=b", "--drive", "c:=/a", "--drive", "d:=/b"});
	EXPECT_EQ(r.value_at[opt_output], (std::vector<int>{3}));   // the last value counts
	EXPECT_EQ(r.value_at[opt_drive], (std::vector<int>{4, 6}));
}

// What cmd_act prints and returns; help is checked on its own below.
TEST(CmdLine, HelpVersionAndRefusals)
{
	const std::string version = std::string("feed ") + HOSTTOOLS_VERSION + "\n";
	struct {
		const cmd_tool &tool;
		std::vector<std::string> args;
		cmd_action action;
		int status;
		std::string printed;   // for help: its first line
	} cases[] = {
		{feed, {"--help"}, cmd_action::help, 0, "Usage: feed [options] N\n"},
		{feed, {"-h"}, cmd_action::help, 0, "Usage: feed [options] N\n"},
		{feed, {"2", "-?"}, cmd_action::help, 0, "Usage: feed [options] N\n"},
		{roll, {"/?"}, cmd_action::help, 0, "Usage: roll [options]\n"},
		{feed, {"-h", "--bogus"}, cmd_action::help, 0, "Usage: feed [options] N\n"},
		{feed, {"--version", "--help"}, cmd_action::version, 0, version},
		{feed, {"--bogus"}, cmd_action::refused, 1, refusal("feed", "unknown option '--bogus'")},
		{feed, {"--bogus", "--help"}, cmd_action::refused, 1, refusal("feed", "unknown option '--bogus'")},
		{feed, {"2", "-x"}, cmd_action::refused, 1, refusal("feed", "unknown option '-x'")},
		{feed, {"-nx"}, cmd_action::refused, 1, refusal("feed", "unknown option '-nx'")},
		{feed, {"-xo"}, cmd_action::refused, 1, refusal("feed", "unknown option '-xo'")},
		{feed, {"--out=x"}, cmd_action::refused, 1, refusal("feed", "unknown option '--out=x'")},
		{feed, {"--help=x"}, cmd_action::refused, 1, refusal("feed", "unknown option '--help=x'")},
		{feed, {"2", "-o"}, cmd_action::refused, 1, refusal("feed", "bad value for -o: ''")},
		{feed, {"--output"}, cmd_action::refused, 1, refusal("feed", "bad value for --output: ''")},
		{feed, {"--output="}, cmd_action::refused, 1, refusal("feed", "bad value for --output: ''")},
		{feed, {"--dry-run=yes"}, cmd_action::refused, 1, refusal("feed", "bad value for --dry-run: 'yes'")},
		{feed, {"--drive", "C=/x"}, cmd_action::refused, 1, refusal("feed", "bad value for --drive: 'C=/x'")},
		{feed, {"--drive=1:=/x"}, cmd_action::refused, 1, refusal("feed", "bad value for --drive: '1:=/x'")},
		{feed, {"--drive", "C:="}, cmd_action::refused, 1, refusal("feed", "bad value for --drive: 'C:='")},
		{roll, {"--bogus"}, cmd_action::refused, 2, refusal("roll", "unknown option '--bogus'")},
		{roll, {"-n", "2"}, cmd_action::refused, 2, refusal("roll", "unexpected argument '2'")},
		{roll, {"-1"}, cmd_action::refused, 2, refusal("roll", "unexpected argument '-1'")},
		{roll, {"--", "-n"}, cmd_action::refused, 2, refusal("roll", "unexpected argument '-n'")},
	};
	for (const auto &c : cases) {
		std::string args;
		for (const std::string &a : c.args)
			args += " " + a;
		cmd_result r = read(c.tool, c.args);
		EXPECT_EQ(r.action, c.action) << args;
		// Only cmd_act runs under the capture, since cmd_read just returns its decision.
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		int status = cmd_act(c.tool, r);
		std::string out = testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(status, c.status) << args;
		// Keeps the first line with its newline. Without any newline, npos + 1 wraps to 0 and the
		// text becomes empty, so the comparison below fails.
		if (c.action == cmd_action::help)
			out = out.substr(0, out.find('\n') + 1);
		// A refusal goes to standard error, whatever standard output is.
		EXPECT_EQ(c.action == cmd_action::refused ? err : out, c.printed) << args;
		EXPECT_EQ(c.action == cmd_action::refused ? out : err, "") << args;
	}
}

TEST(CmdLine, HelpListsEveryOption)
{
	testing::internal::CaptureStdout();
	cmd_print_help(feed);
	// The left column is as wide as its longest entry, "      --drive X:=FOLDER" with 23
	// characters, and two spaces follow it, so each help text starts after 25.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Usage: feed [options] N\n"
	                                                  "\n"
	                                                  "Options:\n"
	                                                  "  -o, --output FILE      write to FILE\n"
	                                                  "  -n, --dry-run          change nothing\n"
	                                                  "      --drive X:=FOLDER  read drive X: as FOLDER\n"
	                                                  "  -h, --help             show this help and exit\n"
	                                                  "      --version          show the version and exit\n"
	                                                  "\n"
	                                                  "Exit status: 0 or 1.\n");
}

// cmd_start sets the run's drive map from the tool's --drive values, and a
// tool without that option runs with none, whatever a run before it had.
TEST(CmdLine, StartSetsTheDriveMap)
{
	// The last initializer is drive_option, which makes cmd_start pass the --drive values to
	// host_set_drives.
	const cmd_tool mapped = {"feed", options, true, 1, "", "", opt_drive};
	cmd_result r = read(mapped, {"--drive", "c:=/srv/c", "2"}, cmd_start);
	ASSERT_EQ(r.action, cmd_action::run);
	EXPECT_EQ(host_unmapped_drive("C:\\BBS\\"), 0);
	EXPECT_EQ(host_unmapped_drive("D:\\BBS\\"), 'D');
	EXPECT_EQ(host_path("C:\\BBS\\", "CONFIG.DAT"), "/srv/c/BBS/CONFIG.DAT");
	// feed still accepts --drive, but its drive_option keeps the default of -1, so cmd_start sets
	// an empty map and the C: of the run before is gone.
	r = read(feed, {"--drive", "c:=/srv/c", "2"}, cmd_start);
	ASSERT_EQ(r.action, cmd_action::run);
	EXPECT_EQ(host_unmapped_drive("C:\\BBS\\"), 'C');
}

namespace {

// cmd_main takes a plain function pointer and hands the run only the cmd_result, so the runs
// report back through these globals.
std::string made_tmp;   // the temporary file the run below leaves open
int abandoned;          // times the tool's abandon was called

int run_out_of_memory(const cmd_result &cmd)
{
	// The file is created before the throw, so that the clean-up in cmd_main has something to
	// remove.
	safe_create(cmd.operands[0], made_tmp);
	throw std::bad_alloc();
}

int run_that_throws(const cmd_result &)
{
	// Neither bad_alloc nor length_error, so it reaches the catch-all in cmd_main, which reports
	// an internal error.
	throw std::runtime_error("surprise");
}

void count_abandon()
{
	abandoned++;
}

}   // namespace

// A run that runs out of memory, wherever it stands, ends as a failure
// with a message, and its temporary files are removed, or the tool's own
// abandon is called; nothing it throws ends the program.
TEST(CmdLine, OutOfMemoryEndsTheRunAsAFailure)
{
	tmptree t;
	const std::string target = t / "PAGE.PRN";
	std::vector<std::string> args = {"feed", target};
	// args owns the characters and must outlive the three runs below, which share this argv.
	std::vector<char *> argv = {args[0].data(), args[1].data(), nullptr};
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	int status = cmd_main(feed, 2, argv.data(), run_out_of_memory);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "feed: out of memory\n");
	EXPECT_EQ(status, 1);
	EXPECT_EQ(made_tmp, target + ".$$$");
	EXPECT_FALSE(file_exists(made_tmp));
	EXPECT_FALSE(file_exists(target));

	// With its own abandon, cut_short does not call safe_abandon_all. count_abandon only counts,
	// so no removal of the temporary file is checked here.
	const cmd_tool own = {"feed", options, true, 1, "", "", -1, false, count_abandon};
	abandoned = 0;
	testing::internal::CaptureStderr();
	status = cmd_main(own, 2, argv.data(), run_out_of_memory);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "feed: out of memory\n");
	EXPECT_EQ(status, 1);
	EXPECT_EQ(abandoned, 1);

	testing::internal::CaptureStderr();
	status = cmd_main(feed, 2, argv.data(), run_that_throws);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "feed: internal error\n");
	EXPECT_EQ(status, 1);
}
