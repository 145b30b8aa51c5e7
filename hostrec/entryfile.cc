#include "entryfile.h"

#include "ascii.h"
#include "console.h"
#include "cp437.h"
#include "fail.h"
#include "hostfile.h"
#include "hostfs.h"
#include "hostopen.h"
#include "hostpath.h"
#include "iofault.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// ---- Aligned names ---------------------------------------------------------

char upcase(char ch)
{
	return ascii_upper(ch);
}

void align(char *s)
{
	char name[aligned_base], ext[aligned_ext];
	bool bad = s[0] == '.' || std::strpbrk(s, "\\/:<>|") != nullptr;
	if (bad) {
		std::strcpy(s, "        .   ");
		return;
	}
	const char *dot = std::strchr(s, '.');
	std::size_t nlen = dot ? static_cast<std::size_t>(dot - s) : std::strlen(s);
	std::size_t elen = dot ? std::strlen(dot + 1) : 0;
	if (nlen > aligned_base)
		nlen = aligned_base;
	if (elen > aligned_ext)
		elen = aligned_ext;
	std::memset(name, ' ', aligned_base);
	std::memset(ext, ' ', aligned_ext);
	std::memcpy(name, s, nlen);
	if (dot)
		std::memcpy(ext, dot + 1, elen);
	bool star = false, blank = false;
	for (std::size_t i = 0; i < aligned_base; i++) {
		if (name[i] == '*')
			star = true;
		else if (name[i] == ' ')
			blank = true;
		if (star)
			name[i] = '?';
		else if (blank)
			name[i] = ' ';
	}
	star = false;
	for (std::size_t i = 0; i < aligned_ext; i++) {
		if (ext[i] == '*')
			star = true;
		if (star)
			ext[i] = '?';
	}
	for (std::size_t i = 0; i < aligned_base; i++)
		s[i] = upcase(name[i]);
	s[aligned_base] = '.';
	for (std::size_t i = 0; i < aligned_ext; i++)
		s[aligned_base + 1 + i] = upcase(ext[i]);
	s[aligned_len] = 0;
}

std::string upcase(std::string s)
{
	return ascii_upper(s);
}

std::string aligned_name(const std::string &fn)
{
	// align reads up to the name's first NUL, as the host's string does.
	std::vector<char> s(std::strlen(fn.c_str()) + aligned_len + 1, 0);
	std::strcpy(s.data(), fn.c_str());
	align(s.data());
	return s.data();
}

int compare(const char *s1, const char *s2)
{
	for (std::size_t i = 0; i < aligned_len; i++)
		if (s1[i] != s2[i] && s1[i] != '?' && s2[i] != '?')
			return 0;
	return 1;
}

std::string cp437_name(const std::string &name)
{
	if (!utf8_text(name))
		return name;
	std::string out = cp437_from_utf8(name);
	// A character that CP437 lacks comes out as "?": such a name has no
	// CP437 form.
	auto marks = [](const std::string &t) { return std::count(t.begin(), t.end(), '?'); };
	return marks(out) == marks(name) ? out : name;
}

std::string plain_name(const char *aligned)
{
	if (std::memchr(aligned, '?', aligned_len))
		return "";
	std::string name(aligned, aligned_base), ext(aligned + aligned_base + 1, aligned_ext);
	name.erase(name.find_last_not_of(' ') + 1);
	ext.erase(ext.find_last_not_of(' ') + 1);
	if (!ext.empty())
		name += "." + ext;
	return name;
}

