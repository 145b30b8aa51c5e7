// How hostdump writes one value of a record: the pure formatting of
// numbers, bits, dates and CP437 texts, for people and as JSON, which the
// run (hostdump.h) and its tests use.
#ifndef HOSTDUMP_RENDER_H
#define HOSTDUMP_RENDER_H

#include "cp437.h"
#include "record_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class render_style {
	people,   // "name = value" lines
	json,     // a JSON value
	hex,      // the field's bytes as a JSON hex string
};

// Appends the value of a field of kind k (not array or record) held in the
// n bytes at p. With all, a text shown for people is followed by the bytes
// behind its NUL.
void render_value(std::string &out, const unsigned char *p, std::size_t n, field_kind k, render_style style, bool all);

// "1992-03-06T20:26:40Z" for seconds since 1970-01-01 00:00:00 UTC.
std::string utc_time(uint32_t t);

#endif
