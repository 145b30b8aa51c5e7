// Every field of every host record, listed at run time.
//
// One table per record type (record_fields.cc) gives each field's name (the
// struct member's name), offset, size and kind, in layout order. The same
// tables are checked at compile time against the structs of records.h: each
// offset against offsetof, each kind against the member's type, and the
// fields must tile the record from byte 0 to its last byte, so a field cannot
// be missing, overlap another, or sit at another place than the file's.
//
//   for (const field_info &f : userrec_layout.fields)
//           printf("%s at %zu, %zu bytes\n", f.name, f.offset, f.size);
//
// An array (kind array) holds `count` elements of kind `element`, each
// element_size(f) bytes, element 0 first; an element or field of kind record
// is described by `nested`. A field that is neither has element == kind,
// count == 1 and nested == nullptr, so element_size(f) == f.size for it.
#ifndef HOSTREC_RECORD_FIELDS_H
#define HOSTREC_RECORD_FIELDS_H

#include "records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class field_kind : unsigned char {
	text,   // char[size]: a text ended by a NUL inside the field
	s8,     // integers, little-endian, of the width their name gives
	u8,
	s16,
	u16,
	s32,
	u32,
	bits,     // an unsigned integer of 1, 2 or 4 bytes used as a set of flags
	time,     // unsigned 32-bit: seconds since 1970-01-01 00:00:00 UTC
	real,     // hfloat: the 4 bytes of an IEEE single
	raw,      // bytes no tool reads, carried as they are
	array,    // count elements of kind element
	record,   // a nested record, described by nested
};

struct record_layout;

struct field_info {
	const char *name;
	std::size_t offset;   // from the start of the enclosing record
	std::size_t size;     // in bytes, all elements of an array together
	field_kind kind;
	field_kind element;            // an array's element kind; else kind
	std::size_t count;             // an array's number of elements; else 1
	const record_layout *nested;   // layout of a record (element); else null
};

struct record_layout {
	const char *name;   // the struct's name, e.g. "uploadsrec"
	std::size_t size;   // sizeof the struct
	std::span<const field_info> fields;
};

constexpr std::size_t element_size(const field_info &f)
{
	return f.size / f.count;
}

extern const record_layout slrec_layout, valrec_layout, arcrec_layout, configrec_layout, subboardrec_layout,
	directoryrec_layout, uploadsrec_layout, olduserrec_layout, olduserrec2_layout, userrec_layout, qscanrec_layout;

// Every layout above, in the order records.h declares them.
std::span<const record_layout *const> record_layouts();

// The layout of the record type called name, or nullptr.
const record_layout *find_layout(std::string_view name);

// The field of layout called name (top level only), or nullptr.
const field_info *find_field(const record_layout &layout, std::string_view name);

// ---- Where configrec says six user-record fields lie ---------------------
//
// Each of these configrec fields holds the offset of one field of a user
// record, or 0 when unset. The six user fields lie at the same offset in all
// three user layouts. The configrec fields are read and written through
// these helpers, never through a pointer to the member: they are unaligned.

struct user_offset_field {
	const char *setting;      // the configrec field, e.g. "waitingoffset"
	std::size_t setting_at;   // its offset in configrec
	const char *field;        // the user-record field, e.g. "waiting"
	int16_t field_at;         // that field's offset in a user record
};

extern const user_offset_field user_offset_fields[6];

int16_t user_offset(const configrec &c, const user_offset_field &u);
void set_user_offset(configrec &c, const user_offset_field &u, int16_t value);

// Sets all six to the offsets of the user layouts.
void set_user_offsets(configrec &c);

#endif
