#include "diz.h"

#include "ascii.h"
#include "console.h"
#include "fail.h"
#include "hostfile.h"
#include "hostfs.h"
#include "hostproc.h"
#include "hostsignal.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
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

// What a file's first bytes say it is. Only the kinds that are read
// differently, or told apart in a note, have a name of their own.
enum byte_kind { bytes_none, bytes_zip, bytes_arj, bytes_7z, bytes_gzip, bytes_arc, bytes_zoo, bytes_other };

byte_kind kind_by_bytes(std::FILE *f, long long length)
{
	unsigned char s[32] = {};
	std::size_t n = static_cast<std::size_t>(length < 32 ? length : 32);
	if (n < 2 || !read_at(f, 0, s, n))
		return bytes_none;
	auto at = [&](std::size_t off, const char *sig) {
		std::size_t len = std::strlen(sig);
		return off + len <= n && std::memcmp(s + off, sig, len) == 0;
	};
	auto at_far = [&](long long off, const char *sig) {
		char got[8] = {};
		std::size_t len = std::strlen(sig);
		return off + static_cast<long long>(len) <= length && read_at(f, off, got, len) &&
		       std::memcmp(got, sig, len) == 0;
	};
	if (at(0, "PK\3\4") || at(0, "PK\5\6") || at(0, "PK\7\x08"))
		return bytes_zip;
	if (s[0] == 0x60 && s[1] == 0xEA)
		return bytes_arj;
	if (at(0, "7z\xBC\xAF\x27\x1C"))
		return bytes_7z;
	if (s[0] == 0x1F && s[1] == 0x8B)
		return bytes_gzip;
	if (at(0, "ZOO ") && s[20] == 0xDC && s[21] == 0xA7 && s[22] == 0xC4 && s[23] == 0xFD)
		return bytes_zoo;
	// ARC (and PAK, which writes the same headers): a Ctrl-Z, the method
	// of the first member, then its name of at most 12 characters.
	if (s[0] == 0x1A && s[1] >= 1 && s[1] <= 20 && n >= 15 && std::memchr(s + 2, 0, 13)) {
		bool name = s[2] != 0;
		for (std::size_t i = 2; i < 15 && s[i]; i++)
			name = name && s[i] > 0x20 && s[i] < 0x7F;
		if (name)
			return bytes_arc;
	}
	bool lha = n >= 7 && s[2] == '-' && s[3] == 'l' && (s[4] == 'h' || s[4] == 'z') && s[6] == '-';
	if (lha || at(0, "Rar!\x1A\x07") || at(0, "MSCF") || at_far(257, "ustar") || at_far(32769, "CD001"))
		return bytes_other;
	return bytes_none;
}

// A name whose extension is one that archives have.
bool archive_name(const std::string &path)
{
	static const char *const exts[] = {"ZIP", "ARJ", "LZH", "LHA", "RAR", "7Z",  "CAB",
	                                   "TAR", "TGZ", "GZ",  "ISO", "ARC", "ZOO", "PAK"};
	std::size_t dot = path.find_last_of("./");
	if (dot == std::string::npos || path[dot] != '.')
		return false;
	std::string ext = ascii_upper(std::string_view(path).substr(dot + 1));
	for (const char *e : exts)
		if (ext == e)
			return true;
	return false;
}

enum member_kind { other_member, diz_member, sdi_member };

// What a regular file of this name holds: the rule that chooses the
// description member, for libarchive's entries and a ZIP's directory alike.
member_kind kind_of_name(std::string_view name)
{
	name = name.substr(0, name.find('\0'));
	while (name.starts_with("./"))
		name.remove_prefix(2);
	std::string upper = ascii_upper(name.substr(0, 12));
	if (upper == "FILE_ID.DIZ")
		return diz_member;
	return upper == "DESC.SDI" ? sdi_member : other_member;
}

member_kind kind_of(archive_entry *e)
{
	const char *name = archive_entry_pathname(e);
	if (!name || archive_entry_filetype(e) != AE_IFREG)
		return other_member;
	return kind_of_name(name);
}

const char *member_name(member_kind kind)
{
	return kind == diz_member ? "FILE_ID.DIZ" : "DESC.SDI";
}

std::string zip_method_name(int method)
{
	if (method == 1)
		return "PKZIP 1's shrink";
	if (method >= 2 && method <= 5)
		return "reduce";
	if (method == 6)
		return "PKZIP 1's implode";
	if (method == 9)
		return "deflate64";
	return "method " + std::to_string(method);
}

