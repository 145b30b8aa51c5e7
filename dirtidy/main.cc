/*
 * Hands the command line to dirtidy_main, whose result becomes the exit status.
 */
#include "dirtidy.h"

int main(int argc, char **argv)
{
	return dirtidy_main(argc, argv);
}
