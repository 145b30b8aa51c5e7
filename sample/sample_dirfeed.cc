#include "fixture.h"

// The dirfeed part of the sample system: filled in with the tool.
void sample_dirfeed(const std::string &root)
{
	(void)root;
}
