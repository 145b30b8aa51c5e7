#include "subroll.h"

#include "hostfile.h"
#include "hostpath.h"
#include "textfield.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

#ifndef SUBROLL_PRINTER
#define SUBROLL_PRINTER "lp"
#endif

enum { exit_ok = 0, exit_trouble = 1 };

configrec syscfg;
subboardrec subboards[max_bases];
int16_t num_subs;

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
	std::string page = "Message base listing for " + field_str(syscfg.systemname) + "\n\n";
	page += "Base  ReadSL  PostSL AR Name                                      Age  Max C\r\n";
	page += "----  ------  ------ -- ----------------------------------------- ---  --- -\r\n";
	for (int i = 0; i < num_subs; i++)
		page += base_row(i, subboards[i]);
	page += "\f";
	return page;
}

#ifdef _WIN32

bool print_page(const std::string &page)
{
	std::FILE *printer = std::fopen("prn", "w");
	if (!printer)
		return false;
	// A text stream: the C runtime sends each line feed as CR LF.
	bool sent = std::fwrite(page.data(), 1, page.size(), printer) == page.size();
	return close_written(printer) && sent;
}

#else

// What a DOS text stream would have sent: each line feed as CR LF.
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

// There is no printer device here: the page goes to the print command on
// its standard input, started directly so that no shell sees it.
bool print_page(const std::string &page)
{
	std::string bytes = dos_text(page);
	int p[2];
	if (pipe(p) != 0)
		return false;
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, p[0], 0);
	posix_spawn_file_actions_addclose(&fa, p[0]);
	posix_spawn_file_actions_addclose(&fa, p[1]);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	char cmd[] = SUBROLL_PRINTER;
	char *argv[] = {cmd, nullptr};
	pid_t pid;
	int err = posix_spawnp(&pid, cmd, &fa, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&fa);
	close(p[0]);
	if (err != 0) {
		close(p[1]);
		return false;
	}
	// A print command that quits early must not kill us with SIGPIPE.
	void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
	bool sent = true;
	for (std::size_t done = 0; done < bytes.size();) {
		ssize_t n = write(p[1], bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			sent = false;
			break;
		}
		done += static_cast<std::size_t>(n);
	}
	close(p[1]);
	std::signal(SIGPIPE, old);
	int st;
	while (waitpid(pid, &st, 0) < 0)
		if (errno != EINTR)
			return false;
	return sent && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

#endif

void subroll_reset()
{
	std::memset(&syscfg, 0, sizeof syscfg);
	std::memset(subboards, 0, sizeof subboards);
	num_subs = 0;
}

int subroll_main()
{
	if (host_load("CONFIG.DAT", "r+b", &syscfg, sizeof syscfg) < 0) {
		std::printf("%s NOT FOUND.\n", "CONFIG.DAT");
		return exit_trouble;
	}
	std::string datadir = field_str(syscfg.datadir);
	long got = host_load(host_path(datadir, "SUBS.DAT"), "r+b", subboards, sizeof subboards);
	if (got < 0) {
		std::printf("%s NOT FOUND.\n", (datadir + "SUBS.DAT").c_str());
		return exit_trouble;
	}
	num_subs = static_cast<int16_t>(got / subboardrec_len);
	if (!print_page(listing())) {
		std::printf("Cannot access printer\n");
		return exit_trouble;
	}
	return exit_ok;
}
