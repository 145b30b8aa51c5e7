#include "subroll.h"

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

int subroll_main()
{
	sr = subroll_state{};
	if (host_load("CONFIG.DAT", "r+b", &sr.syscfg, sizeof sr.syscfg) < 0)
		return fail(exit_trouble, "%s NOT FOUND.\n", "CONFIG.DAT");
	std::string datadir = field_str(sr.syscfg.datadir);
	long got = host_load(host_path(datadir, "SUBS.DAT"), "r+b", sr.subboards, sizeof sr.subboards);
	if (got < 0)
		return fail(exit_trouble, "%s NOT FOUND.\n", (datadir + "SUBS.DAT").c_str());
	sr.num_subs = static_cast<int16_t>(got / subboardrec_len);
	// The page goes out as the host's text stream to the printer sent it.
	if (!print_bytes(dos_text(listing()), SUBROLL_PRINTER))
		return fail(exit_trouble, "Cannot access printer\n");
	return exit_ok;
}
