/*
 * Hands the command line to qscsplit_command and exits with its status.
 */
#include "qscsplit.h"

int main(int argc, char **argv)
{
	return qscsplit_command(argc, argv);
}
