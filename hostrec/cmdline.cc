#include "cmdline.h"

#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostpath.h"
#include "iofault.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#ifndef HOSTTOOLS_VERSION
#error "HOSTTOOLS_VERSION comes from the project's version in CMakeLists.txt"
#endif

// ASCII letters only, whatever the locale. This is what leaves "-1" and "-" to be operands.
static bool is_letter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool is_help(const std::string &a)
{
	return a == "-h" || a == "--help" || a == "-?" || a == "/?";
}

// The result has no values, not even empty lists, so callers must look at action before indexing
// them.
static cmd_result refuse(const cmd_tool &tool, const std::string &fault)
{
	cmd_result r;
	r.action = cmd_action::refused;
	r.message = std::string(tool.name) + ": " + fault + "\n" + "Try '" + tool.name + " --help'.\n";
	return r;
}

static cmd_result bad_value(const cmd_tool &tool, const std::string &opt, const std::string &value)
{
	return refuse(tool, "bad value for " + opt + ": '" + value + "'");
}

// The index of the option an argument names, or options.size(); what
// follows a long option's '=', or a short option's letter, goes to value,
// and has_value says it was there.
static std::size_t find_option(const cmd_tool &tool, const std::string &arg, std::string &written, std::string &value,
                               bool &has_value)
{
	has_value = false;
	written = arg;
	std::size_t n = tool.options.size();
	// Short form. An option whose letter is 0 cannot match here, because arg[1] is a letter.
	if (arg.size() >= 2 && arg[0] == '-' && is_letter(arg[1])) {
		std::size_t i = 0;
		while (i < n && tool.options[i].letter != arg[1])
			i++;
		if (i == n || arg.size() == 2)
			return i;
		if (!tool.options[i].value)
			return n;   // "-nx": no value, and letters are not grouped
		written = arg.substr(0, 2);
		value = arg.substr(2);
		has_value = true;
		return i;
	}
	if (arg.size() <= 2 || arg.compare(0, 2, "--") != 0)
		return n;
	// Splits at the first '=', so "--output==" gives the value "=".
	std::size_t eq = arg.find('=');
	if (eq != std::string::npos) {
		written = arg.substr(0, eq);
		value = arg.substr(eq + 1);
		has_value = true;
	}
	// The whole name must match: "--out" does not stand for "--output".
	for (std::size_t i = 0; i < n; i++)
		if (written.compare(2, std::string::npos, tool.options[i].name) == 0)
			return i;
	return n;
}

cmd_result cmd_read(const cmd_tool &tool, int argc, char **argv)
{
	cmd_result r;
	r.values.resize(tool.options.size());
	r.value_at.resize(tool.options.size());
	bool options_end = false;
	for (int k = 1; k < argc; k++) {
		std::string arg = argv[k];
		std::string written, value;
		bool has_value = false;
		std::size_t i = tool.options.size();
		if (!options_end) {
			if (arg == "--") {
				options_end = true;
				continue;
			}
			if (is_help(arg) || arg == "--version") {
				r.action = is_help(arg) ? cmd_action::help : cmd_action::version;
				return r;
			}
			i = find_option(tool, arg, written, value, has_value);
			bool looks_like_option = arg.compare(0, 2, "--") == 0 ||
			                         (arg.size() >= 2 && arg[0] == '-' && is_letter(arg[1]));
			if (i == tool.options.size() && looks_like_option)
				return refuse(tool, "unknown option '" + arg + "'");
		}
		if (i == tool.options.size()) {
			if (!tool.takes_operands)
				return refuse(tool, "unexpected argument '" + arg + "'");
			r.operands.push_back(arg);
			r.operand_at.push_back(k);
			continue;
		}
		const cmd_option &opt = tool.options[i];
		int at = k;
		if (!opt.value) {
			if (has_value)
				return bad_value(tool, written, value);
		} else {
			if (!has_value) {
				if (k + 1 >= argc)
					return bad_value(tool, written, "");
				value = argv[++k];
			}
			if (value.empty() || (opt.check && !opt.check(value)))
				return bad_value(tool, written, value);
		}
		if (!opt.repeatable) {
			r.values[i].clear();
			r.value_at[i].clear();
		}
		r.values[i].push_back(value);
		r.value_at[i].push_back(at);
	}
	return r;
}