void format_date(const std::tm &t, char date[sizeof(uploadsrec::date)])
{
	char s[40];
	std::snprintf(s, sizeof s, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
	field_put(date, sizeof(uploadsrec::date), s, std::strlen(s));
}

// ---- The records in memory -------------------------------------------------

static uploadsrec &old_entry(entry_file &ef, int k)
{
	return *reinterpret_cast<uploadsrec *>(ef.bytes.data() + static_cast<std::size_t>(k) * uploadsrec_len);
}

static const uploadsrec &old_entry(const entry_file &ef, int k)
{
	return *reinterpret_cast<const uploadsrec *>(ef.bytes.data() + static_cast<std::size_t>(k) * uploadsrec_len);
}

// The index of the entry names: open addressing over references to the
// entries, at most half full, so that a name is found in a probe or two.
// Each slot keeps its name's hash: a probe reads an entry only when that
// agrees, and a growing index never reads them.
static const char *ref_name(const entry_file &ef, int ref)
{
	return ref > 0 ? old_entry(ef, ref).filename : ef.added[static_cast<std::size_t>(-ref - 1)].filename;
}

static uint32_t name_hash(const char *s)
{
	uint32_t h = 2166136261u;   // FNV-1a
	for (std::size_t i = 0; i < aligned_len; i++)
		h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
	return h;
}

static void index_slot(entry_file &ef, name_slot slot)
{
	std::size_t mask = ef.index.size() - 1;
	std::size_t at = slot.hash & mask;
	while (ef.index[at].ref != 0)
		at = (at + 1) & mask;
	ef.index[at] = slot;
}

// Takes entry ref (see name_slot) into the index.
static void index_name(entry_file &ef, int ref)
{
	const char *name = ref_name(ef, ref);
	if (std::memchr(name, '?', aligned_len)) {
		ef.wild.emplace_back(name, aligned_len);
		return;
	}
	if ((ef.indexed + 1) * 2 > ef.index.size()) {
		std::vector<name_slot> old(std::max<std::size_t>(64, ef.index.size() * 2), name_slot{});
		old.swap(ef.index);
		for (const name_slot &slot : old)
			if (slot.ref != 0)
				index_slot(ef, slot);
	}
	index_slot(ef, {ref, name_hash(name)});
	ef.indexed++;
}

// The index is built at the first lookup, not at the open: a program that
// only reads the entries (a listing) never pays for it. An edit that moves
// entries drops it, for the next lookup to build again.
static void drop_index(entry_file &ef)
{
	ef.index.clear();
	ef.indexed = 0;
	ef.wild.clear();
	ef.index_built = false;
}

// The index of the old entries and of those added so far.
static void build_index(entry_file &ef)
{
	drop_index(ef);
	for (int k = 1; k <= ef.oldf; k++)
		index_name(ef, k);
	for (std::size_t i = 0; i < ef.added.size(); i++)
		index_name(ef, -static_cast<int>(i) - 1);
	ef.index_built = true;
}

static bool index_has(const entry_file &ef, const char *s)
{
	if (ef.index.empty())
		return false;
	std::size_t mask = ef.index.size() - 1;
	uint32_t h = name_hash(s);
	for (std::size_t at = h & mask; ef.index[at].ref != 0; at = (at + 1) & mask)
		if (ef.index[at].hash == h && std::memcmp(ref_name(ef, ef.index[at].ref), s, aligned_len) == 0)
			return true;
	return false;
}

int recno(const entry_file &ef, const char *s)
{
	for (int k = 1; k <= ef.numf; k++)
		if (compare(s, entry(ef, k).filename))
			return k;
	return -1;
}

bool known(entry_file &ef, const char *s)
{
	if (std::memchr(s, '?', aligned_len))
		return recno(ef, s) > 0;
	if (!ef.index_built)
		build_index(ef);
	if (index_has(ef, s))
		return true;
	for (const std::string &w : ef.wild)
		if (compare(s, w.c_str()))
			return true;
	return false;
}

// ---- Opening -----------------------------------------------------------------

// A failed call on the entry file: the message, then the system's reason,
// which errno keeps for the caller.
static bool trouble(const entry_file &ef, const char *fmt, int err)
{
	fail_file(1, fmt, ef.name, err);
	errno = err;
	return false;
}

static void empty_header(entry_file &ef)
{
	ef.bytes.assign(uploadsrec_len, 0);
}

// The entry file of a new directory, or one too short to hold a header,
// starts afresh: a file of one header of count 0, written beside and
// renamed into place as every replacement is, so that a failed write
// leaves no entry file (or the short one as it was). A check asks whether
// it could be made; a read makes nothing.
static bool fresh_header(entry_file &ef)
{
	empty_header(ef);
	if (ef.mode == entry_mode::check) {
		if (!safe_possible(ef.path))
			return trouble(ef, "Cannot open %s\n", errno);
	} else if (ef.mode == entry_mode::write) {
		std::string tmp;
		std::FILE *f = safe_create(ef.path, tmp);
		if (!f)
			return trouble(ef, "Cannot open %s\n", errno);
		if (!write_record(f, ef.bytes.data(), ef.bytes.size())) {
			int err = errno;
			safe_abandon(f, tmp);
			return trouble(ef, "Error writing %s\n", err);
		}
		if (!safe_commit(f, tmp, ef.path))
			return trouble(ef, "Error writing %s\n", errno);
	}
	return true;
}

// How the entry file is opened in each mode: for writing, as the host
// opens it (one that may not be written fails as a missing one); a check
// opens it for reading and asks whether it could be written.
static host_access access_of(entry_mode mode)
{
	return mode == entry_mode::write   ? host_access::as_host
	       : mode == entry_mode::check ? host_access::dry_run
	                                   : host_access::read_only;
}

bool entry_open_at(entry_file &ef, const std::string &stored, const std::string &path, entry_mode mode)
{
	ef = entry_file{};
	ef.name = stored;
	ef.mode = mode;
	ef.keep_rest = true;
	ef.commit_ms = test_setting("commit_ms", 1000);
	ef.replaced = std::chrono::steady_clock::now();
	ef.path = host_find(path);
	if (ef.path.empty()) {
		ef.path = host_new(path);
		return fresh_header(ef);
	}
	// A linked entry file is replaced at its target, so that the link stays.
	ef.path = host_target(ef.path);
	ef.exists = true;
	int err;
	file_ptr f = host_open_as(ef.path, access_of(ef.mode), err);
	if (!f)
		return trouble(ef, "Cannot open %s\n", err);
	long long len = file_length(f.get());
	if (len < 0)
		return trouble(ef, "Error reading %s\n", errno);
	if (len < static_cast<long long>(uploadsrec_len)) {
		// Too short for a header, it counts as no entry file at all: it
		// starts afresh, and nothing of it is kept as its .BAK.
		f.reset();
		ef.exists = false;
		return fresh_header(ef);
	}
	ef.bytes.resize(static_cast<std::size_t>(len));
	if (!read_at(f.get(), 0, ef.bytes.data(), ef.bytes.size()))
		return trouble(ef, "Error reading %s\n", errno);
	// A count beyond what the file holds would move stale bytes into
	// entries; such a file is left as it is.
	uint32_t count = old_entry(ef, 0).numbytes;
	if (count > max_dir_entries || count > ef.bytes.size() / uploadsrec_len - 1) {
		ef.bad_count = count;
		fail(1, "%s: bad entry count %lu.\n", ef.name.c_str(), static_cast<unsigned long>(count));
		return false;
	}
	ef.oldf = static_cast<int>(count);
	ef.numf = ef.oldf;
	return true;
}

bool entry_open(entry_file &ef, const std::string &datadir, const std::string &filename, entry_mode mode)
{
	std::string base = filename + ".DIR";
	return entry_open_at(ef, datadir + base, host_path(datadir, base), mode);
}

// ---- Replacing -----------------------------------------------------------------

static bool write_all(std::FILE *f, const void *p, std::size_t n)
{
	return n == 0 || write_record(f, p, n);
}

// Writes the entry file from the state in memory: header, the entries
// added (the newest first), the old ones, and, while keep_rest, what
// followed them but for the records the new entries now take. The new file
// is written beside the old one and renamed over it: a crash leaves
// either. False, with err the failed call's reason, when it could not be
// replaced.
static bool write_entries(entry_file &ef, int &err)
{
	uploadsrec h = old_entry(ef, 0);
	h.numbytes = static_cast<uint32_t>(ef.numf);
	if (!ef.added.empty())
		h.daten = ef.added.back().daten;
	// The lines of these entries are out before the disk is waited for.
	console_flush();
	std::size_t body = static_cast<std::size_t>(ef.oldf) * uploadsrec_len;
	std::size_t rest = ef.keep_rest ? ef.bytes.size() - uploadsrec_len - body : 0;
	std::size_t covered = std::min(rest, ef.added.size() * uploadsrec_len);
	// The new entries, newest first, go out in writes of up to 64 KB; the
	// memory for them is had before the new file is there.
	std::vector<uploadsrec> chunk;
	chunk.reserve(std::min<std::size_t>(ef.added.size(), 65536 / sizeof(uploadsrec)));
	std::string tmp;
	std::FILE *f = safe_create(ef.path, tmp);
	if (!f) {
		err = errno;
		return false;
	}
	bool ok = write_all(f, &h, sizeof h);
	for (std::size_t i = ef.added.size(); ok && i-- > 0;) {
		chunk.push_back(ef.added[i]);
		if (chunk.size() == chunk.capacity() || i == 0) {
			ok = write_all(f, chunk.data(), chunk.size() * uploadsrec_len);
			chunk.clear();
		}
	}
	ok = ok && write_all(f, ef.bytes.data() + uploadsrec_len, body) &&
	     write_all(f, ef.bytes.data() + uploadsrec_len + body + covered, rest - covered);
	if (!ok) {
		err = errno;
		safe_abandon(f, tmp);
		return false;
	}
	if (!safe_commit(f, tmp, ef.path)) {
		err = errno;
		return false;
	}
	return true;
}

// Whether the replacement could be made, or makes it; false with err the
// reason.
static bool replace_now(entry_file &ef, int &err)
{
	if (ef.mode == entry_mode::read) {
		err = EBADF;
		return false;
	}
	if (ef.mode == entry_mode::check) {
		if (safe_possible(ef.path))
			return true;
		err = errno;
		return false;
	}
	return write_entries(ef, err);
}

bool entry_commit(entry_file &ef)
{
	ef.lost = 0;
	if (ef.saved == ef.added.size() && !ef.edited)
		return true;
	int err = 0;
	if (!replace_now(ef, err)) {
		ef.lost = static_cast<int>(ef.added.size() - ef.saved);
		ef.added.resize(ef.saved);
		ef.numf = ef.oldf + static_cast<int>(ef.saved);
		drop_index(ef);
		return trouble(ef, "Error writing %s\n", err);
	}
	ef.saved = ef.added.size();
	ef.edited = false;
	ef.replaced = std::chrono::steady_clock::now();
	return true;
}

bool entry_replace(entry_file &ef)
{
	int err = 0;
	if (!replace_now(ef, err))
		return trouble(ef, "Error writing %s\n", err);
	ef.saved = ef.added.size();
	ef.edited = false;
	ef.replaced = std::chrono::steady_clock::now();
	return true;
}

bool entry_add(entry_file &ef, const uploadsrec &u)
{
	ef.added.push_back(u);
	ef.numf++;
	if (ef.index_built)
		index_name(ef, -static_cast<int>(ef.added.size()));
	// A long import reaches the disk about once a second: a crash loses
	// no more than that.
	if (std::chrono::steady_clock::now() - ef.replaced >= std::chrono::milliseconds(ef.commit_ms))
		return entry_commit(ef);
	return true;
}

// ---- Editing -------------------------------------------------------------------

// Moves the added entries into the records, in their places from record 1
// on, so that an edit sees every entry in one array. What followed the
// entries loses the records the new entries take, as a replacement would
// write it.
static void settle(entry_file &ef)
{
	if (ef.added.empty())
		return;
	std::size_t body = static_cast<std::size_t>(ef.oldf) * uploadsrec_len;
	std::size_t rest = ef.bytes.size() - uploadsrec_len - body;
	std::size_t covered = std::min(rest, ef.added.size() * uploadsrec_len);
	std::vector<char> b;
	b.reserve(ef.bytes.size() + ef.added.size() * uploadsrec_len - covered);
	b.insert(b.end(), ef.bytes.begin(), ef.bytes.begin() + uploadsrec_len);
	// The header's daten is the newest entry's, as the replacement sets it.
	reinterpret_cast<uploadsrec *>(b.data())->daten = ef.added.back().daten;
	for (std::size_t i = ef.added.size(); i-- > 0;) {
		const char *p = reinterpret_cast<const char *>(&ef.added[i]);
		b.insert(b.end(), p, p + uploadsrec_len);
	}
	b.insert(b.end(), ef.bytes.begin() + uploadsrec_len, ef.bytes.begin() + uploadsrec_len + body);
	b.insert(b.end(), ef.bytes.begin() + uploadsrec_len + body + covered, ef.bytes.end());
	ef.bytes.swap(b);
	ef.oldf = ef.numf;
	// The entries not yet on disk are now an edit.
	ef.edited = ef.edited || ef.saved < ef.added.size();
	ef.saved = 0;
	ef.added.clear();
	drop_index(ef);
}

void entry_remove(entry_file &ef, const std::vector<bool> &gone)
{
	settle(ef);
	std::size_t body = static_cast<std::size_t>(ef.oldf) * uploadsrec_len;
	char *first = ef.bytes.data() + uploadsrec_len;
	std::size_t to = 0;
	for (int k = 1; k <= ef.oldf; k++) {
		if (static_cast<std::size_t>(k - 1) < gone.size() && gone[static_cast<std::size_t>(k - 1)])
			continue;
		std::size_t from = static_cast<std::size_t>(k - 1) * uploadsrec_len;
		if (from != to)
			std::memmove(first + to, first + from, uploadsrec_len);
		to += uploadsrec_len;
	}
	if (to == body)
		return;
	ef.bytes.erase(ef.bytes.begin() + static_cast<std::ptrdiff_t>(uploadsrec_len + to),
	               ef.bytes.begin() + static_cast<std::ptrdiff_t>(uploadsrec_len + body));
	ef.oldf = static_cast<int>(to / uploadsrec_len);
	ef.numf = ef.oldf;
	ef.edited = true;
	drop_index(ef);
}

void entry_set_numbytes(entry_file &ef, int k, uint32_t n)
{
	settle(ef);
	if (k < 1 || k > ef.oldf || old_entry(ef, k).numbytes == n)
		return;
	old_entry(ef, k).numbytes = n;
	ef.edited = true;
}

void entry_sort(entry_file &ef, const std::function<bool(const uploadsrec &, const uploadsrec &)> &before)
{
	settle(ef);
	std::vector<uploadsrec> all(static_cast<std::size_t>(ef.oldf));
	if (!all.empty())
		std::memcpy(all.data(), ef.bytes.data() + uploadsrec_len, all.size() * uploadsrec_len);
	std::vector<int> order(all.size());
	for (std::size_t i = 0; i < order.size(); i++)
		order[i] = static_cast<int>(i);
	std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
		return before(all[static_cast<std::size_t>(a)], all[static_cast<std::size_t>(b)]);
	});
	bool moved = false;
	for (std::size_t i = 0; i < order.size(); i++) {
		if (order[i] != static_cast<int>(i))
			moved = true;
		std::memcpy(ef.bytes.data() + (i + 1) * uploadsrec_len, &all[static_cast<std::size_t>(order[i])],
		            uploadsrec_len);
	}
	if (moved) {
		ef.edited = true;
		drop_index(ef);
	}
}

