#include "records.h"
#include "record_fields.h"

#include "fixture.h"
#include "hostfile.h"
#include "testkit.h"

#include <cstring>
#include <set>
#include <gtest/gtest.h>

// A 16-bit field at an odd offset, read through the struct, low byte first.
TEST(Records, OddOffsetFieldsReadWhole)
{
	std::string cfg(configrec_len, '\0');
	cfg[5313] = '\x95';
	cfg[5314] = '\x03';
	configrec c = record_at<configrec>(cfg, 0);
	EXPECT_EQ(+c.userreclen, 917);   // + copies: gtest binds references, and the field is unaligned

	std::string user(userrec_len, '\0');
	user[511] = '\x34';
	user[512] = '\x12';
	user[557] = '\x01';
	user[558] = '\x80';
	EXPECT_EQ(+record_at<olduserrec2>(user, 0).homeuser, 0x1234);
	EXPECT_EQ(+record_at<olduserrec2>(user, 0).conf, -32767);
	// The same two bytes are the low half of qscn in the earliest layout.
	EXPECT_EQ(+record_at<olduserrec>(user, 0).qscn, 0x8001u);
}

// A float is four opaque bytes: a signalling NaN survives every copy.
TEST(Records, SignallingNanSurvivesCopies)
{
	const unsigned char snan[4] = {0x01, 0x00, 0x80, 0x7f};
	olduserrec2 old;
	std::memset(&old, 0, sizeof old);
	std::memcpy(old.gold.b, snan, 4);
	std::memcpy(old.timeontoday.b, snan, 4);
	olduserrec2 copy = old;
	userrec nu;
	std::memset(&nu, 0, sizeof nu);
	nu.gold = copy.gold;
	nu.timeontoday = copy.timeontoday;
	EXPECT_EQ(std::memcmp(nu.gold.b, snan, 4), 0);
	EXPECT_EQ(std::memcmp(nu.timeontoday.b, snan, 4), 0);
	EXPECT_EQ(std::memcmp(&copy, &old, sizeof old), 0);
}

// QSCAN.LST record 5 starts at 5240; its pointer 63 is 284 bytes into it.
TEST(Records, QuickScanRecordPlaces)
{
	qscanrec q;
	std::memset(&q, 0, sizeof q);
	q.qscnptr[63] = 0xA1B2C3D4;
	std::string file = std::string(5 * qscanrec_len, '\0') + bytes_of(q);
	EXPECT_EQ(file.substr(5240 + 284, 4), "\xD4\xC3\xB2\xA1");
	EXPECT_EQ(offsetof(olduserrec, qscnptr) + 4 * 31, 685u);
	EXPECT_EQ(offsetof(olduserrec, qscnptr2) + 4 * 31, 913u);
}

// A USER.QSC record: its parts and length from the two counts, 0 standing
// for 64.
TEST(Records, QuickScanGeometry)
{
	const struct {
		unsigned long subs, dirs;   // as CONFIG.DAT holds them
		unsigned long s, wd, ws, p_byte, len;
	} cases[] = {
		{64, 64, 64, 2, 2, 20, 276},      {0, 0, 64, 2, 2, 20, 276},
		{254, 64, 254, 2, 8, 44, 1060},   {1, 1, 1, 1, 1, 12, 16},
		{64, 32, 64, 1, 2, 16, 272},      {64, 33, 64, 2, 2, 20, 276},
		{300, 100, 300, 4, 10, 60, 1260}, {65535, 65535, 65535, 2048, 2048, 16388, 278528},
	};
	for (const auto &c : cases) {
		qsc_geometry g = qsc_geometry_of(c.subs, c.dirs);
		std::string why = std::to_string(c.subs) + "/" + std::to_string(c.dirs);
		EXPECT_EQ(g.subs, c.s) << why;
		EXPECT_EQ(g.dirs, c.dirs ? c.dirs : 64) << why;
		EXPECT_EQ(g.wd, c.wd) << why;
		EXPECT_EQ(g.ws, c.ws) << why;
		EXPECT_EQ(4 * g.n_word, 4u) << why;
		EXPECT_EQ(g.q_word, 1 + c.wd) << why;
		EXPECT_EQ(4 * g.p_word, c.p_byte) << why;
		EXPECT_EQ(g.words, c.len / 4) << why;
		EXPECT_EQ(g.len, c.len) << why;
	}
}

