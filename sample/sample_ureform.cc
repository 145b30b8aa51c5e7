#include "fixture.h"

// The ureform part of the sample system: filled in with the tool.
void sample_ureform(const std::string &root)
{
	(void)root;
}
