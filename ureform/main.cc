#include "ureform.h"

int main()
{
	return ureform_main();
}
