/*
 * Passes the command line to dirlist_command, whose result becomes the exit status.
 */
#include "dirlist.h"

int main(int argc, char **argv)
{
	return dirlist_command(argc, argv);
}
