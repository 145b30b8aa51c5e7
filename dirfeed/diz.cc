#include "diz.h"

#include "hostfile.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <memory>
#include <vector>

// ---- The description rule --------------------------------------------------

namespace {

// CP437's block and box-drawing characters.
bool box_char(unsigned char c)
{
	return c >= 0xB0 && c <= 0xDF;
}

// ASCII letters and digits, and the bytes where CP437 has its accented and
// Greek letters and the Cyrillic code pages their letters.
bool letter_or_digit(unsigned char c)
{
	return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) ||
	       (c >= 0xE0 && c <= 0xEF);
}

// What frames a line of text: blanks, rule characters, and CP437's signs
// such as ≡ ± · ■.
bool frame_char(unsigned char c)
{
	return c == ' ' || (c != 0 && std::strchr("*-=~_#+|", c)) || c >= 0xF0;
}

// A line that counts, plain: its box characters blanks, its frame gone,
// its inner blank runs one blank. "" for a line that does not count.
std::string counted_line(std::string_view line)
{
	std::size_t solid = 0, boxes = 0;
	bool text = false;
	for (char ch : line) {
		auto c = static_cast<unsigned char>(ch);
		solid += c != ' ';
		boxes += box_char(c);
		text = text || letter_or_digit(c);
	}
	if (!text || 2 * boxes > solid)
		return "";
	auto plain = [](char ch) { return box_char(static_cast<unsigned char>(ch)) ? ' ' : ch; };
	// The line's letter or digit, no frame, stops both loops.
	std::size_t b = 0, e = line.size();
	while (frame_char(static_cast<unsigned char>(plain(line[b]))))
		b++;
	while (frame_char(static_cast<unsigned char>(plain(line[e - 1]))))
		e--;
	std::string out;
	for (std::size_t i = b; i < e; i++) {
		char ch = plain(line[i]);
		if (ch != ' ' || out.back() != ' ')
			out += ch;
	}
	return out;
}

// An ANSI escape sequence at the start of s: ESC [, parameter bytes,
// intermediate bytes, one final byte. Its length, or 0 when s holds none.
std::size_t escape_length(std::string_view s)
{
	if (s.size() < 3 || s[0] != 0x1B || s[1] != '[')
		return 0;
	std::size_t i = 2;
	while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F)
		i++;
	while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F)
		i++;
	return i < s.size() && s[i] >= 0x40 && s[i] <= 0x7E ? i + 1 : 0;
}

}   // namespace

std::string diz_description(std::string_view member)
{
	member = member.substr(0, diz_member_max);
	member = member.substr(0, member.find('\x1A'));
	std::string desc, line;
	bool first = true;
	// Adds the line just ended; false once the description is complete.
	auto add_line = [&] {
		std::string text = counted_line(line);
		line.clear();
		if (text.empty())
			return true;
		if (first && text.size() > diz_field) {
			std::size_t fit = text.rfind(' ', diz_field);
			desc = text.substr(0, fit == std::string::npos ? std::size_t{diz_field} : fit);
			return false;
		}
		if (!first && desc.size() + 1 + text.size() > diz_field)
			return false;
		if (!first)
			desc += ' ';
		desc += text;
		first = false;
		return true;
	};
	for (std::size_t i = 0; i < member.size(); i++) {
		if (std::size_t n = escape_length(member.substr(i))) {
			i += n - 1;
			continue;
		}
		auto c = static_cast<unsigned char>(member[i]);
		if (c == '\r' || c == '\n') {
			if (c == '\r' && i + 1 < member.size() && member[i + 1] == '\n')
				i++;
			if (!add_line())
				return desc;
		} else if (c == '\t') {
			line += ' ';
		} else if (c >= 0x20 && c != 0x7F) {
			line += member[i];
		}
	}
	add_line();
	return desc;
}

// ---- Archives --------------------------------------------------------------

