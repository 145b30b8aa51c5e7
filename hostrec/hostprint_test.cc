#include "hostprint.h"

#include "fixture.h"
#include "testkit.h"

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
	EXPECT_TRUE(print_bytes(bytes, command.c_str()));
	EXPECT_EQ(read_file(t / "PRINTED"), bytes);
}

TEST_F(HostPrint, FailuresOfTheCommand)
{
	struct {
		const char *script;
		std::size_t size;
	} cases[] = {
		{"cat > /dev/null; exit 3\n", 10},   // it read everything, then failed
		{"exit 0\n", 1 << 20},               // it quit before taking the page
		{"kill -9 $$\n", 10},
	};
	for (const auto &c : cases) {
		printer(c.script);
		EXPECT_FALSE(print_bytes(std::string(c.size, 'x'), command.c_str())) << c.script;
	}
	EXPECT_FALSE(print_bytes("page", (t / "no-such-command").c_str()));
}
#else
TEST(HostPrint, NoPrinterDevice)
{
	if (!running_under_wine())
		GTEST_SKIP() << "on Windows itself prn may be a real printer, which this test would feed";
	EXPECT_FALSE(print_bytes("page\f", nullptr));
}
#endif
