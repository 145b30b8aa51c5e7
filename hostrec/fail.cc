#include "fail.h"

#include <cstdarg>
#include <cstdio>

int fail(int status, const char *fmt, ...)
{
	std::va_list ap;
	va_start(ap, fmt);
	std::vprintf(fmt, ap);
	va_end(ap);
	return status;
}