// ---- The .BAK --------------------------------------------------------------------

// name with its last three letters (those of DIR) turned into BAK, each in
// the case it had.
static std::string bak_of(std::string name)
{
	static const char bak[] = "BAK";
	if (name.size() >= 4 && name[name.size() - 4] == '.') {
		for (std::size_t i = 0; i < 3; i++) {
			char &c = name[name.size() - 3 + i];
			c = c >= 'a' && c <= 'z' ? static_cast<char>(bak[i] - 'A' + 'a') : bak[i];
		}
		return name;
	}
	return name + ".BAK";
}

std::string entry_backup_path(const entry_file &ef)
{
	return bak_of(ef.path);
}

std::string entry_backup_name(const entry_file &ef)
{
	return bak_of(ef.name);
}

// The names of the folder that are bak in another letter case, not bak
// itself.
static std::vector<std::string> other_spellings(const std::string &bak)
{
	std::string folder = folder_of(bak), base = bak.substr(folder.size());
	std::vector<std::string> out;
	for (const std::string &n : host_list(folder))
		if (n != base && upcase(n) == upcase(base))
			out.push_back(folder + n);
	return out;
}

// A copy of the file at from as a new file at to that reaches the disk,
// replacing one there in one rename.
static bool copy_durably(const std::string &from, const std::string &to)
{
	std::vector<char> buf(65536);
	file_ptr in(file_open(from, "rb"));
	if (!in)
		return false;
	std::string tmp;
	std::FILE *out = safe_create(to, tmp);
	if (!out)
		return false;
	long got;
	bool ok = true;
	while (ok && (got = read_some(in.get(), buf.data(), buf.size())) > 0)
		ok = write_record(out, buf.data(), static_cast<std::size_t>(got));
	if (!ok || got < 0) {
		safe_abandon(out, tmp);
		return false;
	}
	return safe_commit(out, tmp, to);
}

