#include "hostprint.h"

#include "fixture.h"
#include "testkit.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

#ifndef _WIN32
// A print command of the test's own, which keeps what it is given in a
// file and ends with the status it is told.
struct HostPrint : testing::Test {
	tmptree t;
	std::string command = t / "print";
	void printer(const std::string &script)
	{
		put_file(command, "#!/bin/sh\n" + script);
		chmod(command.c_str(), 0755);
	}
};

TEST_F(HostPrint, TheCommandGetsTheBytesUnchanged)
{
	printer("cat > '" + t / "PRINTED" + "'\n");
	std::string bytes = std::string("title\r\n\r\nrow\r\r\n\0\x1a\f", 17) + std::string(300000, 'x');
	EXPECT_EQ(print_bytes(bytes, command.c_str()).how, print_outcome::printed);
	EXPECT_EQ(read_file(t / "PRINTED"), bytes);
	EXPECT_EQ(print_device(), nullptr);
}

TEST_F(HostPrint, FailuresOfTheCommand)
{
	struct {
		const char *script;
		std::size_t size;
		int how, status, err;
	} cases[] = {
		// it read everything, then failed
		{"cat > /dev/null; exit 3\n", 10, print_outcome::ended_badly, 3, 0},
		// it quit well before taking the page
		{"exit 0\n", 1 << 20, print_outcome::cut_short, 0, EPIPE},
		{"exit 4\n", 1 << 20, print_outcome::ended_badly, 4, 0},
		{"kill -9 $$\n", 10, print_outcome::ended_badly, 128 + 9, 0},
	};
	for (const auto &c : cases) {
		printer(c.script);
		print_outcome o = print_bytes(std::string(c.size, 'x'), command.c_str());
		EXPECT_EQ(o.how, c.how) << c.script;
		EXPECT_EQ(o.status, c.status) << c.script;
		EXPECT_EQ(o.err, c.err) << c.script;
	}
	print_outcome o = print_bytes("page", (t / "no-such-command").c_str());
	EXPECT_EQ(o.how, print_outcome::not_started);
	EXPECT_EQ(o.err, ENOENT);
}
#else
TEST(HostPrint, NoPrinterDevice)
{
	if (!running_under_wine())
		GTEST_SKIP() << "on Windows itself prn may be a real printer, which this test would feed";
	EXPECT_EQ(print_bytes("page\f", nullptr).how, print_outcome::not_started);
	EXPECT_STREQ(print_device(), "prn");
}
#endif