bool cmd_given(const cmd_result &r, std::size_t i)
{
	// The bounds test also covers a refused result, whose values are empty.
	return i < r.values.size() && !r.values[i].empty();
}

// The reference points into r, or to a static empty string, so it must not be used after r is
// gone.
const std::string &cmd_last(const cmd_result &r, std::size_t i)
{
	static const std::string none;
	return cmd_given(r, i) ? r.values[i].back() : none;
}

const char *hosttools_version()
{
	return HOSTTOOLS_VERSION;
}

void cmd_print_version(const char *tool)
{
	std::printf("%s %s\n", tool, hosttools_version());
}

// "  -o, --output FILE" for the help's left column.
static std::string option_usage(const cmd_option &o)
{
	std::string s = "  ";
	// Four spaces take the place of "-o, ", so the long names line up.
	s += o.letter ? std::string("-") + o.letter + ", " : std::string("    ");
	s += std::string("--") + o.name;
	if (o.value)
		s += std::string(" ") + o.value;
	return s;
}

void cmd_print_help(const cmd_tool &tool)
{
	std::vector<cmd_option> all(tool.options.begin(), tool.options.end());
	// These two are added for display only; cmd_read recognises them without the table.
	all.push_back({"help", 'h', nullptr, "show this help and exit"});
	all.push_back({"version", 0, nullptr, "show the version and exit"});
	std::size_t width = 0;
	for (const cmd_option &o : all)
		width = std::max(width, option_usage(o).size());
	std::fputs(tool.help_head, stdout);
	std::fputs("\nOptions:\n", stdout);
	for (const cmd_option &o : all)
		std::printf("%-*s  %s\n", static_cast<int>(width), option_usage(o).c_str(), o.help);
	if (*tool.help_tail)
		std::printf("\n%s", tool.help_tail);
}

int cmd_act(const cmd_tool &tool, const cmd_result &r)
{
	switch (r.action) {
	case cmd_action::help:
		cmd_print_help(tool);
		return 0;
	case cmd_action::version:
		cmd_print_version(tool.name);
		return 0;
	case cmd_action::refused:
		// Our words about the command line, never the host's: beside
		// whatever standard output carries.
		std::fflush(stdout);
		std::fputs(r.message.c_str(), stderr);
		return tool.fail_status;
	case cmd_action::run:
		break;
	}
	return 0;
}

int cmd_refuse(const cmd_tool &tool, const std::string &fault)
{
	return cmd_act(tool, refuse(tool, fault));
}

// The order matters: the tool's name, message stream and console must be set up before cmd_act can
// print anything.
cmd_result cmd_start(const cmd_tool &tool, int argc, char **argv)
{
	io_fault_start();
	report_tool(tool.name);
	report_messages_to_stderr(tool.data_on_stdout);
	console_start();
	cmd_result r = cmd_read(tool, argc, argv);
	// Both branches of a continuing run set the map, if only to an empty one, so nothing is left
	// from an earlier run in the same process.
	if (r.action != cmd_action::run)
		r.status = cmd_act(tool, r);
	else if (tool.drive_option >= 0)
		host_set_drives(r.values[static_cast<std::size_t>(tool.drive_option)]);
	else
		host_set_drives({});
	return r;
}

// A run that asked for more memory than there is ends here: the tools
// call no code that throws for any other reason, but whatever reaches this
// point ends the run as a failure, never the program by an abort.
static int cut_short(const cmd_tool &tool, const char *why)
{
	std::fflush(stdout);
	std::fprintf(stderr, "%s: %s\n", tool.name, why);
	try {
		if (tool.abandon)
			tool.abandon();
		else
			safe_abandon_all();
	} catch (...) {
		// The clean-up ran short of memory too: what it did not remove
		// stays, as after a run that was killed, and the next run replaces it.
	}
	return tool.fail_status;
}

int cmd_main(const cmd_tool &tool, int argc, char **argv, int (*run)(const cmd_result &cmd))
{
	try {
		cmd_result r = cmd_start(tool, argc, argv);
		return r.action == cmd_action::run ? run(r) : r.status;
	} catch (const std::bad_alloc &) {
		return cut_short(tool, "out of memory");
	} catch (const std::length_error &) {
		return cut_short(tool, "out of memory");   // a size no allocation can give
	} catch (...) {
		return cut_short(tool, "internal error");
	}
}
