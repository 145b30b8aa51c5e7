#include "dialect.h"

#include <cstring>
#include <utility>

// The kinds of column word; a flag letter may follow a date only.
enum column_kind { col_none, col_size, col_date, col_time, col_other };

static bool blank(char c)
{
	return c == ' ' || c == '\t';
}

// A word ends at a blank, a tab, the line feed or the end of the piece.
static bool word_end(char c)
{
	return blank(c) || c == '\n' || c == 0;
}

static bool digit(char c)
{
	return c >= '0' && c <= '9';
}

static bool letter(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// After at least min and at most max digits at s, their end; else nullptr.
static const char *digits(const char *s, int min, int max)
{
	int n = 0;
	while (n < max && digit(s[n]))
		n++;
	return n >= min && !digit(s[n]) ? s + n : nullptr;
}

static const char *skip_blanks(const char *s)
{
	while (blank(*s))
		s++;
	return s;
}

static int column_after(int col, char c)
{
	return c == '\t' ? (col / 8 + 1) * 8 : col + 1;
}

static int column_of(const char *line, const char *at)
{
	int col = 0;
	for (const char *p = line; p < at; p++)
		col = column_after(col, *p);
	return col;
}

// Each matcher takes the word at s and returns its end when the whole
// word is of its kind, nullptr when it is not.

// 1234, 1,234,567 or 1.234.567, then K, k, KB, M or B; or ---.
static const char *size_word(const char *s)
{
	if (s[0] == '-' && s[1] == '-' && s[2] == '-' && word_end(s[3]))
		return s + 3;
	const char *p = s;
	while (digit(*p))
		p++;
	if (p == s)
		return nullptr;
	char group = *p;
	if ((group == ',' || group == '.') && p - s <= 3) {
		while (*p == group && digits(p + 1, 3, 3))
			p += 4;
	}
	if (p[0] == 'K' && p[1] == 'B')
		p += 2;
	else if (*p == 'K' || *p == 'k' || *p == 'M' || *p == 'B')
		p++;
	return word_end(*p) ? p : nullptr;
}

static bool month_name(const char *s)
{
	static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
	char m[3];
	for (int i = 0; i < 3; i++)
		m[i] = static_cast<char>(s[i] | 0x20);   // s holds three letters
	for (int i = 0; i < 36; i += 3)
		if (std::memcmp(names + i, m, 3) == 0)
			return true;
	return false;
}

static bool two_digit_number(const char *s, int lo, int hi)
{
	int n = (s[0] - '0') * 10 + (s[1] - '0');
	return n >= lo && n <= hi;
}

// M/D/YY, MM/DD/YYYY and MM-DD-YY (month and day of one or two digits,
// the year of two or four, either separator); DD-Mon-YY; MMDDYY. A
// trailing * belongs to the date.
static const char *date_word(const char *s)
{
	const char *p = digits(s, 1, 2);
	const char *end = nullptr;
	if (p && (*p == '/' || *p == '-')) {
		char sep = *p;
		const char *q = digits(p + 1, 1, 2);
		if (q && *q == sep) {
			const char *y = digits(q + 1, 2, 4);
			if (y && y - (q + 1) != 3)
				end = y;
		} else if (sep == '-' && letter(p[1]) && letter(p[2]) && letter(p[3]) && p[4] == '-' &&
		           month_name(p + 1)) {
			const char *y = digits(p + 5, 2, 4);
			if (y && y - (p + 5) != 3)
				end = y;
		}
	} else if (digits(s, 6, 6) && two_digit_number(s, 1, 12) && two_digit_number(s + 2, 1, 31)) {
		end = s + 6;
	}
	if (end && *end == '*')
		end++;
	return end && word_end(*end) ? end : nullptr;
}

// hh:mm or hh:mm:ss.
static const char *time_word(const char *s)
{
	const char *p = digits(s, 1, 2);
	if (!p || *p != ':' || !(p = digits(p + 1, 2, 2)))
		return nullptr;
	if (*p == ':' && !(p = digits(p + 1, 2, 2)))
		return nullptr;
	return word_end(*p) ? p : nullptr;
}

static const char *meridiem_word(const char *s)
{
	bool am_pm = (s[0] == 'A' || s[0] == 'P') && s[1] == 'M';
	bool lower = (s[0] == 'a' || s[0] == 'p') && s[1] == 'm';
	return (am_pm || lower) && word_end(s[2]) ? s + 2 : nullptr;
}

// [n]; blanks inside the brackets are taken too, for counters padded to
// a width ([  3]).
static const char *counter_word(const char *s)
{
	if (*s != '[')
		return nullptr;
	const char *p = skip_blanks(s + 1);
	const char *q = p;
	while (digit(*q))
		q++;
	if (q == p)
		return nullptr;
	q = skip_blanks(q);
	return *q == ']' && word_end(q[1]) ? q + 1 : nullptr;
}

static const char *bytes_word(const char *s)
{
	return (s[0] == 'B' || s[0] == 'b') && std::strncmp(s + 1, "ytes", 4) == 0 && word_end(s[5]) ? s + 5 : nullptr;
}

// The column word at s and its kind; col_none when the word is none.
static const char *column_word(const char *s, column_kind &kind)
{
	const char *end;
	if ((end = date_word(s)))
		kind = col_date;
	else if ((end = size_word(s)))
		kind = col_size;
	else if ((end = time_word(s))) {
		kind = col_time;
		const char *next = skip_blanks(end);
		if (const char *m = meridiem_word(next))
			end = m;
	} else if ((end = counter_word(s)) || (end = bytes_word(s)))
		kind = col_other;
	else
		kind = col_none;
	return end;
}

// A padded 8.3 name at the start of line (MXH-DEC .ASM): its end, the
// name and extension in name; nullptr when the line does not begin so.
static const char *padded_name(const char *line, std::string &name)
{
	const char *p = line;
	while (p - line < 8 && !word_end(*p) && *p != '.')
		p++;
	if (p == line || *p != ' ')
		return nullptr;
	const char *stem = p;
	p = skip_blanks(p);
	if (*p != '.' || p - line > 8)
		return nullptr;
	const char *ext = p + 1;
	const char *e = ext;
	while (e - ext < 3 && !word_end(*e) && *e != '.')
		e++;
	if (e == ext || !word_end(*e))
		return nullptr;
	name.assign(line, stem);
	name.append(p, e);
	return e;
}

// Appends the text at s up to the line's end with blanks made single and
// trailing ones dropped; a blank joins it to what desc holds already.
static void append_text(std::string &desc, const char *s)
{
	s = skip_blanks(s);
	bool gap = !desc.empty();
	for (; *s && *s != '\n' && desc.size() < dialect_desc_max; s++) {
		if (blank(*s)) {
			gap = true;
			continue;
		}
		if (gap) {
			if (desc.size() + 1 >= dialect_desc_max)
				break;
			desc.push_back(' ');
		}
		gap = false;
		desc.push_back(*s);
	}
}

// The line's first word, taken for the name, and the description after
// its columns and marker.
static void take_entry(dialect_state &st, const char *line)
{
	dialect_entry &e = st.held;
	e.desc.clear();
	const char *p = padded_name(line, e.name);
	if (!p) {
		p = line;
		while (!word_end(*p))
			p++;
		e.name.assign(line, p);
	}
	// p is at the character that ended the last word taken.
	column_kind last = col_none;
	bool skipped = false;
	const char *word = skip_blanks(p);
	for (column_kind kind; const char *end = column_word(word, kind);) {
		last = kind;
		skipped = true;
		p = end;
		word = skip_blanks(p);
	}
	const char *text = p;
	if (skipped) {
		if ((*word == '|' || *word == ':') && word_end(word[1]))
			text = p = word + 1;
		else if (*word == '|' || *word == ':')
			text = word + 1;
		else if (last == col_date && letter(*word) && word_end(word[1]))
			text = p = word + 1;
	}
	e.bare = *p == 0 || *p == '\n' || p[1] == 0 || p[1] == '\n';
	text = skip_blanks(text);
	st.column = *text && *text != '\n' ? column_of(line, text) : -1;
	append_text(e.desc, text);
	st.open = true;
}

// Joins line to the entry held when it continues it.
static bool take_continuation(dialect_state &st, const char *line)
{
	const char *first = skip_blanks(line);
	if (!*first || *first == '\n')
		return false;
	int col = column_of(line, first);
	// A description that holds text has its column.
	if (*first != '|' && !st.held.desc.empty() && col < st.column)
		return false;
	if (st.column < 0)
		st.column = col;
	append_text(st.held.desc, *first == '|' ? first + 1 : first);
	st.held.bare = false;
	return true;
}

bool dialect_line(dialect_state &st, const char *piece, dialect_entry &out)
{
	if (st.open && blank(piece[0]) && take_continuation(st, piece))
		return false;
	bool done = st.open;
	if (done) {
		// The two swap their buffers: a long list reads without allocating.
		std::swap(out, st.held);
		st.open = false;
	}
	if (candidate_line(piece))
		take_entry(st, piece);
	return done;
}

bool dialect_end(dialect_state &st, dialect_entry &out)
{
	if (!st.open)
		return false;
	std::swap(out, st.held);
	st.open = false;
	return true;
}
