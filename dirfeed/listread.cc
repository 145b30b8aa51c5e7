#include "listread.h"

#include "console.h"
#include "cp437.h"
#include "hostfile.h"
#include "hostsignal.h"
#include "iofault.h"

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

// Under utf8: the bytes got that fgets read, after those carried, in
// CP437 into out. A part that ends in an ASCII byte (a line feed) or the
// end of the list converts whole, as a character cannot go on past either;
// otherwise the bytes of a character not yet complete are carried.
static void convert(dos_text &t, const char *raw, int got, bool last, std::string &out)
{
	out.clear();
	t.carry.append(raw, static_cast<std::size_t>(got));
	std::string_view text = t.carry;
	if (!t.begun) {
		// Only the list's first bytes can be its byte-order mark; fgets gives
		// at least 3 of them unless the line or the list is shorter.
		t.begun = true;
		if (utf8_bom(text))
			text.remove_prefix(3);
	}
	last = last || (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80);
	std::size_t used = cp437_from_utf8_part(text, last, out);
	t.carry.erase(0, t.carry.size() - (text.size() - used));
}

int read_piece(dos_text &t, char *buf)
{
	std::FILE *f = t.f;
	buf[0] = 0;
	if (io_fault(io_op::read, f))
		return -1;
	// The bytes come a line (or what is left of the piece) at a time, as
	// fgets reads them, not a getc each: that was a third of the program's
	// own work in a long import.
	int n = 0;
	bool ended = false, line_done = false;
	char raw[list_piece + 1];
	std::string conv;
	while (n < list_piece && !ended) {
		int room = list_piece - n;
		std::memset(raw, 1, sizeof raw);
		const char *p = raw;
		std::size_t count = 0;
		bool at_end = false;   // the list ended within a character
		if (std::fgets(raw, room + 1, f))
			count = static_cast<std::size_t>(raw_length(raw, room));
		else if (t.utf8 && !t.carry.empty() && !std::ferror(f))
			at_end = true;
		else
			break;
		if (t.utf8) {
			convert(t, raw, static_cast<int>(count), at_end, conv);
			p = conv.data();
			count = conv.size();
		}
		std::size_t i = 0;
		for (; i < count && n < list_piece && !ended; i++) {
			char c = p[i];
			if (c == '\r')
				continue;
			if (c == 0x1A) {
				// Ctrl-Z ends the text; put back in the stream so that
				// every later read ends there too (what fgets took after
				// it is never read).
				std::ungetc(c, f);
				t.carry.clear();
				ended = true;
				break;
			}
			buf[n++] = c;
			ended = c == '\n';
		}
		// UTF-8 read into CP437 may give more characters than the piece has
		// room for: they are the start of the rest of the line.
		for (; i < count && !ended && !line_done; i++) {
			if (p[i] == 0x1A) {
				std::ungetc(0x1A, f);
				ended = true;
			}
			line_done = p[i] == '\n';
		}
		if (at_end)
			break;
	}
	buf[n] = 0;
	if (n == list_piece && buf[n - 1] != '\n' && !ended && !line_done) {
		// The host's line is no longer than this: the rest of a longer
		// one would read as a line of its own, a name made up of words.
		// Ctrl-Z and the line feed are the same bytes in UTF-8.
		t.carry.clear();
		int c;
		while ((c = std::getc(f)) != EOF && c != '\n') {
			if (c == 0x1A) {
				std::ungetc(c, f);
				break;
			}
		}
	}
	if (std::ferror(f))
		return -1;
	return n > 0 ? 1 : 0;
}

int read_piece(std::FILE *f, char *buf)
{
	dos_text t{f, false, false, {}};
	return read_piece(t, buf);
}

bool list_first_pass(std::FILE *f, bool &bom, bool &utf8)
{
	bom = utf8 = false;
	bool valid = true, wide = false, stopped = false;
	std::string head;   // the first bytes, for the byte-order mark
	std::string part;   // the bytes of a character not yet complete, then a block
	char buf[65536];
	long got;
	while ((got = read_some(f, buf, sizeof buf)) > 0) {
		std::string_view b(buf, static_cast<std::size_t>(got));
		if (head.size() < 3)
			head.append(b.substr(0, 3 - head.size()));
		if (stopped || !valid)
			continue;
		// The text that counts ends at its first Ctrl-Z.
		std::size_t z = b.find('\x1A');
		stopped = z != std::string_view::npos;
		part.append(b.substr(0, z));
		std::size_t i = 0;
		while (valid && i < part.size() && (stopped || part.size() - i >= 4)) {
			char32_t c;
			std::size_t n = utf8_decode(std::string_view(part).substr(i), c);
			valid = n != 0;
			wide = wide || n > 1;
			i += n;
		}
		part.erase(0, i);
	}
	if (got < 0)
		return false;
	for (std::size_t i = 0; valid && i < part.size();) {
		char32_t c;
		std::size_t n = utf8_decode(std::string_view(part).substr(i), c);
		valid = n != 0;
		wide = wide || n > 1;
		i += n;
	}
	bom = utf8_bom(head);
	utf8 = valid && wide;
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
