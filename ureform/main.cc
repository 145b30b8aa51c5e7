/*
 * Hands the command line to ureform_main and returns its status.
 */
#include "ureform.h"

int main(int argc, char **argv)
{
	return ureform_main(argc, argv);
}
