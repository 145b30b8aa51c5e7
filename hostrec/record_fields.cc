/*
 * Describes each host record as a table of fields that is built and checked while compiling, so a
 * table that disagrees with its struct stops the build. The macros FIELD, ARRAY and RECORDS turn a
 * member into a field_info through one() or many(); LAYOUT then wraps the finished table and
 * proves that it covers the struct. Tables of nested records have to come before the record that
 * holds them. At run time the lookups walk these constant tables, and the user-offset helpers use
 * a second checked table to read or write six settings inside a configrec. qsc_geometry_of stands
 * apart and computes word positions from two counts.
 */
#include "record_fields.h"

#include <cstring>
#include <iterator>
#include <type_traits>

namespace {

// Never constexpr: a table entry that disagrees with its struct calls one of
// these during constant evaluation, and the build stops at that entry.
void offset_differs_from_the_struct()
{
}
// Reached when fits() rejects the type, and also from setting_at() for a setting of the wrong
// width.
void kind_does_not_fit_the_member()
{
}
// Compares the outermost extent alone; the inner extent of an array of texts shows up in the
// field's size instead.
void count_differs_from_the_member()
{
}

// T is the member's type, or for an array the type of one element. The match is exact: a signed
// member does not pass for an unsigned kind of the same width.
template <class T> consteval bool fits(field_kind k, const record_layout *nested)
{
	using std::is_same_v;
	using E = std::remove_extent_t<T>;
	switch (k) {
	// Rank 1 keeps an array of texts from passing as one text: it has to be entered with ARRAY,
	// which strips the outer extent before asking here.
	case field_kind::text:
		return std::rank_v<T> == 1 && is_same_v<E, char>;
	case field_kind::raw:
		return std::rank_v<T> == 1 && is_same_v<E, unsigned char>;
	case field_kind::s8:
		return is_same_v<T, int8_t>;
	case field_kind::u8:
		return is_same_v<T, uint8_t>;
	case field_kind::s16:
		return is_same_v<T, int16_t>;
	case field_kind::u16:
		return is_same_v<T, uint16_t>;
	case field_kind::s32:
		return is_same_v<T, int32_t>;
	case field_kind::u32:
	// The type cannot tell u32, time and 32-bit bits apart, so for such a member the choice of
	// kind rests on the table entry alone.
	case field_kind::time:
		return is_same_v<T, uint32_t>;
	case field_kind::bits:
		return is_same_v<T, uint8_t> || is_same_v<T, uint16_t> || is_same_v<T, uint32_t>;
	case field_kind::real:
		return is_same_v<T, hfloat>;
	// The null test has to come before the size is read. Of the nested layout, its size is
	// compared, not which struct it describes.
	case field_kind::record:
		return std::is_class_v<T> && nested && nested->size == sizeof(T);
	case field_kind::array:
		// An array's elements cannot be arrays themselves: this kind ends in the false below, as
		// would a kind added to the enum without a case here.
		break;
	}
	return false;
}

// M is the member's declared type, passed explicitly by the macro. real_at is the compiler's
// offset and at the one written in the table; keeping both is what catches a struct whose packing
// or member order has changed.
template <class M>
consteval field_info one(const char *name, std::size_t real_at, std::size_t at, field_kind k,
                         const record_layout *nested = nullptr)
{
	if (real_at != at)
		offset_differs_from_the_struct();
	if (!fits<M>(k, nested))
		kind_does_not_fit_the_member();
	// The size comes from the member, so a text field counts its whole char array, whatever the
	// length of the text in it.
	return {name, at, sizeof(M), k, k, 1, nested};
}

// For an array member: kind is array and element says what one entry is. For macros, at 225 with 3
// texts and the next field at 468, the size is 243 and one element is 243 / 3 = 81 bytes.
template <class M>
consteval field_info many(const char *name, std::size_t real_at, std::size_t at, std::size_t n, field_kind k,
                          const record_layout *nested = nullptr)
{
	if (real_at != at)
		offset_differs_from_the_struct();
	// extent_v is 0 for a type that is no array, so a plain member entered with ARRAY and a
	// nonzero count stops here too.
	if (std::extent_v<M> != n)
		count_differs_from_the_member();
	if (!fits<std::remove_extent_t<M>>(k, nested))
		kind_does_not_fit_the_member();
	return {name, at, sizeof(M), field_kind::array, k, n, nested};
}

// Walks the fields with a running offset, so the entries must stand in file order without a gap or
// overlap. For slrec the offsets run 0, 2, 4, 6, 8, 10, and the last field's 4 bytes bring the sum
// to 14, the struct's size.
consteval bool tiles(const record_layout &r)
{
	std::size_t at = 0;
	for (const field_info &f : r.fields) {
		// The test for a zero count must precede the remainder, which would otherwise divide by
		// zero. The remainder itself guarantees that element_size() divides evenly.
		if (f.offset != at || f.size == 0 || f.count == 0 || f.size % f.count != 0)
			return false;
		at += f.size;
	}
	// Catches a member left out at the end, and padding after the last one.
	return at == r.size;
}

}   // namespace

