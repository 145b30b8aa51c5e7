#include "console.h"

#include "iofault.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

// Progress calls at the given milliseconds after the clock's zero, each
// with whether it flushes: the first at once, then the first call a tenth
// of a second or more after the last flush.
TEST(Console, ProgressIsFlushedATenthOfASecondApart)
{
	using clock = std::chrono::steady_clock;
	struct {
		long ms;
		bool flush;
	} calls[] = {
		{5, true},   {6, false},  {50, false},  {104, false}, {105, true},  {204, false},
		{205, true}, {900, true}, {901, false}, {999, false}, {1000, true},
	};
	clock::time_point last{};
	for (const auto &c : calls) {
		clock::time_point now = clock::time_point{} + std::chrono::milliseconds(c.ms);
		EXPECT_EQ(console_flush_due(last, now), c.flush) << c.ms;
	}
}

#ifndef _WIN32
// Run in a child process whose standard output is a pipe: 0 when the paced
// console held and let go of each line as it should, else the step that
// went wrong.
static int paced_console_steps()
{
	int p[2], q[2];
	if (pipe(p) != 0 || dup2(p[1], 1) < 0 || fcntl(p[0], F_SETFL, O_NONBLOCK) != 0 || pipe(q) != 0)
		return 10;
	auto out = [&] {
		std::string s;
		char b[256];
		ssize_t n;
		while ((n = read(p[0], b, sizeof b)) > 0)
			s.append(b, static_cast<std::size_t>(n));
		return s;
	};
	console_start();
	console_pace();
	std::printf("one\n");
	if (out() != "")
		return 1;   // held
	console_flush();
	if (out() != "one\n")
		return 2;
	std::FILE *file = std::tmpfile(), *fifo = fdopen(q[0], "r");
	std::printf("two\n");
	std::this_thread::sleep_for(std::chrono::milliseconds(110));
	console_before_read(file);
	if (out() != "two\n")
		return 3;   // a tenth of a second after the last write
	std::printf("three\n");
	console_before_read(fifo);
	if (out() != "three\n")
		return 4;   // a read of the empty pipe would wait
	io_fault_arm("console:stdout");
	std::printf("four\n");
	console_flush();
	if (out() != "")
		return 5;   // the failed write is passed over ...
	std::printf("five\n");
	console_flush();
	if (out() != "five\n")
		return 6;   // ... and the console goes on
	return console_finish_job(0) == 0 ? 0 : 7;
}
#endif

// (In a suite of its own name: GoogleTest runs the suites that fork first.)
TEST(ConsoleDeathTest, PacedIntoAPipe)
{
#ifdef _WIN32
	GTEST_SKIP() << "this test needs POSIX pipes (on Windows the paced console is the C library's own buffer)";
#else
	EXPECT_EXIT(std::exit(paced_console_steps()), testing::ExitedWithCode(0),
	            "standard output could not be written \\(Input/output error\\); the run went on");
#endif
}

// CP437 text and names from the disk as each kind of console shows them:
// a file or a pipe gets every byte; a terminal never gets a control code.
TEST(Console, TextAsEachConsoleShowsIt)
{
	using k = console_kind;
	// "Ä" (0x8E), "¢" (0x9B, a control sequence's start in ISO 8859),
	// "ß" (0xE1), ESC, a tab and DEL.
	const std::string cp437 = "TELEN\x8eT \x9b[1m Stra\xe1"
				  "e\x1b[2J\t\x7f";
	struct {
		console_kind kind;
		std::string shown;
	} texts[] = {
		{k::plain, cp437},
		{k::utf8_terminal, "TELENÄT ¢[1m Straße?[2J\t?"},
		{k::terminal, "TELEN?T ?[1m Stra\xe1"
	                      "e?[2J\t?"},
		{k::cp437_terminal, "TELEN\x8eT \x9b[1m Stra\xe1"
	                            "e?[2J\t?"},
	};
	for (const auto &c : texts)
		EXPECT_EQ(console_shown(cp437, c.kind), c.shown) << static_cast<int>(c.kind);

	// A UTF-8 name with U+009B (C2 9B, a control sequence's start), an
	// invalid byte (0xFF) and a sequence cut short (0xE2 0x82).
	const std::string name = "TELEN\xc3\x84T \xc2\x9b[1m \xff \xe2\x82 \x1b]0;x\x07 \xe2\x82\xac";
	struct {
		console_kind kind;
		std::string shown;
	} names[] = {
		{k::plain, name},
		{k::utf8_terminal, "TELENÄT ?[1m ? ?? ?]0;x? €"},   // each stray byte a "?"
		{k::terminal, "TELEN\xc3?T \xc2?[1m \xff \xe2? ?]0;x? \xe2?\xac"},
		{k::cp437_terminal, "TELEN\xc3\x84T \xc2\x9b[1m \xff \xe2\x82 ?]0;x? \xe2\x82\xac"},
	};
	for (const auto &c : names)
		EXPECT_EQ(console_name_shown(name, c.kind), c.shown) << static_cast<int>(c.kind);
}