// Why a description member of a ZIP compressed with that method was not
// read.
std::string compressed_with(member_kind kind, int method)
{
	return std::string(member_name(kind)) + " is compressed with " + zip_method_name(method);
}

unsigned le16(const unsigned char *p)
{
	return p[0] | unsigned{p[1]} << 8;
}

uint32_t le32(const unsigned char *p)
{
	return le16(p) | uint32_t{le16(p + 2)} << 16;
}

}   // namespace

// The directory ends at the end record, the last "PK\5\6" in the final
// 64 KiB and 22 bytes, and is its size long (a self-extracting .EXE's stub
// before the ZIP moves the offsets the record gives, so they are not used).
zip_directory zip_directory_of(std::FILE *f)
{
	long long length = file_length(f);
	constexpr long long end_size = 22, comment_max = 65535, directory_max = 16 << 20;
	zip_directory unknown;
	if (length < end_size)
		return unknown;
	// Most archives end in the end record, with no comment, and a small
	// one's whole directory lies in its last few KiB: that tail is looked
	// at first, and the whole window a comment may take only when the
	// record is not in it (the last record found is the same either way).
	std::vector<unsigned char> tail;
	long long tail_at = 0;
	std::size_t at = 0;
	bool found = false;
	for (long long window : {4096LL, end_size + comment_max}) {
		tail_at = length > window ? length - window : 0;
		tail.resize(static_cast<std::size_t>(length - tail_at));
		if (!read_at(f, tail_at, tail.data(), tail.size()))
			return unknown;
		for (at = tail.size() - end_size; !found; at--) {
			found = std::memcmp(&tail[at], "PK\5\6", 4) == 0;
			if (found || at == 0)
				break;
		}
		if (found || tail_at == 0)
			break;
	}
	if (!found)
		return unknown;
	const unsigned char *end = &tail[at];
	long long end_at = tail_at + static_cast<long long>(at);
	unsigned entries = le16(end + 10);
	long long size = le32(end + 12), offset = le32(end + 16);
	bool zip64 = entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF ||
	             (at >= 20 && std::memcmp(end - 20, "PK\6\7", 4) == 0);
	if (zip64 || le16(end + 4) != 0 || le16(end + 6) != 0 || le16(end + 8) != entries || offset + size > end_at ||
	    size > directory_max)
		return unknown;
	std::vector<unsigned char> cd;
	if (end_at - size >= tail_at) {
		auto from = tail.begin() + (end_at - size - tail_at);
		cd.assign(from, from + size);
	} else {
		cd.resize(static_cast<std::size_t>(size));
		if (!read_at(f, end_at - size, cd.data(), cd.size()))
			return unknown;
	}
	zip_directory dir;
	std::size_t p = 0;
	for (unsigned i = 0; i < entries; i++) {
		if (cd.size() - p < 46 || std::memcmp(&cd[p], "PK\1\2", 4) != 0)
			return unknown;
		const unsigned char *e = &cd[p];
		std::size_t name_size = le16(e + 28), whole = 46 + name_size + le16(e + 30) + le16(e + 32);
		if (cd.size() - p < whole)
			return unknown;
		std::string name(reinterpret_cast<const char *>(e + 46), name_size);
		p += whole;
		// A folder by its name or its attributes (those of DOS, or of a
		// Unix file type other than a regular file or a pipe), as
		// libarchive takes them; a DOS name may part its folders with
		// backslashes.
		unsigned system = e[5];
		uint32_t attributes = le32(e + 38), type = attributes >> 16 & 0170000;
		if (system == 0 && name.find('/') == std::string::npos)
			std::replace(name.begin(), name.end(), '\\', '/');
		bool regular = !name.ends_with("/") && !(system == 0 && (attributes & 0x10)) &&
		               !(system == 3 && type != 0 && type != 0100000 && type != 0010000);
		member_kind kind = regular ? kind_of_name(name) : other_member;
		zip_described &m = kind == diz_member ? dir.diz : dir.sdi;
		if (kind != other_member && !m.there) {
			m.there = true;
			m.method = static_cast<int>(le16(e + 10));
			m.encrypted = (le16(e + 8) & 0x41) != 0;
		}
	}
	if (p != cd.size())
		return unknown;
	dir.known = true;
	return dir;
}

