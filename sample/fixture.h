// Builds host data files: the sample system of the README and the fixtures
// of the tests come from the same functions, so both show plausible files.
#ifndef SAMPLE_FIXTURE_H
#define SAMPLE_FIXTURE_H

#include "record_fields.h"
#include "records.h"
#include "textfield.h"

#include <cstring>
#include <string>
#include <vector>

template <class T> std::string bytes_of(const T &rec)
{
	return std::string(reinterpret_cast<const char *>(&rec), sizeof rec);
}

template <class T> std::string records_of(const std::vector<T> &recs)
{
	std::string s;
	for (const T &r : recs)
		s += bytes_of(r);
	return s;
}

// The record held in bytes at offset off (zeros past the end).
template <class T> T record_at(const std::string &bytes, std::size_t off)
{
	T rec;
	std::memset(&rec, 0, sizeof rec);
	if (off < bytes.size())
		std::memcpy(&rec, bytes.data() + off, std::min(sizeof rec, bytes.size() - off));
	return rec;
}

// Writes bytes to path, making missing folders on the way, with the modes
// of fixture_modes.
void put_file(const std::string &path, const std::string &bytes);
void make_folder(const std::string &path);
// The modes that put_file and make_folder give what they make. For the
// tests they start open to every user (0666 for files, 0777 for folders),
// so that a run as an unprivileged user can use what a test made; the
// sample builder asks for the usual 0644 and 0755.
void fixture_modes(unsigned file_mode, unsigned folder_mode);

// A configuration as a sysop's would look, with the given data folder text
// (stored as it is, backslashes included) and system name.
configrec sample_config(const char *datadir, const char *systemname);

subboardrec make_sub(const char *name, uint8_t readsl, uint8_t postsl, uint16_t ar, uint8_t age, uint16_t maxmsgs,
                     int8_t key);
std::vector<subboardrec> sample_subs();

// Each tool's part of the sample system, written under root (the BBS's
// main folder, which gets CONFIG.DAT; the data folder is root/DATA).
void sample_subroll(const std::string &root);
void sample_dirfeed(const std::string &root);
void sample_qscsplit(const std::string &root);
void sample_ureform(const std::string &root);

// A file directory of DIRS.DAT, and an entry of a .DIR file as the host
// writes one (date MM/DD/YY, credited to user 1).
directoryrec make_dir(const char *name, const char *filename, const char *path);
uploadsrec make_upload(const char *aligned, const char *description, uint32_t numbytes, uint32_t daten,
                       const char *date);
// A .DIR file: a header counting the entries, then the entries.
std::string dir_file(const std::vector<uploadsrec> &entries, uint32_t headtime = 0);
// An old-layout user record (the layout qscsplit reads) with plausible
// fields; n varies the quick-scan words so that no two users share them.
olduserrec make_olduser(const char *name, uint32_t n);
// A middle-layout user record (the layout ureform reads), likewise.
olduserrec2 make_olduser2(const char *name, uint32_t n);
// A configuration that describes middle-layout user records of 917 bytes
// and the given numbers of message bases and directories.
configrec sample_config_users(const char *datadir, uint16_t max_subs, uint16_t max_dirs);
// A record of the given layout in which every value differs from the ones
// around it, for tests that show each field: value k of the record (counted
// over the fields, array elements and nested fields in layout order, from 1)
// is a text "k:name" cut to fit with a NUL, an integer made from k, a time
// k days and k seconds after 1992-03-07, a float k + 0.25, or raw bytes
// counting up from k.
std::string distinct_record(const record_layout &layout);

// The names of the sample system's users, record 1 onwards.
std::vector<std::string> sample_user_names();

// The fields that lie alike in both old user layouts, filled as a sample
// user's would be; n tells the users apart.
template <class U> void fill_common_user(U &u, const char *name, uint32_t n)
{
	std::memset(&u, 0, sizeof u);
	field_put(u.name, name);
	field_put(u.realname, "Pat Smith");
	field_put(u.street, "12 Main St");
	field_put(u.zipcode, "12345");
	field_put(u.phone, "555-555-0123");
	field_put(u.pw, "SECRET");
	field_put(u.laston, "03/14/92");
	field_put(u.firston, "01/02/91");
	u.sl = 30;
	u.dsl = 30;
	u.screenchars = 80;
	u.screenlines = 25;
	u.logons = static_cast<uint16_t>(10 + n);
	u.nscn1 = 0xFFFFFFFFu;
	u.nscn2 = 0x0000FFFFu;
}

#endif
