#include "subroll.h"

int main()
{
	return subroll_main();
}