// A short CONFIG.DAT leaves the rest zero; a long one gives its first 5660.
TEST(Records, ConfigLoadsFromShortAndLongFiles)
{
	tmptree t;
	configrec full = sample_config("DATA\\", "Test BBS");
	full.max_subs = 99;
	std::string bytes = bytes_of(full);

	put_file(t / "short.dat", bytes.substr(0, 5630));
	configrec c;
	std::memset(&c, 0, sizeof c);
	EXPECT_EQ(host_load(t / "short.dat", "r+b", &c, sizeof c), 5630);
	EXPECT_EQ(+c.max_subs, 0);
	EXPECT_EQ(+c.max_dirs, 0);
	EXPECT_EQ(+c.qscn_len, 0);
	EXPECT_EQ(std::memcmp(&c, &full, 5630), 0);

	put_file(t / "long.dat", bytes + std::string(340, '\x77'));
	std::memset(&c, 0, sizeof c);
	EXPECT_EQ(host_load(t / "long.dat", "r+b", &c, sizeof c), 5660);
	EXPECT_EQ(std::memcmp(&c, &full, sizeof c), 0);
	EXPECT_EQ(std::string(c.datadir), "DATA\\");
	EXPECT_EQ(std::string(c.systemname), "Test BBS");
}

// ---- the field tables ------------------------------------------------------

// Bytes with no short period, so that a field read at a wrong place reads
// other bytes.
static std::string scrambled(std::size_t n)
{
	std::string s(n, '\0');
	uint32_t x = 12345;
	for (char &c : s) {
		x = x * 1103515245u + 12345u;
		c = static_cast<char>(x >> 16);
	}
	return s;
}

// Whether an element of kind k may be w bytes wide.
static bool width_fits(field_kind k, std::size_t w)
{
	switch (k) {
	case field_kind::s8:
	case field_kind::u8:
		return w == 1;
	case field_kind::s16:
	case field_kind::u16:
		return w == 2;
	case field_kind::s32:
	case field_kind::u32:
	case field_kind::time:
	case field_kind::real:
		return w == 4;
	case field_kind::bits:
		return w == 1 || w == 2 || w == 4;
	case field_kind::text:
	case field_kind::raw:
		return w > 0;
	case field_kind::array:
	case field_kind::record:
		break;
	}
	return false;
}

// Marks the bytes of every element of every field, descending into arrays
// and nested records, checking each element's width against its kind.
static void cover(const record_layout &r, std::size_t base, std::vector<int> &hits)
{
	for (const field_info &f : r.fields) {
		ASSERT_GT(f.count, 0u) << r.name << "." << f.name;
		ASSERT_EQ(f.size % f.count, 0u) << r.name << "." << f.name;
		EXPECT_EQ(f.kind == field_kind::array, f.count > 1 || f.element != f.kind) << r.name << "." << f.name;
		std::size_t width = element_size(f);
		for (std::size_t k = 0; k < f.count; k++) {
			std::size_t at = base + f.offset + k * width;
			if (f.element == field_kind::record) {
				ASSERT_NE(f.nested, nullptr) << r.name << "." << f.name;
				ASSERT_EQ(f.nested->size, width) << r.name << "." << f.name;
				cover(*f.nested, at, hits);
				continue;
			}
			EXPECT_EQ(f.nested, nullptr) << r.name << "." << f.name;
			EXPECT_TRUE(width_fits(f.element, width)) << r.name << "." << f.name;
			ASSERT_LE(at + width, hits.size()) << r.name << "." << f.name;
			for (std::size_t b = at; b < at + width; b++)
				hits[b]++;
		}
	}
}

// Every record, walked down to its last element, covers its file length
// exactly once.
TEST(RecordFields, EveryLayoutCoversItsRecordOnce)
{
	const struct {
		const char *name;
		std::size_t length;
	} records[] = {
		{"slrec", 14},
		{"valrec", 8},
		{"arcrec", 100},
		{"configrec", configrec_len},
		{"subboardrec", subboardrec_len},
		{"directoryrec", directoryrec_len},
		{"uploadsrec", uploadsrec_len},
		{"olduserrec", userrec_len},
		{"olduserrec2", userrec_len},
		{"userrec", userrec_len},
		{"qscanrec", qscanrec_len},
	};
	std::set<std::string> listed;
	for (const record_layout *r : record_layouts())
		listed.insert(r->name);
	EXPECT_EQ(listed.size(), std::size(records));
	for (const auto &rec : records) {
		const record_layout *r = find_layout(rec.name);
		ASSERT_NE(r, nullptr) << rec.name;
		EXPECT_EQ(listed.count(rec.name), 1u) << rec.name;
		EXPECT_EQ(r->size, rec.length) << rec.name;
		std::vector<int> hits(rec.length);
		cover(*r, 0, hits);
		for (std::size_t b = 0; b < hits.size(); b++)
			ASSERT_EQ(hits[b], 1) << rec.name << " byte " << b;
	}
	EXPECT_EQ(find_layout("USERREC"), nullptr);
	EXPECT_EQ(find_layout(""), nullptr);
	EXPECT_EQ(find_field(userrec_layout, "qscn"), nullptr);   // only the earliest layout has it
}

