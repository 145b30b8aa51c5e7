/*
 * Passes the command line to hostdump_main and returns its result as the exit status.
 */
#include "hostdump.h"

int main(int argc, char **argv)
{
	return hostdump_main(argc, argv);
}
