/*
 * Hands the command line to subroll_command and returns its exit status.
 */
#include "subroll.h"

int main(int argc, char **argv)
{
	return subroll_command(argc, argv);
}
