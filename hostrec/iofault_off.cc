// The seam of the installed programs: no call ever fails on purpose.
#include "iofault.h"

bool io_fault(io_op, const std::string &)
{
	return false;
}

bool io_fault(io_op, std::FILE *)
{
	return false;
}

void io_track(std::FILE *, const std::string &)
{
}

void io_untrack(std::FILE *)
{
}

long test_setting(const char *, long dflt)
{
	return dflt;
}

void io_fault_start()
{
}

std::string io_fault_arm(const std::string &)
{
	return "";
}
