/*
 * Passes the command line to dirfeed_main and returns its status.
 */
#include "dirfeed.h"

int main(int argc, char **argv)
{
	return dirfeed_main(argc, argv);
}