namespace {

// The ZIP method that libarchive said it lacks, from its words
// ("Unsupported ZIP compression method (1: shrinking)"); -1 for other
// words.
int unsupported_zip_method(const char *err)
{
	static const char lead[] = "Unsupported ZIP compression method (";
	if (!err || std::strncmp(err, lead, sizeof lead - 1) != 0)
		return -1;
	int method = -1;
	return std::sscanf(err + sizeof lead - 1, "%d", &method) == 1 ? method : -1;
}

// libarchive's words for what failed, or those for memory that ran out.
std::string failure_words(archive *a)
{
	if (archive_errno(a) == ENOMEM)
		return diz_no_memory;
	const char *err = archive_error_string(a);
	return std::string("damaged archive: ") + (err && *err ? err : "unreadable");
}

// The current member read for its description: its first diz_member_max
// bytes through the rule, or why they give none.
diz_found member_description(archive *a, archive_entry *e, member_kind kind)
{
	diz_found r;
	std::string name = member_name(kind);
	if (archive_entry_is_encrypted(e)) {
		r.why = name + " is encrypted";
		return r;
	}
	std::string data(diz_member_max, '\0');
	std::size_t got = 0;
	while (got < data.size()) {
		la_ssize_t n = archive_read_data(a, data.data() + got, data.size() - got);
		if (n < 0) {
			int method = unsupported_zip_method(archive_error_string(a));
			if (method < 0) {
				r.why = failure_words(a);
			} else {
				// PKZIP 1's methods are 7-Zip's to read; the words then
				// end in what the sysop can do about it.
				r.seven = method >= 1 && method <= 6;
				r.why = compressed_with(kind, method);
				if (!r.seven)
					r.why += ", which cannot be read";
			}
			return r;
		}
		if (n == 0)
			break;
		got += static_cast<std::size_t>(n);
	}
	data.resize(got);
	r.desc = diz_description(data);
	if (r.desc.empty())
		r.why = name + " holds no line of text";
	return r;
}

// A 7-Zip archive that this build's libarchive cannot decompress, which
// has no LZMA in it.
diz_found lzma_missing()
{
	diz_found r;
	r.why = "a 7-Zip archive compressed with LZMA, which this build of libarchive cannot read";
	r.seven = true;
	return r;
}

}   // namespace

