#include "hostsignal.h"

#include <csignal>
#include <gtest/gtest.h>

// Each signal is noted, only the first one counts, and the process goes on.
TEST(HostSignal, InterruptsAreNotedNotFatal)
{
	EXPECT_EQ(interrupted(), 0);
	interrupts_catch();
	ASSERT_EQ(std::raise(SIGINT), 0);
	EXPECT_EQ(interrupted(), SIGINT);
	ASSERT_EQ(std::raise(SIGTERM), 0);
	ASSERT_EQ(std::raise(SIGINT), 0);
	EXPECT_EQ(interrupted(), SIGINT);
#ifndef _WIN32
	ASSERT_EQ(std::raise(SIGHUP), 0);
	ASSERT_EQ(std::raise(SIGPIPE), 0);   // ignored: output to a reader that went away
	EXPECT_EQ(interrupted(), SIGINT);
#endif
}
