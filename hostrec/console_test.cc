#include "console.h"

#include <gtest/gtest.h>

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
		{5, true}, {6, false}, {50, false}, {104, false}, {105, true}, {204, false},
		{205, true}, {900, true}, {901, false}, {999, false}, {1000, true},
	};
	clock::time_point last{};
	for (const auto &c : calls) {
		clock::time_point now = clock::time_point{} + std::chrono::milliseconds(c.ms);
		EXPECT_EQ(console_flush_due(last, now), c.flush) << c.ms;
	}
}
