#include "hostproc.h"

#include "testkit.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <sys/wait.h>
#endif

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A command line for Windows splits back into the arguments it was built
// of: the quotes and the backslashes that go before them.
TEST(ProcQuotedArg, AsWindowsSplitsIt)
{
	struct {
		const char *arg, *quoted;
	} cases[] = {
		{"plain", "plain"},
		{"C:\\dir\\", "C:\\dir\\"},   // no blank: as it is, backslashes too
		{"", "\"\""},
		{"a b\tc", "\"a b\tc\""},
		{"a\"b", "\"a\\\"b\""},
		{"a\\b c", "\"a\\b c\""},       // a backslash before no quote stays one
		{"a\\\"b", "\"a\\\\\\\"b\""},   // before a quote: doubled, then the escaped quote
		{"dir x\\", "\"dir x\\\\\""},   // before the closing quote: doubled
	};
	for (const auto &k : cases)
		EXPECT_EQ(proc_quoted_arg(k.arg), k.quoted) << k.arg;
}

TEST(ProcFind, OnPathOrAsGiven)
{
	SKIP_WITHOUT(posix_files);
	std::string sh = proc_find("sh");
	EXPECT_NE(sh, "");
	EXPECT_EQ(proc_find(sh), sh);
	EXPECT_EQ(proc_find("no-such-program-here"), "");
	EXPECT_EQ(proc_find("/no/such/program"), "");
	EXPECT_EQ(proc_find("/tmp"), "");
}

// Without a shell: the arguments reach the program as they are; its input
// is empty; its output is read to its end, and what is kept is the first
// keep bytes of each stream.
TEST(ProcRun, ArgumentsOutputAndStatus)
{
	SKIP_WITHOUT(posix_files);
	proc_output echo = proc_run("/bin/echo", {"a;b", "$HOME", "-n"}, 100, 10000);
	EXPECT_TRUE(echo.started);
	EXPECT_EQ(echo.status, 0);
	EXPECT_EQ(echo.out, "a;b $HOME -n\n");
	std::string sh = proc_find("sh");
	proc_output r = proc_run(sh, {"-c", "cat; head -c 300000 /dev/zero; echo said >&2; exit 3"}, 65536, 10000);
	EXPECT_EQ(r.status, 3);
	EXPECT_EQ(r.out, std::string(65536, '\0'));
	EXPECT_EQ(r.err, "said\n");
	EXPECT_FALSE(r.no_time || r.timed_out || r.interrupted);
	EXPECT_FALSE(proc_run("/no/such/program", {}, 100, 10000).status == 0);
}

// On Windows, through the command interpreter that every system has: its
// status and output come back through the job.
TEST(ProcRun, WindowsProgram)
{
	std::string cmd = proc_find("cmd");
	if (cmd.empty() || proc_env("ComSpec").empty())
		GTEST_SKIP() << "not Windows: no cmd.exe";
	proc_output r = proc_run(cmd, {"/c", "echo said&& exit 3"}, 100, 10000);
	EXPECT_TRUE(r.started);
	EXPECT_EQ(r.status, 3);
	EXPECT_EQ(r.out.substr(0, 4), "said");
	EXPECT_FALSE(r.no_time || r.timed_out || r.interrupted);
	auto t0 = std::chrono::steady_clock::now();
	proc_output spin = proc_run(cmd, {"/c", "for /l %i in (0,0,1) do @rem"}, 100, 500);
	EXPECT_TRUE(spin.timed_out || spin.no_time);
	EXPECT_EQ(spin.status, -1);
	EXPECT_LT(seconds_since(t0), 5);
}

