#include "fixture.h"

// The qscsplit part of the sample system: filled in with the tool.
void sample_qscsplit(const std::string &root)
{
	(void)root;
}