diz_found archive_look(std::FILE *f, bool named_as_archive)
{
	diz_found none;
	archive_source src{f, 0, file_length(f), {}};
	if (src.length < 0)
		return none;
	byte_kind bytes = kind_by_bytes(f, src.length);
	// Only what looks like an archive, by its name or its bytes, is worth a
	// word when it gives no description.
	bool worth_a_word = named_as_archive || bytes != bytes_none;
	auto why = [&](const std::string &words, bool seven = false) {
		diz_found r;
		if (worth_a_word)
			r.why = words;
		r.seven = seven;
		return r;
	};
	if (bytes == bytes_arj)
		return why("an ARJ archive, which libarchive cannot read", true);
	if (bytes == bytes_arc || bytes == bytes_zoo)
		return why(std::string(bytes == bytes_arc ? "an ARC" : "a ZOO") +
		           " archive, which neither libarchive nor 7-Zip reads");
	bool no_lzma = bytes == bytes_7z && !archive_liblzma_version();
	diz_found diz, sdi;
	bool diz_seen = false, sdi_seen = false;
	// The description once the members are all seen, or a read failed.
	auto found = [&](const std::string &failure) {
		if (diz_seen && !diz.desc.empty())
			return diz;
		if (sdi_seen && !sdi.desc.empty()) {
			// What 7-Zip may read of the FILE_ID.DIZ still comes first.
			sdi.seven = diz.seven;
			sdi.why = diz.why;
			return sdi;
		}
		if (diz_seen && diz.seven)
			return diz;
		if (!failure.empty())
			return no_lzma ? lzma_missing() : why(failure);
		return diz_seen ? diz : sdi_seen ? sdi : none;
	};
	// A member that the ZIP's directory says is compressed with one of
	// PKZIP 1's methods, which libarchive lacks, is 7-Zip's to read, and
	// libarchive is not asked for it; nor at all when no other member could
	// give the description. (A file that starts as no ZIP may still be a
	// self-extracting one.)
	if (bytes == bytes_zip || bytes == bytes_none) {
		zip_directory dir = zip_directory_of(f);
		auto by_bytes = [](const zip_described &m, member_kind kind, diz_found &out, bool &seen) {
			if (!m.there || m.encrypted || m.method < 1 || m.method > 6)
				return;
			seen = true;
			out.why = compressed_with(kind, m.method);
			out.seven = true;
		};
		by_bytes(dir.diz, diz_member, diz, diz_seen);
		by_bytes(dir.sdi, sdi_member, sdi, sdi_seen);
		if ((diz_seen || sdi_seen) && diz_seen == dir.diz.there && sdi_seen == dir.sdi.there)
			return found("");
	}
	src.buf.resize(diz_member_max);
	if (!seek_to(f, 0))
		return none;
	archive_ptr a(archive_read_new());
	if (!a)
		return why(diz_no_memory);
	// Only the kinds of archive a BBS's files come in; the ZIP reader is the
	// one that goes by the central directory. A file that starts as a ZIP
	// does is given to that reader alone: the others' looks at its start
	// cost more than the reading itself, the more the bigger the archive.
	archive_read_support_format_zip_seekable(a.get());
	if (bytes != bytes_zip) {
		archive_read_support_filter_gzip(a.get());
		archive_read_support_format_lha(a.get());
		archive_read_support_format_rar(a.get());
		archive_read_support_format_rar5(a.get());
		archive_read_support_format_7zip(a.get());
		archive_read_support_format_cab(a.get());
		archive_read_support_format_tar(a.get());
		archive_read_support_format_iso9660(a.get());
	}
	// A file that is gzip-compressed and no TAR is one file, no archive of
	// members: it has no description member, and that is no fault.
	if (bytes == bytes_gzip)
		archive_read_support_format_raw(a.get());
	archive_read_set_callback_data(a.get(), &src);
	archive_read_set_read_callback(a.get(), source_read);
	archive_read_set_seek_callback(a.get(), source_seek);
	archive_read_set_skip_callback(a.get(), source_skip);
	if (archive_read_open1(a.get()) != ARCHIVE_OK) {
		if (no_lzma)
			return lzma_missing();
		if (archive_errno(a.get()) == ENOMEM)
			return why(diz_no_memory);
		return why(bytes == bytes_none ? "not an archive" : failure_words(a.get()));
	}
	for (;;) {
		archive_entry *e;
		int r = archive_read_next_header(a.get(), &e);
		if (r == ARCHIVE_EOF)
			return found("");
		// A warning is a name that would not convert to this system's
		// characters, and the like; the member is there all the same.
		if (r < ARCHIVE_WARN)
			return found(failure_words(a.get()));
		member_kind kind = kind_of(e);
		if (kind == diz_member && !diz_seen) {
			diz_seen = true;
			diz = member_description(a.get(), e, kind);
			if (!diz.desc.empty() || sdi_seen)
				return found("");
		} else if (kind == sdi_member && !sdi_seen) {
			sdi_seen = true;
			sdi = member_description(a.get(), e, kind);
			if (diz_seen)
				return found("");
		}
		// A 7-Zip archive whose member would not decompress lacks LZMA
		// here; the rest of it would not decompress either.
		auto failed = [](const diz_found &m) { return m.why.rfind("damaged archive", 0) == 0; };
		if (no_lzma && (failed(diz) || failed(sdi)))
			return lzma_missing();
	}
}

diz_found archive_look(const std::string &path)
{
	// A file of the folder that became a pipe since it was listed is never
	// waited for.
	file_ptr f(open_regular(path));
	if (!f)
		return {};
	// The reader asks for whole blocks at places it seeks to: a buffer of
	// the stream's own would only split and repeat those reads.
	std::setvbuf(f.get(), nullptr, _IONBF, 0);
	return archive_look(f.get(), archive_name(path));
}

// ---- The reader and 7-Zip -------------------------------------------------

