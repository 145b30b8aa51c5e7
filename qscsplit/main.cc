#include "qscsplit.h"

int main()
{
	return qscsplit_main();
}