bool entry_backup(const entry_file &ef)
{
	if (!host_exists(ef.path)) {
		errno = ENOENT;
		return false;
	}
	std::string bak = entry_backup_path(ef), tmp = bak + ".$$$";
	// A link gives the file a second name at no cost; it is made under a
	// name of its own and renamed into place, so that an older .BAK is
	// there until the new one is.
	bool kept = host_remove(tmp) && file_link(ef.path, tmp) && host_replace(tmp, bak);
	if (!kept) {
		host_remove(tmp);
		if (!copy_durably(ef.path, bak))
			return false;
	}
	// On a file system that ignores letter case, the other spelling is the
	// same file: it stays.
	for (const std::string &other : other_spellings(bak))
		if (!same_file(other, bak))
			host_remove(other);
	return true;
}

bool entry_backup_possible(const entry_file &ef)
{
	if (!host_exists(ef.path)) {
		errno = ENOENT;
		return false;
	}
	return safe_possible(entry_backup_path(ef));
}

// ---- The files of a directory's folder ---------------------------------------

void folder_use(entry_folder &ff, const std::string &folder)
{
	if (ff.looked && folder == ff.folder)
		return;
	ff.folder = folder;
	ff.disk = folder.empty() ? "" : host_find(folder);
	if (!ff.disk.empty() && ff.disk.back() != '/')
		ff.disk += '/';
	ff.listing = {};
	ff.listing_read = false;
	ff.dir.reset();
	ff.err = 0;
	if (folder.empty() || !ff.disk.empty())
		ff.dir = folder_open(ff.disk);
	if (!ff.dir)
		ff.err = ff.disk.empty() && !folder.empty() ? path_trouble(folder) : errno;
	ff.failed = ff.dir || ff.err == ENOENT ? 0 : ff.err;
	ff.looked = true;
}

