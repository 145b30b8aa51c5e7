#include "hostdump.h"

#include <gtest/gtest.h>

TEST(HostdumpRender, Placeholder)
{
	EXPECT_EQ(utc_time(0), "1970-01-01T00:00:00Z");
}
