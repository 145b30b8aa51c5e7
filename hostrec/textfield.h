// Text fields of the host's records: n bytes holding at most n - 1
// characters and a NUL. A field written by the host may lack its NUL (a
// 31-byte name field filled to the brim), so a read never trusts one: it
// takes at most n - 1 characters and stops at the first NUL.
#ifndef HOSTREC_TEXTFIELD_H
#define HOSTREC_TEXTFIELD_H

#include <cstddef>
#include <string>

// Number of characters of the string held in an n-byte field.
std::size_t field_len(const char *field, std::size_t n);

// The string held in an n-byte field.
std::string field_str(const char *field, std::size_t n);

// Puts text into an n-byte field, cut to n - 1 characters. Only the string
// and its NUL are written; bytes behind the NUL keep what they held.
void field_put(char *field, std::size_t n, const char *text, std::size_t len);

// Copies the string of one field into another, cut to fit the destination.
void field_copy(char *dst, std::size_t dn, const char *src, std::size_t sn);

template <std::size_t N> std::size_t field_len(const char (&f)[N])
{
	return field_len(f, N);
}

template <std::size_t N> std::string field_str(const char (&f)[N])
{
	return field_str(f, N);
}

template <std::size_t N> void field_put(char (&f)[N], const std::string &text)
{
	field_put(f, N, text.data(), text.size());
}

template <std::size_t D, std::size_t S> void field_copy(char (&dst)[D], const char (&src)[S])
{
	field_copy(dst, D, src, S);
}

#endif