namespace {

// A run of 7-Zip, and a request of the reader, end after this long on the
// clock whatever their processor time.
constexpr int wall_ms = 10000;
// What is kept of 7-Zip's list of members: all of it but for a huge
// archive, where FILE_ID.DIZ, added last as a rule, may still be found.
constexpr std::size_t listing_max = 1 << 20;

// The reader's answer: the found's fields one after another.
std::string packed(const diz_found &r)
{
	std::string s(1, r.seven ? '7' : '-');
	for (int i = 0; i < 4; i++)
		s += static_cast<char>(r.desc.size() >> (8 * i));
	return s + r.desc + r.why;
}

diz_found unpacked(const std::string &s)
{
	diz_found r;
	if (s.size() < 5)
		return r;
	std::size_t n = 0;
	for (int i = 0; i < 4; i++)
		n |= static_cast<std::size_t>(static_cast<unsigned char>(s[1 + i])) << (8 * i);
	if (5 + n > s.size())
		return r;
	r.seven = s[0] == '7';
	r.desc = s.substr(5, n);
	r.why = s.substr(5 + n);
	return r;
}

std::string reader_answer(const std::string &path)
{
	return packed(archive_look(path));
}

struct seven_state {
	std::string asked;      // --7zip's PROGRAM, "none", or "" for the usual ones
	bool looked = false;    // program was looked for
	std::string program;    // the 7-Zip that is run; "" for none
	bool checked = false;   // program answered as 7-Zip does
};

struct diz_state {
	proc_helper reader{reader_answer};
	bool stop_at_exit = false;
	seven_state seven;
};

diz_state diz;

void stop_reader()
{
	helper_stop(diz.reader);
}

// The archive read by the reader, a copy of this program that reads one
// archive at a time within the limits of memory and processor time; here
// where no copy can run.
diz_found reader_look(const std::string &path)
{
	if (!diz.stop_at_exit) {
		diz.stop_at_exit = true;
		std::atexit(stop_reader);
	}
	std::string reply;
	switch (helper_ask(diz.reader, path, reply, wall_ms)) {
	case asked_ok:
		return unpacked(reply);
	case asked_no_helper:
		return archive_look(path);
	case asked_no_time:
		return {"", diz_no_time, false};
	case asked_no_memory:
		return {"", diz_no_memory, false};
	case asked_died:
		return {"", "damaged archive: its reading crashed", false};
	case asked_interrupted:
		break;
	}
	return {};
}

}   // namespace

void diz_reader_here()
{
	helper_serve_here(diz.reader);
}

namespace {

// Says on standard error that the program named (as --7zip named it, or
// as found) is no 7-Zip to run.
void note_not_seven(const std::string &named)
{
	note("%s: %s is not 7-Zip; archives libarchive cannot read give no description\n", report_tool_name(),
	     named.c_str());
}

// The 7-Zip to run: --7zip's, else 7zz, then 7z on PATH, then the one in
// the 7-Zip folder of the programs; "" for none.
const std::string &seven_program()
{
	seven_state &s = diz.seven;
	if (s.looked)
		return s.program;
	s.looked = true;
	if (s.asked == "none")
		return s.program;
	if (!s.asked.empty()) {
		s.program = proc_find(s.asked);
		if (s.program.empty())
			note_not_seven(s.asked);
		return s.program;
	}
	for (const char *name : {"7zz", "7z"})
		if (s.program.empty())
			s.program = proc_find(name);
	for (const char *folder : {"ProgramFiles", "ProgramFiles(x86)"})
		if (s.program.empty() && !proc_env(folder).empty())
			s.program = proc_find(proc_env(folder) + "\\7-Zip\\7z.exe");
	return s.program;
}

// The lines of text.
std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::size_t b = 0;
	while (b < text.size()) {
		std::size_t e = text.find('\n', b);
		if (e == std::string::npos)
			e = text.size();
		std::string line = text.substr(b, e - b);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
		b = e + 1;
	}
	return lines;
}

// Why a run of 7-Zip that failed gave nothing: its first line that begins
// "ERROR:", the path on disk in it replaced by the path as stored.
std::string seven_failure(const proc_output &run, const std::string &path, const std::string &stored)
{
	if (run.no_time)
		return diz_no_time;
	if (run.timed_out)
		return "7-Zip took more than 10 s to read it";
	// Else the first of the errors it lists after "ERRORS:".
	std::vector<std::string> lines = lines_of(run.err + run.out);
	std::string said;
	for (std::size_t i = 0; i < lines.size() && said.empty(); i++)
		if (lines[i].rfind("ERROR:", 0) == 0)
			said = lines[i];
	for (std::size_t i = 0; i + 1 < lines.size() && said.empty(); i++)
		if (lines[i] == "ERRORS:" && !lines[i + 1].empty())
			said = "7-Zip: " + lines[i + 1];
	if (said.empty())
		return "7-Zip ended with status " + std::to_string(run.status);
	for (std::size_t at = said.find(path); at != std::string::npos; at = said.find(path, at + stored.size()))
		said.replace(at, path.size(), stored);
	return said;
}

// A member of 7-Zip's list.
struct seven_member {
	std::string path;
	bool encrypted = false;
	bool folder = false;
};

