#include "listread.h"

#include "console.h"
#include "cp437.h"
#include "hostfile.h"
#include "hostsignal.h"
#include "iofault.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

// The number of bytes fgets put into raw (read at most room), which was
// filled with 1s before: a line may hold NULs of its own, so its end is
// the last NUL there.
static int raw_length(const char *raw, int room)
{
	int len = static_cast<int>(std::strlen(raw));
	if (len == room || (len > 0 && raw[len - 1] == '\n'))
		return len;
	len = room;
	while (raw[len] != 0)
		len--;
	return len;
}

// 1 or 2 when the bytes begin with UTF-16's byte-order mark, little-endian
// or big-endian; else 0.
static int utf16_bom(std::string_view b)
{
	if (b.substr(0, 2) == "\xff\xfe")
		return 1;
	return b.substr(0, 2) == "\xfe\xff" ? 2 : 0;
}

// Whether the text is read through pending: converted into CP437, or
// with its carriage returns as line ends.
static bool converted(const dos_text &t)
{
	return t.utf8 || t.utf16 || t.cr_ends;
}

// The bytes got that the last read gave, after those carried, in CP437 at
// the end of pending. UTF-8 that ends in an ASCII byte (a line feed), and
// any text at the end of the list (last), converts whole, as a character
// cannot go on past either; otherwise the bytes of a character not yet
// complete are carried. Only the list's first bytes can be its byte-order
// mark: a read gives at least 3 of them unless the line or the list is
// shorter.
static void convert(dos_text &t, const char *raw, std::size_t got, bool last)
{
	t.carry.append(raw, got);
	std::string_view text = t.carry;
	bool first = !t.begun;
	t.begun = true;
	std::size_t used;
	if (t.utf16) {
		if (first && utf16_bom(text))
			text.remove_prefix(2);
		used = cp437_from_utf16_part(text, t.big_endian, last, t.pending);
	} else if (t.utf8) {
		if (first && utf8_bom(text))
			text.remove_prefix(3);
		last = last || (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80);
		used = cp437_from_utf8_part(text, last, t.pending);
	} else {
		t.pending.append(text);
		used = text.size();
	}
	t.carry.erase(0, t.carry.size() - (text.size() - used));
}

// Fills pending with the next part of the text; false at the end of the
// list or when a read fails.
static bool refill(dos_text &t)
{
	char raw[4096];
	t.pending.clear();
	t.at = 0;
	while (t.pending.empty()) {
		std::memset(raw, 1, sizeof raw);
		bool got = std::fgets(raw, sizeof raw, t.f) != nullptr;
		if (!got && (std::ferror(t.f) || t.carry.empty()))
			return false;
		convert(t, raw, got ? static_cast<std::size_t>(raw_length(raw, sizeof raw - 1)) : 0, !got);
	}
	if (t.cr_ends)
		std::replace(t.pending.begin(), t.pending.end(), '\r', '\n');
	return true;
}

// The next bytes of the text in CP437, at most room of them and none after
// a line feed, at p (in raw, which holds room + 1 bytes, or in pending);
// false at the end of the list or when a read fails.
static bool next_bytes(dos_text &t, char *raw, int room, const char *&p, std::size_t &count)
{
	if (!converted(t)) {
		std::memset(raw, 1, static_cast<std::size_t>(room) + 1);
		if (!std::fgets(raw, room + 1, t.f))
			return false;
		p = raw;
		count = static_cast<std::size_t>(raw_length(raw, room));
		return true;
	}
	if (t.at == t.pending.size() && !refill(t))
		return false;
	p = t.pending.data() + t.at;
	std::size_t most = std::min(t.pending.size() - t.at, static_cast<std::size_t>(room));
	const void *lf = std::memchr(p, '\n', most);
	count = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - p) + 1 : most;
	t.at += count;
	return true;
}

// Ctrl-Z ends the text: it is put back (the rest of the count bytes just
// taken, from it on), so that every later read ends there too. From a
// stream, only the Ctrl-Z goes back: what the read took after it is never
// read.
static void keep_ctrl_z(dos_text &t, std::size_t rest)
{
	if (converted(t))
		t.at -= rest;
	else
		std::ungetc(0x1A, t.f);
}