// Each entry: the member, its offset in the file, and its kind (for an
// array, its number of elements and their kind).
#define FIELD(rec, f, at, k) one<decltype(rec::f)>(#f, offsetof(rec, f), at, field_kind::k)
#define ARRAY(rec, f, at, n, k) many<decltype(rec::f)>(#f, offsetof(rec, f), at, n, field_kind::k)
// Takes the address of the nested layout and reads its size while compiling, so LAYOUT for that
// record must already have appeared above.
#define RECORDS(rec, f, at, n, layout) many<decltype(rec::f)>(#f, offsetof(rec, f), at, n, field_kind::record, &layout)
// Expects the table to be called rec_fields, with the struct's name for rec. The extern
// declarations in the header give these constants external linkage; a constexpr object without one
// would be private to this file.
#define LAYOUT(rec)                                                            \
	constexpr record_layout rec##_layout{#rec, sizeof(rec), rec##_fields}; \
	static_assert(tiles(rec##_layout), #rec ": the fields do not tile the record")

// ---- CONFIG.DAT ---------------------------------------------------------

constexpr field_info slrec_fields[] = {
	FIELD(slrec, time_per_day, 0, u16), FIELD(slrec, time_per_logon, 2, u16), FIELD(slrec, messages_read, 4, u16),
	FIELD(slrec, emails, 6, u16),       FIELD(slrec, posts, 8, u16),          FIELD(slrec, ability, 10, bits),
};
LAYOUT(slrec);

constexpr field_info valrec_fields[] = {
	FIELD(valrec, sl, 0, u8),    FIELD(valrec, dsl, 1, u8),        FIELD(valrec, ar, 2, bits),
	FIELD(valrec, dar, 4, bits), FIELD(valrec, restrict, 6, bits),
};
// 8 bytes in all, which the ten autoval entries of configrec confirm: 4580 + 10 * 8 = 4660, where
// hangupphone starts.
LAYOUT(valrec);

constexpr field_info arcrec_fields[] = {
	FIELD(arcrec, extension, 0, text),
	FIELD(arcrec, arca, 4, text),
	FIELD(arcrec, arce, 36, text),
	FIELD(arcrec, arcl, 68, text),
};
// 4 bytes and three texts of 32 make 100, so the four arcs in configrec run from 4811 to 5211.
LAYOUT(arcrec);

// Many wider members lie at odd offsets, such as userreclen at 5313, so the offsets hold only
// while the struct is packed. To insert or resize a member, move every later offset along with it.
constexpr field_info configrec_fields[] = {
	FIELD(configrec, newuserpw, 0, text),
	FIELD(configrec, systempw, 21, text),
	FIELD(configrec, msgsdir, 42, text),
	FIELD(configrec, gfilesdir, 123, text),
	FIELD(configrec, datadir, 204, text),
	FIELD(configrec, dloadsdir, 285, text),
	FIELD(configrec, ramdrive, 366, s8),
	FIELD(configrec, tempdir, 367, text),
	FIELD(configrec, resx, 448, raw),
	FIELD(configrec, bbs_init_modem, 532, text),
	FIELD(configrec, answer, 583, text),
	FIELD(configrec, connect_300, 604, text),
	FIELD(configrec, connect_1200, 625, text),
	FIELD(configrec, connect_2400, 646, text),
	FIELD(configrec, connect_9600, 667, text),
	FIELD(configrec, connect_19200, 688, text),
	FIELD(configrec, no_carrier, 709, text),
	FIELD(configrec, ring, 730, text),
	FIELD(configrec, terminal, 751, text),
	FIELD(configrec, systemname, 772, text),
	FIELD(configrec, systemphone, 823, text),
	FIELD(configrec, sysopname, 836, text),
	FIELD(configrec, executestr, 887, text),
	FIELD(configrec, newusersl, 938, u8),
	FIELD(configrec, newuserdsl, 939, u8),
	FIELD(configrec, maxwaiting, 940, u8),
	ARRAY(configrec, comport, 941, 5, u8),
	ARRAY(configrec, com_ISR, 946, 5, u8),
	FIELD(configrec, primaryport, 951, u8),
	FIELD(configrec, newuploads, 952, u8),
	FIELD(configrec, closedsystem, 953, u8),
	FIELD(configrec, systemnumber, 954, u16),
	ARRAY(configrec, baudrate, 956, 5, u16),
	ARRAY(configrec, com_base, 966, 5, u16),
	FIELD(configrec, maxusers, 976, u16),
	FIELD(configrec, newuser_restrict, 978, bits),
	FIELD(configrec, sysconfig, 980, bits),
	FIELD(configrec, sysoplowtime, 982, u16),
	FIELD(configrec, sysophightime, 984, u16),
	FIELD(configrec, executetime, 986, u16),
	FIELD(configrec, req_ratio, 988, real),
	FIELD(configrec, newusergold, 992, real),
	RECORDS(configrec, sl, 996, 256, slrec_layout),
	RECORDS(configrec, autoval, 4580, 10, valrec_layout),
	FIELD(configrec, hangupphone, 4660, text),
	FIELD(configrec, pickupphone, 4681, text),
	FIELD(configrec, netlowtime, 4702, u16),
	FIELD(configrec, nethightime, 4704, u16),
	FIELD(configrec, connect_300_a, 4706, text),
	FIELD(configrec, connect_1200_a, 4727, text),
	FIELD(configrec, connect_2400_a, 4748, text),
	FIELD(configrec, connect_9600_a, 4769, text),
	FIELD(configrec, connect_19200_a, 4790, text),
	RECORDS(configrec, arcs, 4811, 4, arcrec_layout),
	FIELD(configrec, beginday_c, 5211, text),
	FIELD(configrec, logon_c, 5262, text),
	FIELD(configrec, userreclen, 5313, s16),
	FIELD(configrec, waitingoffset, 5315, s16),
	FIELD(configrec, inactoffset, 5317, s16),
	FIELD(configrec, newuser_c, 5319, text),
	FIELD(configrec, aux_number, 5370, u32),
	FIELD(configrec, dial_prefix, 5374, text),
	FIELD(configrec, post_call_ratio, 5395, real),
	FIELD(configrec, upload_c, 5399, text),
	FIELD(configrec, dszbatchdl, 5450, text),
	FIELD(configrec, modem_type, 5531, text),
	FIELD(configrec, batchdir, 5540, text),
	FIELD(configrec, sysstatusoffset, 5621, s16),
	FIELD(configrec, network_type, 5623, s8),
	FIELD(configrec, fuoffset, 5624, s16),
	FIELD(configrec, fsoffset, 5626, s16),
	FIELD(configrec, fnoffset, 5628, s16),
	FIELD(configrec, max_subs, 5630, u16),
	FIELD(configrec, max_dirs, 5632, u16),
	FIELD(configrec, qscn_len, 5634, u16),
	FIELD(configrec, email_storage_type, 5636, u8),
	FIELD(configrec, res, 5637, raw),
};
// The length of the closing res field is taken from the struct: no number in this table pins down
// where the record ends.
LAYOUT(configrec);

// ---- SUBS.DAT, DIRS.DAT and the .DIR files ------------------------------

constexpr field_info subboardrec_fields[] = {
	FIELD(subboardrec, name, 0, text),  FIELD(subboardrec, filename, 41, text),
	FIELD(subboardrec, key, 50, s8),    FIELD(subboardrec, readsl, 51, u8),
	FIELD(subboardrec, postsl, 52, u8), FIELD(subboardrec, anony, 53, u8),
	FIELD(subboardrec, age, 54, u8),    FIELD(subboardrec, maxmsgs, 55, u16),
	FIELD(subboardrec, ar, 57, bits),   FIELD(subboardrec, storage_type, 59, u16),
	FIELD(subboardrec, type, 61, u16),
};
// The last field starts at 61 and takes 2 bytes, so a record is 63 bytes long and consecutive
// records in a file alternate between even and odd starts.
LAYOUT(subboardrec);

constexpr field_info directoryrec_fields[] = {
	FIELD(directoryrec, name, 0, text),      FIELD(directoryrec, filename, 41, text),
	FIELD(directoryrec, path, 50, text),     FIELD(directoryrec, dsl, 131, u8),
	FIELD(directoryrec, age, 132, u8),       FIELD(directoryrec, dar, 133, bits),
	FIELD(directoryrec, maxfiles, 135, u16), FIELD(directoryrec, mask, 137, bits),
	FIELD(directoryrec, type, 139, u16),
};
// 139 plus a 2-byte type gives 141 bytes per record.
LAYOUT(directoryrec);

constexpr field_info uploadsrec_fields[] = {
	FIELD(uploadsrec, filename, 0, text),  FIELD(uploadsrec, description, 13, text),
	FIELD(uploadsrec, date, 72, text),     FIELD(uploadsrec, upby, 81, text),
	FIELD(uploadsrec, filetype, 127, u8),  FIELD(uploadsrec, numdloads, 128, u16),
	FIELD(uploadsrec, ownersys, 130, u16), FIELD(uploadsrec, ownerusr, 132, u16),
	FIELD(uploadsrec, mask, 134, bits),    FIELD(uploadsrec, daten, 136, time),
	FIELD(uploadsrec, numbytes, 140, u32),
};
// 140 plus a 4-byte count gives 144 bytes per record.
LAYOUT(uploadsrec);

// ---- USER.LST -----------------------------------------------------------
//
// The runs of fields that all three layouts hold at the same place, named by
// where each run starts; the stretches between them differ.

#define USER_0(rec) FIELD(rec, name, 0, text), FIELD(rec, realname, 31, text), FIELD(rec, street, 52, text)

// Covers bytes 90 to 478; each user table has to supply its own fields for 479 to 486 next. The
// macro ends without a comma, so the table that uses it writes one.
#define USER_90(rec)                                                                                        \
	FIELD(rec, phone, 90, text), FIELD(rec, dataphone, 103, text), FIELD(rec, pw, 116, text),           \
		FIELD(rec, laston, 125, text), FIELD(rec, firston, 134, text), FIELD(rec, note, 143, text), \
		FIELD(rec, snote, 184, text), ARRAY(rec, macros, 225, 3, text), FIELD(rec, sex, 468, s8),   \
		FIELD(rec, age, 469, u8), FIELD(rec, inact, 470, u8), FIELD(rec, comp_type, 471, u8),       \
		FIELD(rec, defprot, 472, u8), FIELD(rec, defed, 473, u8), FIELD(rec, screenchars, 474, u8), \
		FIELD(rec, screenlines, 475, u8), FIELD(rec, sl, 476, u8), FIELD(rec, dsl, 477, u8),        \
		FIELD(rec, exempt, 478, u8)

// Ends with dk at 553, so the next entry must start at 557. Three fields that configrec points at
// (waiting, forwardusr, forwardsys) are in this run.
#define USER_487(rec)                                                                                               \
	ARRAY(rec, votes, 487, 20, u8), FIELD(rec, illegal, 507, u8), FIELD(rec, waiting, 508, u8),                 \
		FIELD(rec, sysopsub, 509, u8), FIELD(rec, ontoday, 510, u8), FIELD(rec, homeuser, 511, u16),        \
		FIELD(rec, homesys, 513, u16), FIELD(rec, forwardusr, 515, u16), FIELD(rec, forwardsys, 517, u16),  \
		FIELD(rec, msgpost, 519, u16), FIELD(rec, emailsent, 521, u16), FIELD(rec, feedbacksent, 523, u16), \
		FIELD(rec, posttoday, 525, u16), FIELD(rec, etoday, 527, u16), FIELD(rec, ar, 529, bits),           \
		FIELD(rec, dar, 531, bits), FIELD(rec, restrict, 533, bits), FIELD(rec, ass_pts, 535, u16),         \
		FIELD(rec, uploaded, 537, u16), FIELD(rec, downloaded, 539, u16), FIELD(rec, lastrate, 541, u16),   \
		FIELD(rec, logons, 543, u16), FIELD(rec, msgread, 545, u32), FIELD(rec, uk, 549, u32),              \
		FIELD(rec, dk, 553, u32)

// Nine fields of 4 bytes each, from 693 up to 729.
#define USER_693(rec)                                                                                                \
	FIELD(rec, nscn1, 693, bits), FIELD(rec, nscn2, 697, bits), FIELD(rec, daten, 701, time),                    \
		FIELD(rec, sysstatus, 705, bits), FIELD(rec, timeontoday, 709, real),                                \
		FIELD(rec, extratime, 713, real), FIELD(rec, timeon, 717, real), FIELD(rec, pos_account, 721, real), \
		FIELD(rec, neg_account, 725, real)

// Runs up to 756. The oldest layout uses it directly, the two later ones through USER2_729.
#define USER_741(rec)                                                                                             \
	FIELD(rec, month, 741, u8), FIELD(rec, day, 742, u8), FIELD(rec, year, 743, u8),                          \
		FIELD(rec, emailnet, 744, u16), FIELD(rec, postnet, 746, u16), FIELD(rec, fsenttoday1, 748, u16), \
		FIELD(rec, num_extended, 750, u8), FIELD(rec, optional_val, 751, u8), FIELD(rec, aux_number, 752, u32)

// The two later layouts agree from 557 to 614 but for the name at 585, and
// from 729 to the end.
#define USER2_557(rec, colors_at_585)                                                                                  \
	FIELD(rec, conf, 557, s16), FIELD(rec, language, 559, u8), FIELD(rec, filepoints, 560, u32),                   \
		FIELD(rec, deletedposts, 564, u16), FIELD(rec, chainsrun, 566, u16), FIELD(rec, gfilesread, 568, u16), \
		FIELD(rec, gold, 570, real), FIELD(rec, callsign, 574, text), FIELD(rec, country, 581, text),          \
		ARRAY(rec, colors_at_585, 585, 10, s8), ARRAY(rec, bwcolors, 595, 10, s8), FIELD(rec, sc, 605, s16),   \
		FIELD(rec, dload_ratio, 607, real), FIELD(rec, post_ratio, 611, real)

// banktime and res4 fill the 12 bytes from 729 to 740 where olduserrec keeps gold and bwcolors, so
// that USER_741 starts at the same place in all three.
#define USER2_729(rec)                                                                                          \
	FIELD(rec, banktime, 729, u32), FIELD(rec, res4, 733, raw), USER_741(rec), FIELD(rec, city, 756, text), \
		FIELD(rec, state, 774, text), FIELD(rec, options, 777, s16), FIELD(rec, res5, 779, raw),        \
		FIELD(rec, net_num, 784, u8), FIELD(rec, res6, 785, raw)

// The pointers are split in two: 33 of them from 561 fill the space up to 693 (561 + 33 * 4), and
// 32 more from 789 end the record at 917.
constexpr field_info olduserrec_fields[] = {
	USER_0(olduserrec),
	FIELD(olduserrec, zipcode, 83, text),
	USER_90(olduserrec),
	ARRAY(olduserrec, colors, 479, 8, u8),
	USER_487(olduserrec),
	FIELD(olduserrec, qscn, 557, bits),
	ARRAY(olduserrec, qscnptr, 561, 33, u32),
	USER_693(olduserrec),
	FIELD(olduserrec, gold, 729, real),
	ARRAY(olduserrec, bwcolors, 733, 8, u8),
	USER_741(olduserrec),
	FIELD(olduserrec, citystate, 756, text),
	FIELD(olduserrec, options, 777, s16),
	FIELD(olduserrec, res2, 779, raw),
	FIELD(olduserrec, net_num, 784, u8),
	FIELD(olduserrec, qscn2, 785, bits),
	ARRAY(olduserrec, qscnptr2, 789, 32, u32),
};
LAYOUT(olduserrec);

// Has two colour arrays: colors, 8 bytes at 479 as in olduserrec, and ncolors, 10 bytes at 585.
// The name passed to USER2_557 keeps them apart.
constexpr field_info olduserrec2_fields[] = {
	USER_0(olduserrec2),
	FIELD(olduserrec2, zipcode, 83, text),
	USER_90(olduserrec2),
	ARRAY(olduserrec2, colors, 479, 8, u8),
	USER_487(olduserrec2),
	USER2_557(olduserrec2, ncolors),
	FIELD(olduserrec2, res3, 615, raw),
	USER_693(olduserrec2),
	USER2_729(olduserrec2),
};
LAYOUT(olduserrec2);

// Here colors means the 10 bytes at 585, and the 8 bytes at 479 are raw. zipcode sits at 615, with
// raw bytes at its former place, 83, so code that handles several layouts must look up the offset
// by layout.
constexpr field_info userrec_fields[] = {
	USER_0(userrec),
	FIELD(userrec, res, 83, raw),
	USER_90(userrec),
	FIELD(userrec, res2, 479, raw),
	USER_487(userrec),
	USER2_557(userrec, colors),
	FIELD(userrec, zipcode, 615, text),
	FIELD(userrec, res3, 626, raw),
	USER_693(userrec),
	USER2_729(userrec),
};
LAYOUT(userrec);

// ---- QSCAN.LST ----------------------------------------------------------

constexpr field_info qscanrec_fields[] = {
	ARRAY(qscanrec, qscn, 0, 8, bits),
	ARRAY(qscanrec, qscnptr, 32, 254, u32),
};
// Eight 4-byte words take 32 bytes and 254 pointers another 1016, which makes 1048.
LAYOUT(qscanrec);

namespace {

// Kept by hand: a layout missing here still compiles, but record_layouts() and find_layout() do
// not see it.
constexpr const record_layout *all_layouts[] = {
	&slrec_layout,       &valrec_layout,       &arcrec_layout,     &configrec_layout,
	&subboardrec_layout, &directoryrec_layout, &uploadsrec_layout, &olduserrec_layout,
	&olduserrec2_layout, &userrec_layout,      &qscanrec_layout,
};

// Insists on int16_t because user_offset() and set_user_offset() copy exactly that many bytes at
// the offset returned.
template <class S> consteval std::size_t setting_at(std::size_t at)
{
	if (!std::is_same_v<S, int16_t>)
		kind_does_not_fit_the_member();
	return at;
}

// One number can serve a user record of any of the three layouts only because all three offsets
// are compared with it here. A negative at becomes a huge unsigned value and fails the comparison.
consteval int16_t same_in_every_layout(std::size_t old, std::size_t old2, std::size_t now, int at)
{
	if (old != std::size_t(at) || old2 != std::size_t(at) || now != std::size_t(at))
		offset_differs_from_the_struct();
	return static_cast<int16_t>(at);
}

}   // namespace

// Fills a user_offset_field in member order. The first entry becomes "waitingoffset", 5315,
// "waiting", 508.
#define USER_OFFSET(setting, f, at)                                                                                   \
	{                                                                                                             \
#setting, setting_at < decltype(configrec::setting)>(offsetof(configrec, setting)), #f,               \
			same_in_every_layout(offsetof(olduserrec, f), offsetof(olduserrec2, f), offsetof(userrec, f), \
		                             at)                                                                      \
	}

// The bound 6 repeats the header's declaration. With fewer entries the rest would be zeroed, with
// null names, so change both places together with the list.
constexpr user_offset_field user_offset_fields[6] = {
	USER_OFFSET(waitingoffset, waiting, 508),     USER_OFFSET(inactoffset, inact, 470),
	USER_OFFSET(sysstatusoffset, sysstatus, 705), USER_OFFSET(fuoffset, forwardusr, 515),
	USER_OFFSET(fsoffset, forwardsys, 517),       USER_OFFSET(fnoffset, net_num, 784),
};

// The span views a constant array that lives as long as the program, so callers may keep it and
// the pointers in it.
std::span<const record_layout *const> record_layouts()
{
	return all_layouts;
}

// Compares whole names, with letter case significant, in table order.
const record_layout *find_layout(std::string_view name)
{
	for (const record_layout *r : all_layouts)
		if (name == r->name)
			return r;
	return nullptr;
}

// To reach a member of a nested record, find the outer field first and then search its nested
// layout: "sl" in configrec yields the array of 256 slrec records, not a field within one.
const field_info *find_field(const record_layout &layout, std::string_view name)
{
	for (const field_info &f : layout.fields)
		if (name == f.name)
			return &f;
	return nullptr;
}

// Copies bytes because the setting may lie at an odd address, as waitingoffset does at 5315. The
// value comes back as stored, without a range check: zero or a negative number is possible, so
// check it before using it as an offset.
int16_t user_offset(const configrec &c, const user_offset_field &u)
{
	int16_t v;
	std::memcpy(&v, reinterpret_cast<const char *>(&c) + u.setting_at, sizeof v);
	return v;
}

// Changes the two bytes of this one setting and stores any value given, 0 included.
void set_user_offset(configrec &c, const user_offset_field &u, int16_t value)
{
	std::memcpy(reinterpret_cast<char *>(&c) + u.setting_at, &value, sizeof value);
}

// Overwrites whatever the six settings held. userreclen is not among them and keeps its value.
void set_user_offsets(configrec &c)
{
	for (const user_offset_field &u : user_offset_fields)
		set_user_offset(c, u, u.field_at);
}

// Lays out 4-byte words: one leading word, wd words with a bit per dir, ws words with a bit per
// sub, then one word per sub. For 64 subs and 33 dirs, wd and ws are both 2, the parts start at
// words 1, 3 and 5, and the total is 69 words or 276 bytes.
qsc_geometry qsc_geometry_of(unsigned long max_subs, unsigned long max_dirs)
{
	enum { bits_per_word = 32, word_len = 4 };
	qsc_geometry g{};
	// Zero stands for the default count. It is replaced before anything is derived from it, so the
	// bit words and the per-sub words agree on the same number.
	g.subs = max_subs ? max_subs : qsc_default_subs;
	g.dirs = max_dirs ? max_dirs : qsc_default_dirs;
	// Rounds up to whole words: 32 dirs need 63 / 32 = 1 word, 33 need 64 / 32 = 2.
	g.wd = (g.dirs + bits_per_word - 1) / bits_per_word;
	g.ws = (g.subs + bits_per_word - 1) / bits_per_word;
	g.n_word = 1;
	// Each start is the previous start plus that part's length, so these lines depend on their
	// order.
	g.q_word = g.n_word + g.wd;
	g.p_word = g.q_word + g.ws;
	g.words = g.p_word + g.subs;
	g.len = word_len * g.words;
	return g;
}