// The members that `7z l -slt` lists, after the archive's own block.
std::vector<seven_member> seven_members(const std::string &listing)
{
	std::vector<seven_member> members;
	bool in_members = false;
	for (const std::string &line : lines_of(listing)) {
		if (line == "----------") {
			in_members = true;
			continue;
		}
		if (!in_members)
			continue;
		auto value = [&](const char *key) {
			std::size_t n = std::strlen(key);
			return line.compare(0, n, key) == 0 ? line.substr(n) : std::string("\x01");
		};
		if (std::string v = value("Path = "); v != "\x01")
			members.push_back({v});
		else if (members.empty())
			continue;
		else if (std::string f = value("Folder = "); f != "\x01")
			members.back().folder = members.back().folder || f == "+";
		else if (std::string a = value("Attributes = "); a != "\x01")
			members.back().folder = members.back().folder || a.find('D') != std::string::npos;
		else if (std::string e = value("Encrypted = "); e != "\x01")
			members.back().encrypted = e == "+";
	}
	return members;
}

// The member of that kind by the rule of archive_look: top level, any
// letter case, the first of its name; nullptr for none.
const seven_member *seven_pick(const std::vector<seven_member> &members, const char *upper)
{
	for (const seven_member &m : members) {
		std::string name = m.path;
		while (name.rfind("./", 0) == 0 || name.rfind(".\\", 0) == 0)
			name.erase(0, 2);
		if (m.folder || name.find_first_of("/\\") != std::string::npos || name.size() != std::strlen(upper))
			continue;
		if (ascii_upper(name) == upper)
			return &m;
	}
	return nullptr;
}

// What 7-Zip reads of the archive at path that libarchive could not read
// (found, whose why names what it is); found with the advice when there
// is no 7-Zip to ask.
diz_found seven_look(const std::string &path, const std::string &stored, diz_found found)
{
	found.seven = false;
	const std::string &program = seven_program();
	if (program.empty()) {
		found.why += diz.seven.asked == "none" ? " (--7zip none)" : "; install 7-Zip to read it";
		return found;
	}
	proc_output list = proc_run(program, {"l", "-slt", "--", path}, listing_max, wall_ms);
	if (list.interrupted)
		return {};
	if (!diz.seven.checked) {
		// 7-Zip names itself in the first lines of what it writes.
		std::vector<std::string> first = lines_of(list.out.substr(0, 400));
		bool named = false;
		for (std::size_t i = 0; i < first.size() && i < 3; i++)
			named = named || first[i].find("7-Zip") != std::string::npos;
		if (!named) {
			note_not_seven(diz.seven.asked.empty() ? program : diz.seven.asked);
			diz.seven.program.clear();
			found.why += "; install 7-Zip to read it";
			return found;
		}
		diz.seven.checked = true;
	}
	if (!list.started || list.status > 1 || list.status < 0) {
		found.why = seven_failure(list, path, stored);
		return found;
	}
	std::vector<seven_member> members = seven_members(list.out);
	diz_found none = found;
	none.why = "";
	for (const char *upper : {"FILE_ID.DIZ", "DESC.SDI"}) {
		const seven_member *m = seven_pick(members, upper);
		if (!m)
			continue;
		if (m->encrypted) {
			none.why = none.why.empty() ? std::string(upper) + " is encrypted" : none.why;
			continue;
		}
		proc_output e = proc_run(program, {"e", "-so", "-ssc", "-spd", "--", path, m->path}, diz_member_max,
		                         wall_ms);
		if (e.interrupted)
			return {};
		std::string desc;
		if (e.started && e.status >= 0 && e.status <= 1)
			desc = diz_description(e.out);
		if (!desc.empty())
			return {desc, "", false};
		if (none.why.empty())
			none.why = e.status >= 0 && e.status <= 1 ? std::string(upper) + " holds no line of text"
			                                          : seven_failure(e, path, stored);
	}
	// What libarchive read of the DESC.SDI stands when 7-Zip gives nothing.
	return found.desc.empty() ? none : found;
}

}   // namespace

void diz_use_7zip(const std::string &program)
{
	diz.seven = {};
	diz.seven.asked = program;
}

diz_found archive_read(const std::string &path, const std::string &stored)
{
	diz_found r = reader_look(path);
	if (r.seven && !interrupted())
		r = seven_look(path, stored, r);
	return r;
}

std::string archive_description(const std::string &path, const std::string &stored, bool has_own)
{
	diz_found r = archive_read(path, stored);
	if (r.desc.empty() && !r.why.empty() && !has_own)
		note("%s: %s: %s; no description taken\n", report_tool_name(),
		     console_text(stored, console_stream::err).c_str(),
		     console_name(r.why, console_stream::err).c_str());
	return r.desc;
}
