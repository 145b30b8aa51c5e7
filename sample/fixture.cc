/*
 * Builds host records in memory and writes them out as the raw bytes of their structs. Each
 * builder zeroes its record before filling it, so unset fields are zero. bytes_of and records_of
 * turn records into a file's contents, and put_file stores that after make_folder has made the
 * folders above it. Both take permission bits from one shared struct, so fixture_modes affects
 * only what is made after it. distinct_record instead walks a layout table, numbering values with
 * one running counter.
 */
#include "fixture.h"

#include "textfield.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

static struct {
	unsigned file = 0666, folder = 0777;
} modes;

void fixture_modes(unsigned file_mode, unsigned folder_mode)
{
	modes.file = file_mode;
	modes.folder = folder_mode;
}

void make_folder(const std::string &path)
{
	std::error_code ec;
	std::filesystem::path p(path);
	std::filesystem::path built;
	// The path grows by one part a turn: "a/b/c" tries a, a/b, then a/b/c. Folders already there
	// keep their modes.
	for (const auto &part : p) {
		built /= part;
		if (!std::filesystem::exists(built, ec)) {
			std::filesystem::create_directory(built, ec);
			// The umask can narrow what create_directory sets, so the mode is given afterwards.
			chmod(built.string().c_str(), modes.folder);
		}
	}
}

void put_file(const std::string &path, const std::string &bytes)
{
	std::size_t slash = path.find_last_of('/');
	if (slash != std::string::npos && slash > 0)
		make_folder(path.substr(0, slash));
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	out.close();
	// Truncating an old file keeps its bits, so the mode is set here for old and new files alike.
	chmod(path.c_str(), modes.file);
}

// The user-record length and offsets stay zero here; sample_config_users and sample_ureform set
// them.
configrec sample_config(const char *datadir, const char *systemname)
{
	configrec c;
	std::memset(&c, 0, sizeof c);
	field_put(c.newuserpw, "NEWBIE");
	field_put(c.systempw, "SYSPASS");
	field_put(c.msgsdir, "MSGS\\");
	field_put(c.gfilesdir, "GFILES\\");
	field_put(c.datadir, datadir);
	field_put(c.dloadsdir, "DLOADS\\");
	field_put(c.tempdir, "TEMP\\");
	field_put(c.bbs_init_modem, "ATZ");
	field_put(c.answer, "ATA");
	field_put(c.systemname, systemname);
	field_put(c.systemphone, "555-555-0100");
	field_put(c.sysopname, "The Sysop");
	c.newusersl = 10;
	c.newuserdsl = 10;
	c.maxwaiting = 50;
	c.comport[1] = 1;
	c.primaryport = 1;
	c.systemnumber = 1;
	c.baudrate[1] = 2400;
	c.com_base[1] = 0x3f8;
	c.maxusers = 500;
	for (int i = 0; i < 256; i++) {
		c.sl[i].time_per_day = static_cast<uint16_t>(30 + i);
		c.sl[i].time_per_logon = static_cast<uint16_t>(20 + i / 2);
	}
	field_put(c.arcs[0].extension, "ZIP");
	field_put(c.arcs[0].arca, "pkzip -a %1 %2");
	c.aux_number = 0x12345678;
	return c;
}

subboardrec make_sub(const char *name, uint8_t readsl, uint8_t postsl, uint16_t ar, uint8_t age, uint16_t maxmsgs,
                     int8_t key)
{
	subboardrec s;
	std::memset(&s, 0, sizeof s);
	field_put(s.name, name);
	// Derived from the name's length alone: "Games" gives SUB5, and names of equal length share a
	// file name.
	std::string fn = std::string("SUB") + std::to_string(std::strlen(name) % 100);
	field_put(s.filename, fn);
	s.readsl = readsl;
	s.postsl = postsl;
	s.ar = ar;
	s.age = age;
	s.maxmsgs = maxmsgs;
	s.key = key;
	return s;
}

