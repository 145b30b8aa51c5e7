/*
 * Reads and writes fixed-size text fields: field_len bounds what is read, field_put what is
 * written.
 */
#include "textfield.h"

#include <cstring>

std::size_t field_len(const char *field, std::size_t n)
{
	if (n == 0)
		return 0;
	// The last byte is not searched: NUL or not, the length is then n - 1.
	const void *nul = std::memchr(field, 0, n - 1);
	return nul ? static_cast<const char *>(nul) - field : n - 1;
}

std::string field_str(const char *field, std::size_t n)
{
	return std::string(field, field_len(field, n));
}

void field_put(char *field, std::size_t n, const char *text, std::size_t len)
{
	if (n == 0)
		return;
	// A NUL inside text ends it there, whatever len says.
	const void *nul = std::memchr(text, 0, len);
	if (nul)
		len = static_cast<const char *>(nul) - text;
	if (len > n - 1)
		len = n - 1;
	std::memcpy(field, text, len);
	field[len] = 0;
}

void field_copy(char *dst, std::size_t dn, const char *src, std::size_t sn)
{
	field_put(dst, dn, src, field_len(src, sn));
}