namespace {

// The archive file as libarchive reads it: through the host file layer,
// with seeks, which the ZIP reader needs to find its central directory.
struct archive_source {
	std::FILE *f;
	long long pos;
	long long length;
	std::vector<char> buf;
};

la_ssize_t source_read(archive *a, void *data, const void **out)
{
	auto &s = *static_cast<archive_source *>(data);
	long n = read_some(s.f, s.buf.data(), s.buf.size());
	if (n < 0) {
		archive_set_error(a, EIO, "read failed");
		return ARCHIVE_FATAL;
	}
	s.pos += n;
	*out = s.buf.data();
	return n;
}

la_int64_t source_seek(archive *a, void *data, la_int64_t offset, int whence)
{
	auto &s = *static_cast<archive_source *>(data);
	long long to = offset + (whence == SEEK_CUR ? s.pos : whence == SEEK_END ? s.length : 0);
	if (to < 0 || !seek_to(s.f, to)) {
		archive_set_error(a, EIO, "seek failed");
		return ARCHIVE_FATAL;
	}
	s.pos = to;
	return to;
}

la_int64_t source_skip(archive *a, void *data, la_int64_t request)
{
	auto &s = *static_cast<archive_source *>(data);
	long long n = request < s.length - s.pos ? request : s.length - s.pos;
	if (n <= 0)
		return 0;
	return source_seek(a, data, s.pos + n, SEEK_SET) < 0 ? ARCHIVE_FATAL : n;
}

struct archive_freer {
	void operator()(archive *a) const { archive_read_free(a); }
};
using archive_ptr = std::unique_ptr<archive, archive_freer>;

enum member_kind { other_member, diz_member, sdi_member };

member_kind kind_of(archive_entry *e)
{
	const char *name = archive_entry_pathname(e);
	if (!name || archive_entry_filetype(e) != AE_IFREG)
		return other_member;
	while (name[0] == '.' && name[1] == '/')
		name += 2;
	std::string upper;
	for (const char *p = name; *p && upper.size() < 12; p++)
		upper += *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
	if (upper == "FILE_ID.DIZ")
		return diz_member;
	return upper == "DESC.SDI" ? sdi_member : other_member;
}

// The description the current member's first diz_member_max bytes give;
// "" when it is encrypted or will not decompress.
std::string member_description(archive *a, archive_entry *e)
{
	if (archive_entry_is_encrypted(e))
		return "";
	std::string data(diz_member_max, '\0');
	std::size_t got = 0;
	while (got < data.size()) {
		la_ssize_t n = archive_read_data(a, data.data() + got, data.size() - got);
		if (n < 0)
			return "";
		if (n == 0)
			break;
		got += static_cast<std::size_t>(n);
	}
	data.resize(got);
	return diz_description(data);
}

}   // namespace

std::string archive_description(std::FILE *f)
{
	archive_source src{f, 0, file_length(f), std::vector<char>(diz_member_max)};
	if (src.length < 0 || !seek_to(f, 0))
		return "";
	archive_ptr a(archive_read_new());
	if (!a)
		return "";
	// Only the kinds of archive a BBS's files come in; the ZIP reader is the
	// one that goes by the central directory. A file that starts as a ZIP
	// does is given to that reader alone: the others' looks at its start
	// cost more than the reading itself, the more the bigger the archive.
	char start[4] = {};
	bool zip = src.length >= 4 && read_at(f, 0, start, sizeof start) && std::memcmp(start, "PK\3\4", 4) == 0;
	if (!seek_to(f, 0))
		return "";
	archive_read_support_format_zip_seekable(a.get());
	if (!zip) {
		archive_read_support_filter_gzip(a.get());
		archive_read_support_format_lha(a.get());
		archive_read_support_format_rar(a.get());
		archive_read_support_format_rar5(a.get());
		archive_read_support_format_7zip(a.get());
		archive_read_support_format_cab(a.get());
		archive_read_support_format_tar(a.get());
		archive_read_support_format_iso9660(a.get());
	}
	archive_read_set_callback_data(a.get(), &src);
	archive_read_set_read_callback(a.get(), source_read);
	archive_read_set_seek_callback(a.get(), source_seek);
	archive_read_set_skip_callback(a.get(), source_skip);
	if (archive_read_open1(a.get()) != ARCHIVE_OK)
		return "";
	bool diz_seen = false, sdi_seen = false;
	std::string sdi;
	for (;;) {
		archive_entry *e;
		int r = archive_read_next_header(a.get(), &e);
		if (r == ARCHIVE_EOF)
			return sdi;
		// A warning is a name that would not convert to this system's
		// characters, and the like; the member is there all the same.
		if (r < ARCHIVE_WARN)
			return "";
		member_kind kind = kind_of(e);
		if (kind == diz_member && !diz_seen) {
			diz_seen = true;
			std::string desc = member_description(a.get(), e);
			if (!desc.empty() || sdi_seen)
				return desc.empty() ? sdi : desc;
		} else if (kind == sdi_member && !sdi_seen) {
			sdi_seen = true;
			sdi = member_description(a.get(), e);
			if (diz_seen)
				return sdi;
		}
	}
}

std::string archive_description(const std::string &path)
{
	file_ptr f(file_open(path, "rb"));
	if (!f)
		return "";
	// The reader asks for whole blocks at places it seeks to: a buffer of
	// the stream's own would only split and repeat those reads.
	std::setvbuf(f.get(), nullptr, _IONBF, 0);
	return archive_description(f.get());
}