// The bytes of a value; taken by value, as packed fields cannot be bound.
template <class T> static std::string value_bytes(T v)
{
	return bytes_of(v);
}

// A field found by name and read at its offset gives what the struct gives,
// in nested records and at the last element of an array too.
TEST(RecordFields, FieldsFoundByNameReadWhatTheStructReads)
{
	const std::string cb = scrambled(configrec_len), ub = scrambled(userrec_len), fb = scrambled(uploadsrec_len);
	const configrec c = record_at<configrec>(cb, 0);
	const olduserrec o = record_at<olduserrec>(ub, 0);
	const userrec u = record_at<userrec>(ub, 0);
	const uploadsrec f = record_at<uploadsrec>(fb, 0);
	const struct {
		const record_layout &layout;
		const std::string &bytes;
		const char *field;
		std::size_t element;
		const char *inner;   // a field of the nested record, or null
		std::string want;
	} cases[] = {
		{configrec_layout, cb, "userreclen", 0, nullptr, value_bytes(c.userreclen)},
		{configrec_layout, cb, "systemname", 0, nullptr, std::string(c.systemname, sizeof c.systemname)},
		{configrec_layout, cb, "baudrate", 4, nullptr, value_bytes(c.baudrate[4])},
		{configrec_layout, cb, "sl", 255, "ability", value_bytes(c.sl[255].ability)},
		{configrec_layout, cb, "autoval", 9, "restrict", value_bytes(c.autoval[9].restrict)},
		{configrec_layout, cb, "arcs", 3, "arcl", std::string(c.arcs[3].arcl, sizeof c.arcs[3].arcl)},
		{configrec_layout, cb, "res", 0, nullptr,
	         std::string(reinterpret_cast<const char *>(c.res), sizeof c.res)},
		{olduserrec_layout, ub, "qscnptr2", 31, nullptr, value_bytes(o.qscnptr2[31])},
		{olduserrec_layout, ub, "gold", 0, nullptr, value_bytes(o.gold)},
		{userrec_layout, ub, "banktime", 0, nullptr, value_bytes(u.banktime)},
		{userrec_layout, ub, "colors", 9, nullptr, value_bytes(u.colors[9])},
		{userrec_layout, ub, "macros", 2, nullptr, std::string(u.macros[2], sizeof u.macros[2])},
		{uploadsrec_layout, fb, "daten", 0, nullptr, value_bytes(f.daten)},
		{uploadsrec_layout, fb, "numbytes", 0, nullptr, value_bytes(f.numbytes)},
	};
	for (const auto &k : cases) {
		const field_info *fi = find_field(k.layout, k.field);
		ASSERT_NE(fi, nullptr) << k.field;
		ASSERT_LT(k.element, fi->count) << k.field;
		std::size_t at = fi->offset + k.element * element_size(*fi), width = element_size(*fi);
		if (k.inner) {
			ASSERT_NE(fi->nested, nullptr) << k.field;
			const field_info *in = find_field(*fi->nested, k.inner);
			ASSERT_NE(in, nullptr) << k.inner;
			at += in->offset;
			width = in->size;
		}
		EXPECT_EQ(k.bytes.substr(at, width), k.want) << k.field << "[" << k.element << "]";
	}
}

// The six user-record offsets land in their configrec fields and nowhere
// else; the names they carry are the field tables' names (the offsets
// themselves are checked where the table is compiled).
TEST(RecordFields, UserOffsetsChangeOnlyTheirFields)
{
	const std::string before = scrambled(configrec_len);
	configrec c = record_at<configrec>(before, 0);
	set_user_offsets(c);
	std::string after = bytes_of(c);
	for (const user_offset_field &u : user_offset_fields) {
		const field_info *setting = find_field(configrec_layout, u.setting);
		ASSERT_NE(setting, nullptr) << u.setting;
		EXPECT_EQ(setting->kind, field_kind::s16) << u.setting;
		EXPECT_EQ(after.substr(u.setting_at, 2), value_bytes(u.field_at)) << u.setting;
		EXPECT_EQ(user_offset(c, u), u.field_at) << u.setting;
		for (const record_layout *user : {&olduserrec_layout, &olduserrec2_layout, &userrec_layout})
			EXPECT_NE(find_field(*user, u.field), nullptr) << user->name << "." << u.field;
		after.replace(u.setting_at, 2, before, u.setting_at, 2);
	}
	EXPECT_EQ(after, before);
}
