#include "subroll.h"

#include "cmdline.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostopen.h"
#include "hostpath.h"
#include "hostprint.h"
#include "hostsignal.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef SUBROLL_PRINTER
#define SUBROLL_PRINTER "lp"
#endif

enum { exit_ok = 0, exit_trouble = 1 };

subroll_state sr;

int16_t spaces(const char *st)
{
	int16_t n = 0;
	for (; *st; st++)
		if (*st == 3)
			n++;
	return n;
}

void ar_text(uint16_t ar, char s2[3])
{
	s2[0] = 0;
	for (int j = 15; j >= 0; j--)
		if (ar & (1u << j)) {
			s2[0] = static_cast<char>('A' + j);
			s2[1] = 0;
			break;
		}
}

std::string base_row(int i, const subboardrec &sub)
{
	char s2[3];
	ar_text(sub.ar, s2);
	std::string name = field_str(sub.name);
	int n = spaces(name.c_str());
	// Padded before it is shown: a character of a UTF-8 terminal may take
	// more than one byte, and the column is 40 characters wide.
	if (sr.to_console) {
		name.resize(std::max<std::size_t>(name.size(), 40), ' ');
		name = console_text(name);
	}
	int c = static_cast<unsigned char>(sub.key + 65);
	int readsl = sub.readsl, postsl = sub.postsl, age = sub.age, maxmsgs = sub.maxmsgs;
	char s[512];
	if (n == 0)
		std::snprintf(s, sizeof s, " %2d    %3d     %3d   %1s  %-40s  %2d   %3d %c\r\n", i + 1, readsl, postsl,
		              s2, name.c_str(), age, maxmsgs, c);
	else
		std::snprintf(s, sizeof s, " %2d    %3d     %3d   %1s  %-40s%*s  %2d   %3d %c\r\n", i + 1, readsl,
		              postsl, s2, name.c_str(), n, " ", age, maxmsgs, c);
	return s;
}

std::string listing()
{
	std::string title = field_str(sr.syscfg.systemname);
	std::string page = "Message base listing for " + (sr.to_console ? console_text(title) : title) + "\n\n";
	page += "Base  ReadSL  PostSL AR Name                                      Age  Max C\r\n";
	page += "----  ------  ------ -- ----------------------------------------- ---  --- -\r\n";
	for (int i = 0; i < sr.num_subs; i++)
		page += base_row(i, sr.subboards[i]);
	page += "\f";
	return page;
}

// What a DOS text stream sends for text: each line feed as CR LF.
static std::string dos_text(const std::string &text)
{
	std::string out;
	out.reserve(text.size() + text.size() / 16);
	for (char ch : text) {
		if (ch == '\n')
			out += '\r';
		out += ch;
	}
	return out;
}

// The page in place of the file at path, never left half written. 0, or
// the errno of the step that failed.
static int write_page(const std::string &bytes, const std::string &path)
{
	output_file o;
	if (int err = output_begin(o, path))
		return err;
	if (int err = output_write(o, bytes.data(), bytes.size()))
		return err;
	return output_end(o);
}

// The page as the product of the run, on standard output.
static int write_stdout(const std::string &bytes)
{
	int err = stdout_write(bytes) ? 0 : errno ? errno : EIO;
	return console_finish_product(exit_ok, exit_trouble, err);
}

// What the sysop needs to know of a page the printer did not take, after
// "Cannot access printer".
static void printer_notes(const print_outcome &o, const char *command)
{
	const char *device = print_device();
	const char *who = device ? device : command;
	if (o.how != print_outcome::ended_badly)
		say_reason(who, o.err);
	if (o.how == print_outcome::not_started && device)
		note("(the printer device %s could not be opened; -o FILE writes the page to a file)\n", device);
	else if (o.how == print_outcome::not_started)
		note("(the print command '%s' could not be started; -o FILE writes the page to a file)\n", command);
	else if (o.how == print_outcome::ended_badly)
		note("(the print command '%s' ended with status %d)\n", command, o.status);
	else if (!device)
		note("(the print command '%s' ended before it took the whole page)\n", command);
}

int subroll_run(const std::string &output)
{
	sr = subroll_state{};
	// Where the page is the run's output, every message goes beside it.
	sr.to_console = output == "-";
	report_messages_to_stderr(sr.to_console);
	if (sr.to_console)
		broken_pipe_ignore();
	// Both opened as the host opens them, for reading and writing.
	if (host_load_config(sr.syscfg, host_access::as_host, data_file_text) != host_read::ok)
		return exit_trouble;
	std::string datadir = field_str(sr.syscfg.datadir);
	long got;
	if (host_read_start(datadir + "SUBS.DAT", host_path(datadir, "SUBS.DAT"), sr.subboards, sizeof sr.subboards,
	                    got, host_access::as_host, data_file_text, datadir) != host_read::ok)
		return exit_trouble;
	sr.num_subs = static_cast<int16_t>(got / subboardrec_len);
	// The page goes out as the host's text stream to the printer sent it.
	std::string bytes = dos_text(listing());
	if (output == "-")
		return write_stdout(bytes);
	if (!output.empty()) {
		if (int err = write_page(bytes, output)) {
			fail(exit_trouble, "Couldn't write '%s'\n", output.c_str());
			say_disk_reason(output, err);
			return exit_trouble;
		}
		return exit_ok;
	}
	print_outcome o = print_bytes(bytes, SUBROLL_PRINTER);
	if (o.how != print_outcome::printed) {
		fail(exit_trouble, "Cannot access printer\n");
		printer_notes(o, SUBROLL_PRINTER);
		return exit_trouble;
	}
	return exit_ok;
}

enum { opt_output, opt_drive, opt_count };
static const cmd_option options[] = {
	{"output", 'o', "FILE", "write the page to FILE (- for standard output)"},
	{"drive", 0, "X:=FOLDER", "read folders stored on drive X: from FOLDER", true, host_drive_ok},
};
static_assert(std::size(options) == opt_count);
static const cmd_tool tool = {
	"subroll",
	options,
	false,
	exit_trouble,
	R"(Usage: subroll [OPTION]...
Prints the listing of the BBS's message bases (SUBS.DAT in the data folder
that CONFIG.DAT names) on the printer, or with -o into a file.
Run it in the BBS's main folder, where CONFIG.DAT lies.
)",
	R"(Exit status: 0 when the page was printed or written; 1 when it was not,
with a message saying why, or when the command line was refused.
)",
	opt_drive,
};

static int subroll_go(const cmd_result &cmd)
{
	return subroll_run(cmd_last(cmd, opt_output));
}

int subroll_command(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, subroll_go);
}