// A file that would not be measured and that a second look finds readable
// failed for a passing reason of the system's: an I/O error.
static long long unreadable(int &err)
{
	if (err == 0)
		err = EIO;
	return -1;
}

// The listing is read only once a name is not found as spelled, since a
// folder's names mostly are (a CD-ROM's ten thousand names cost more to
// list and sort than to find one by one).
long long folder_find(entry_folder &ff, const std::string &dirtext, const char *aligned, std::string &disk, int &err)
{
	err = ENOENT;
	std::string name = plain_name(aligned);
	if (name.empty())
		return -1;
	// The stored path is a prefix: what follows its last separator is the
	// start of the file's name.
	std::string p = host_path(dirtext, name);
	std::string folder = folder_of(p);
	std::string base = p.substr(folder.size());
	folder_use(ff, folder);
	if (!ff.dir) {
		err = ff.err;
		return -1;
	}
	if (!ff.listing_read) {
		long long len = readable_length(ff.dir.get(), base);
		disk = ff.disk + base;
		if (len >= 0)
			return len;
		// Not there as spelled, or there but not to be read.
		err = file_unreadable(disk);
		if (err != ENOENT)
			return unreadable(err);
		ff.listing = host_index(ff.disk);
		ff.listing_read = true;
		// A listing with no name may be a folder that could not be listed.
		if (ff.listing.names.empty() && (ff.failed = folder_unlistable(ff.disk)) != 0) {
			err = ff.failed;
			return -1;
		}
	}
	std::string pick = host_pick(ff.listing, base);
	if (pick.empty()) {
		std::string utf8 = utf8_from_cp437(base);
		if (utf8 != base)
			pick = host_pick(ff.listing, utf8);
	}
	disk = ff.disk + pick;
	if (pick.empty()) {
		err = ENOENT;
		return -1;
	}
	long long len = readable_length(ff.dir.get(), pick);
	if (len < 0) {
		err = file_unreadable(disk);
		if (err != ENOENT)
			return unreadable(err);
	}
	return len;
}

bool entry_count_fits(uint32_t count, long long length)
{
	long long records = length / static_cast<long long>(uploadsrec_len);
	return count <= max_dir_entries && records >= 1 && count <= records - 1;
}
