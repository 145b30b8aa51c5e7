#include "subroll.h"

#include "cmdline.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostpath.h"
#include "hostprint.h"
#include "textfield.h"

#include <cstdio>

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
	int c = static_cast<unsigned char>(sub.key + 65);
	int readsl = sub.readsl, postsl = sub.postsl, age = sub.age, maxmsgs = sub.maxmsgs;
	char s[512];
	if (n == 0)
		std::snprintf(s, sizeof s, " %2d    %3d     %3d   %1s  %-40s  %2d   %3d %c\r\n",
		              i + 1, readsl, postsl, s2, name.c_str(), age, maxmsgs, c);
	else
		std::snprintf(s, sizeof s, " %2d    %3d     %3d   %1s  %-40s%*s  %2d   %3d %c\r\n",
		              i + 1, readsl, postsl, s2, name.c_str(), n, " ", age, maxmsgs, c);
	return s;
}

std::string listing()
{
	std::string page = "Message base listing for " + field_str(sr.syscfg.systemname) + "\n\n";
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

// The page in place of the file at path, or on standard output for "-".
// A file is written beside the old one and renamed over it only when
// complete, so a failure leaves the old file, or none, and no part page.
static bool write_page(const std::string &bytes, const std::string &path)
{
	if (path == "-")
		return stdout_write(bytes);
	std::string target = host_target(path), tmp;
	if (!file_replaceable(target))
		return false;
	std::FILE *f = safe_create(target, tmp);
	if (!f)
		return false;
	if (!write_record(f, bytes.data(), bytes.size())) {
		safe_abandon(f, tmp);
		return false;
	}
	return safe_commit(f, tmp, target);
}

int subroll_run(const std::string &output)
{
	sr = subroll_state{};
	if (host_load("CONFIG.DAT", "r+b", &sr.syscfg, sizeof sr.syscfg) < 0)
		return fail(exit_trouble, "%s NOT FOUND.\n", "CONFIG.DAT");
	std::string datadir = field_str(sr.syscfg.datadir);
	long got = host_load(host_path(datadir, "SUBS.DAT"), "r+b", sr.subboards, sizeof sr.subboards);
	if (got < 0) {
		fail(exit_trouble, "%s NOT FOUND.\n", (datadir + "SUBS.DAT").c_str());
		host_drive_hint(datadir);
		return exit_trouble;
	}
	sr.num_subs = static_cast<int16_t>(got / subboardrec_len);
	// The page goes out as the host's text stream to the printer sent it.
	std::string bytes = dos_text(listing());
	if (!output.empty()) {
		if (!write_page(bytes, output))
			return fail(exit_trouble, "Couldn't write '%s'\n", output.c_str());
	} else if (!print_bytes(bytes, SUBROLL_PRINTER)) {
		return fail(exit_trouble, "Cannot access printer\n");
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
	"subroll", options, false, exit_trouble,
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