// Passes over the rest of a line: up to its line feed, or up to a Ctrl-Z,
// which stays for the next read. False when a read fails, or when an
// interrupt comes (errno EINTR): a line that never ends (/dev/zero) is
// read until then.
static bool skip_line(dos_text &t)
{
	char raw[4096];
	for (;;) {
		if (interrupted()) {
			errno = EINTR;
			return false;
		}
		const char *p;
		std::size_t count;
		if (!next_bytes(t, raw, static_cast<int>(sizeof raw) - 1, p, count))
			return !std::ferror(t.f);
		if (const void *z = std::memchr(p, 0x1A, count)) {
			keep_ctrl_z(t, count - static_cast<std::size_t>(static_cast<const char *>(z) - p));
			return true;
		}
		if (count > 0 && p[count - 1] == '\n')
			return true;
	}
}

int read_piece(dos_text &t, char *buf)
{
	buf[0] = 0;
	if (io_fault(io_op::read, t.f))
		return -1;
	// The bytes come a line (or what is left of the piece) at a time, as
	// fgets reads them, not a getc each: that was a third of the program's
	// own work in a long import.
	int n = 0;
	bool ended = false;
	char raw[list_piece + 1];
	while (n < list_piece && !ended) {
		const char *p;
		std::size_t count;
		if (!next_bytes(t, raw, list_piece - n, p, count))
			break;
		for (std::size_t i = 0; i < count && !ended; i++) {
			char c = p[i];
			if (c == '\r')
				continue;
			if (c == 0x1A) {
				keep_ctrl_z(t, count - i);
				ended = true;
				break;
			}
			buf[n++] = c;
			ended = c == '\n';
		}
	}
	buf[n] = 0;
	// The host's line is no longer than this: the rest of a longer one
	// would read as a line of its own, a name made up of words.
	if (n == list_piece && buf[n - 1] != '\n' && !ended && !skip_line(t))
		return -1;
	if (std::ferror(t.f))
		return -1;
	return n > 0 ? 1 : 0;
}

int read_piece(std::FILE *f, char *buf)
{
	dos_text t{};
	t.f = f;
	return read_piece(t, buf);
}

// The first pass over the text of a list in 8-bit bytes (UTF-8 or CP437),
// a part at a time: the counts and what its bytes tell, up to a Ctrl-Z.
struct byte_look {
	long cr, lf;               // carriage returns and line feeds so far
	long bad_cr, bad_lf;       // the same before the first byte no part of UTF-8, once there is one
	bool bad, wide, stopped;   // such a byte was seen; a character outside ASCII; Ctrl-Z
	std::string part;          // the bytes of a character not yet complete
};

static void look_at_bytes(byte_look &k, std::string_view b, bool last)
{
	std::size_t z = b.find('\x1A');
	k.stopped = z != std::string_view::npos;
	k.part.append(b.substr(0, z));
	std::string_view text = k.part;
	// Counted in locals: the bytes read through text could otherwise be
	// the counters themselves, to the compiler.
	long cr = k.cr, lf = k.lf;
	bool wide = k.wide;
	std::size_t i = 0, end = text.size();
	while (i < end && (last || k.stopped || end - i >= 4)) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		if (c < 0x80) {
			cr += c == '\r';
			lf += c == '\n';
			i++;
			continue;
		}
		char32_t u;
		std::size_t n = utf8_decode(text.substr(i), u);
		if (n == 0 && !k.bad) {
			k.bad = true;
			k.bad_cr = cr;
			k.bad_lf = lf;
		}
		wide = wide || n > 1;
		i += n == 0 ? 1 : n;
	}
	k.cr = cr;
	k.lf = lf;
	k.wide = wide;
	k.part.erase(0, i);
}

// The same for UTF-16: only its line ends count.
struct unit_look {
	long cr, lf;
	bool stopped;
	std::string odd;   // the first byte of a unit not yet complete
};

