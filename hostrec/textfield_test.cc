/*
 * Checks the field helpers on fields without a NUL, a one-byte field and text too long to fit.
 */
#include "textfield.h"

#include <gtest/gtest.h>

// b follows a directly, so a read running past a would pick up X.
struct two_fields {
	char a[5];
	char b[4];
};

TEST(TextField, ReadStopsAtNulOrOneShortOfTheField)
{
	two_fields f = {{'a', 'b', 'c', 'd', 'e'}, {'X', 'Y', 0, 'Z'}};
	EXPECT_EQ(field_str(f.a), "abcd");   // no NUL: n - 1, never into b
	EXPECT_EQ(field_str(f.b), "XY");
	char empty[1] = {'q'};
	EXPECT_EQ(field_str(empty), "");
}

TEST(TextField, PutCutsAndKeepsBytesBehindTheNul)
{
	char f[6] = {'1', '2', '3', '4', '5', '6'};
	field_put(f, std::string("ab"));
	// The NUL lands on the 3; 456 stays.
	EXPECT_EQ(std::string(f, 6), std::string("ab\0"
	                                         "456",
	                                         6));
	field_put(f, std::string("abcdefgh"));
	EXPECT_EQ(std::string(f, 6), std::string("abcde\0", 6));

	char src[31];
	for (char &c : src)
		c = 'n';
	char dst[31] = {};
	field_copy(dst, src);   // 30 characters and a NUL
	EXPECT_EQ(std::string(dst), std::string(30, 'n'));
	char small[3] = {};
	// Two characters fit, as the third byte takes the NUL.
	field_copy(small, src);
	EXPECT_EQ(std::string(small), "nn");
}