// The clock, the processor time and the memory are each a limit.
TEST(ProcRun, Limits)
{
	SKIP_WITHOUT(posix_files);
	std::string sh = proc_find("sh");
	auto t0 = std::chrono::steady_clock::now();
	proc_output slow = proc_run(sh, {"-c", "sleep 30"}, 100, 300);
	EXPECT_TRUE(slow.timed_out);
	EXPECT_EQ(slow.status, -1);
	EXPECT_LT(seconds_since(t0), 5);
	t0 = std::chrono::steady_clock::now();
	proc_output spin = proc_run(sh, {"-c", "while :; do :; done"}, 100, 10000);
	EXPECT_TRUE(spin.no_time);
	EXPECT_EQ(spin.status, -1);
	EXPECT_LT(seconds_since(t0), 6);
	std::string awk = proc_find("awk");
	if (awk.empty())
		GTEST_SKIP() << "no awk to take memory";
	proc_output big = proc_run(awk, {"BEGIN { s = sprintf(\"%400000000s\", \"\"); print length(s) }"}, 100, 10000);
	EXPECT_NE(big.out, "400000000\n");
	EXPECT_NE(big.status, 0);
}

std::string answer(const std::string &request)
{
	if (request == "spin")
		for (volatile long i = 0;;) {
			long next = i + 1;
			i = next;
		}
	if (request == "eat") {
		std::vector<std::string> all;
		for (;;)
			all.emplace_back(64 << 20, 'x');
	}
	if (request == "die")
		std::abort();
	if (request == "keep") {
		static std::vector<std::string> kept;
		kept.emplace_back(100 << 20, 'k');
		return "kept";
	}
	return request + request;
}

// This program's helper: main names it, so that on Windows a copy
// started for it answers here.
proc_helper helper{answer};

// A helper answers, is ended past its limits and started again for the
// next request, and leaves no process behind.
TEST(ProcHelper, AnswersWithinTheLimits)
{
	if (!helper_possible())
		GTEST_SKIP() << "no helper process here";
	proc_helper &h = helper;
	std::string reply;
	EXPECT_EQ(helper_ask(h, "ab", reply, 10000), asked_ok);
	EXPECT_EQ(reply, "abab");
	EXPECT_EQ(helper_ask(h, std::string(100000, 'z'), reply, 10000), asked_ok);
	EXPECT_EQ(reply.size(), 200000u);
	int first = h.pid;
	EXPECT_EQ(helper_ask(h, "die", reply, 10000), asked_died);
	EXPECT_EQ(h.pid, -1);
	EXPECT_EQ(helper_ask(h, "cd", reply, 10000), asked_ok);
	EXPECT_EQ(reply, "cdcd");
	EXPECT_NE(h.pid, first);
	// The wall clock's limit holds wherever the copy runs.
	auto t0 = std::chrono::steady_clock::now();
	EXPECT_EQ(helper_ask(h, "spin", reply, 300), asked_no_time);
	EXPECT_LT(seconds_since(t0), 2);
	EXPECT_EQ(helper_ask(h, "ef", reply, 10000), asked_ok);
	EXPECT_EQ(reply, "efef");
#if defined(__linux__) || defined(_WIN32)
	// A copy that kept much memory makes way for a fresh one.
	int keeping = h.pid;
	EXPECT_EQ(helper_ask(h, "keep", reply, 10000), asked_ok);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(helper_ask(h, "gh", reply, 10000), asked_ok);
		EXPECT_EQ(reply, "ghgh");
	}
	EXPECT_NE(h.pid, keeping);
#endif
	if (running_under_wine()) {
		helper_stop(h);
		EXPECT_EQ(h.pid, -1);
		GTEST_SKIP() << "under Wine no process is told another's processor time, and a job's memory limit "
				"is not relied on";
	}
	t0 = std::chrono::steady_clock::now();
	EXPECT_EQ(helper_ask(h, "spin", reply, 10000), asked_no_time);
	EXPECT_LT(seconds_since(t0), 6);
	EXPECT_EQ(h.pid, -1);
	if (proc_limits_hold()) {
		EXPECT_EQ(helper_ask(h, "eat", reply, 10000), asked_no_memory);
	}
	EXPECT_EQ(helper_ask(h, "ef", reply, 10000), asked_ok);
	helper_stop(h);
	EXPECT_EQ(h.pid, -1);
#ifndef _WIN32
	EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
	EXPECT_EQ(errno, ECHILD);
#endif
}

}   // namespace

int main(int argc, char **argv)
{
	helper_serve_here(helper);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