static void look_at_units(unit_look &k, std::string_view b, bool big_endian)
{
	k.odd.append(b);
	std::size_t i = 0;
	for (; !k.stopped && i + 2 <= k.odd.size(); i += 2) {
		unsigned hi = static_cast<unsigned char>(k.odd[i + (big_endian ? 0 : 1)]);
		unsigned lo = static_cast<unsigned char>(k.odd[i + (big_endian ? 1 : 0)]);
		unsigned u = hi << 8 | lo;
		k.stopped = u == 0x1A;
		k.cr += u == '\r';
		k.lf += u == '\n';
	}
	k.odd.erase(0, k.stopped ? k.odd.size() : i);
}

bool list_first_pass(std::FILE *f, list_look &look)
{
	look = list_look{};
	byte_look bytes{};
	unit_look units{};
	bool first = true;
	char buf[65536];
	long got;
	// A regular file's first read gives its first block whole, the
	// byte-order mark in it.
	while ((got = read_some(f, buf, sizeof buf)) > 0) {
		if (interrupted()) {
			errno = EINTR;
			return false;
		}
		std::string_view b(buf, static_cast<std::size_t>(got));
		if (first) {
			first = false;
			look.bom = utf8_bom(b);
			look.utf16 = utf16_bom(b);
			if (look.utf16)
				b.remove_prefix(2);
		}
		if (look.utf16)
			look_at_units(units, b, look.utf16 == 2);
		else if (!bytes.stopped)
			look_at_bytes(bytes, b, false);
	}
	if (got < 0)
		return false;
	if (look.utf16) {
		look.cr_ends = units.cr > 0 && units.lf == 0;
		return seek_to(f, 0);
	}
	look_at_bytes(bytes, "", true);
	look.cr_ends = bytes.cr > 0 && bytes.lf == 0;
	look.utf8 = !bytes.bad && bytes.wide;
	look.partly_utf8 = bytes.bad && bytes.wide;
	look.bad_line = 1 + (look.cr_ends ? bytes.bad_cr : bytes.bad_lf);
	return seek_to(f, 0);
}

static bool separator(char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

bool split_line(const char *line, int type, std::string &fn, std::string &desc)
{
	fn.clear();
	desc.clear();
	if (!candidate_line(line))
		return false;
	const char *p = line;
	while (*p && !separator(*p))
		p++;
	fn.assign(line, p);
	for (int i = 0; i < type; i++) {
		if (!*p)
			return false;
		p++;
		while (*p == ' ' || *p == '\t')
			p++;
		if (!*p || *p == '\n')
			return false;
		while (*p && !separator(*p))
			p++;
	}
	// p is at the character that ended the last word taken.
	if (!*p)
		return false;
	p++;
	if (!*p || *p == '\n')
		return false;
	while (*p == ' ' || *p == '\t')
		p++;
	const char *end = p;
	while (*end && *end != '\n')
		end++;
	desc.assign(p, end);
	return true;
}

bool next_listed(list_state &ls, listed &out)
{
	for (;;) {
		if (ls.ended)
			return false;
		// An interrupt ends the import after the entry in hand, or breaks
		// off a read that waits for more of the list.
		if (interrupted()) {
			ls.ended = ls.cut = true;
			return false;
		}
		console_before_read(ls.text.f);
		int got = read_piece(ls.text, ls.line);
		if (got <= 0) {
			ls.ended = true;
			ls.err = errno;
			ls.cut = got < 0 && interrupted();
			ls.failed = got < 0 && !ls.cut;
			// At the list's end, nothing more can continue the entry held.
			if (got == 0 && ls.type == format_auto && dialect_end(ls.dialect, ls.held))
				break;
			return false;
		}
		if (ls.type != format_auto) {
			out.described = split_line(ls.line, ls.type, out.fn, out.desc);
			if (!out.fn.empty())
				return true;
		} else if (dialect_line(ls.dialect, ls.line, ls.held)) {
			break;
		}
	}
	// The buffers go round between the reader and out: no copy per entry.
	std::swap(out.fn, ls.held.name);
	std::swap(out.desc, ls.held.desc);
	out.described = !ls.held.bare;
	return true;
}