std::vector<subboardrec> sample_subs()
{
	// The keys 0 to 11 show in subroll's listing as A to L, and ar 0x0030 as F, its highest bit.
	return {
		make_sub("General Discussion", 10, 20, 0, 0, 200, 0),
		make_sub("Sysop Announcements", 10, 255, 0, 0, 50, 1),
		make_sub("Programming in C", 20, 20, 0, 0, 300, 2),
		make_sub("DOS Tips and Tricks", 20, 30, 0x0001, 0, 150, 3),
		make_sub("Modems & Networking", 20, 30, 0, 0, 150, 4),
		make_sub("Games", 10, 20, 0, 13, 250, 5),
		make_sub("Adults Only", 50, 50, 0x0004, 18, 100, 6),
		make_sub("Ham Radio", 30, 30, 0x0002, 0, 100, 7),
		make_sub("For Sale", 10, 20, 0, 0, 99, 8),
		make_sub("Co-Sysops", 200, 200, 0x8000, 0, 500, 9),
		make_sub("Net Mail Echo", 30, 40, 0x0030, 0, 400, 10),
		make_sub("Feedback & Suggestions", 10, 10, 0, 0, 75, 11),
	};
}

void sample_subroll(const std::string &root)
{
	put_file(root + "/DATA/SUBS.DAT", records_of(sample_subs()));
}

directoryrec make_dir(const char *name, const char *filename, const char *path)
{
	directoryrec d;
	std::memset(&d, 0, sizeof d);
	field_put(d.name, name);
	field_put(d.filename, filename);
	field_put(d.path, path);
	d.dsl = 10;
	d.maxfiles = 500;
	return d;
}

uploadsrec make_upload(const char *aligned, const char *description, uint32_t numbytes, uint32_t daten,
                       const char *date)
{
	uploadsrec u;
	std::memset(&u, 0, sizeof u);
	field_put(u.filename, aligned);
	field_put(u.description, description);
	field_put(u.date, date);
	field_put(u.upby, "Sysop #1");
	u.ownerusr = 1;
	u.daten = daten;
	u.numbytes = numbytes;
	return u;
}

std::string dir_file(const std::vector<uploadsrec> &entries, uint32_t headtime)
{
	uploadsrec h;
	std::memset(&h, 0, sizeof h);
	// The header has the size of an entry, so entry i, from 0, starts at (i + 1) *
	// sizeof(uploadsrec).
	h.numbytes = static_cast<uint32_t>(entries.size());
	h.daten = headtime;
	return bytes_of(h) + records_of(entries);
}

namespace {

// Stores the low n bytes of v, lowest first, on any machine; n may be at most 8, as a wider shift
// is undefined.
void put_le(unsigned char *p, std::size_t n, uint64_t v)
{
	for (std::size_t i = 0; i < n; i++)
		p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void fill_value(unsigned char *p, std::size_t n, field_kind kind, const char *name, uint32_t k)
{
	switch (kind) {
	case field_kind::text: {
		std::string t = std::to_string(k) + ":" + name;
		// No NUL is copied: the last byte keeps the zero that distinct_record put there. With k =
		// 12, a 5-byte field gets "12:n" for a name starting with n.
		std::memcpy(p, t.data(), std::min(t.size(), n - 1));
		break;
	}
	case field_kind::s8:
	case field_kind::s16:
	case field_kind::s32:
		// Negative values show whether a reader extends the sign: k = 3 in one byte is 0xFD.
		put_le(p, n, static_cast<uint64_t>(-static_cast<int64_t>(k)));
		break;
	case field_kind::u8:
	case field_kind::u16:
	case field_kind::u32:
		put_le(p, n, uint64_t(k) * 1009);
		break;
	case field_kind::bits:
		// The shift binds before the OR: k = 4 gives 0x08000000 | 4, or 0x08000004.
		put_le(p, n, uint64_t(0x80000001u) >> (k % 32) | k);
		break;
	case field_kind::time:
		put_le(p, n, 700000000u + k * 86401u);
		break;
	case field_kind::real: {
		float f = static_cast<float>(k) + 0.25f;
		std::memcpy(p, &f, 4);
		break;
	}
	default:
		for (std::size_t i = 0; i < n; i++)
			p[i] = static_cast<unsigned char>(k + i);
	}
}

// k is a reference so that numbering runs on through nested records, which take no number
// themselves: after a two-element array (1, 2), a nested record of three values gets 3 to 5.
void fill_fields(unsigned char *rec, const record_layout &layout, uint32_t &k)
{
	for (const field_info &f : layout.fields)
		for (std::size_t i = 0; i < f.count; i++) {
			unsigned char *p = rec + f.offset + i * element_size(f);
			if (f.element == field_kind::record)
				fill_fields(p, *f.nested, k);
			else
				fill_value(p, element_size(f), f.element, f.name, k++);
		}
}

}   // namespace

std::string distinct_record(const record_layout &layout)
{
	std::string rec(layout.size, '\0');
	uint32_t k = 1;
	fill_fields(reinterpret_cast<unsigned char *>(rec.data()), layout, k);
	return rec;
}
