/*
 * Compares two opened host files and writes what differs to st.out, followed by the totals.
 * diff_files passes .DIR files to diff_dir, which matches entries by file name; records of the
 * other types are matched by number. Either way pair_fields first turns the chosen fields into
 * pairs of values, and diff_record then applies those pairs to two records at a time. The
 * differences found raise the run's status through keep_status.
 */
#include "dump.h"

#include "fail.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// A value of FILE and the value of OTHER it is compared with.
struct leaf_pair {
	leaf a, b;
	bool text_only;   // texts of two layouts: compared up to the NUL
	bool secret;      // a password: only whether it differs is shown
};

std::string join(const std::vector<std::string> &v)
{
	std::string s;
	for (const std::string &x : v)
		s += (s.empty() ? "" : ", ") + x;
	return s;
}

bool same_shape(const field_info &a, const field_info &b)
{
	return a.size == b.size && a.kind == b.kind && a.element == b.element && a.count == b.count &&
	       a.nested == b.nested;
}

// Pairs the fields of a and b by name; what has no partner, or no partner
// of its size, is listed once.
std::vector<leaf_pair> pair_fields(const host_file &a, const std::vector<const field_info *> &fa, const host_file &b,
                                   const std::vector<const field_info *> &fb)
{
	std::vector<leaf_pair> pairs;
	std::vector<std::string> only_a, only_b, resized;
	// Under two different layouts, texts are compared up to the NUL even when their widths agree.
	bool across = a.layout->name != std::string_view(b.layout->name);
	for (const field_info *f : fa) {
		auto g = std::find_if(fb.begin(), fb.end(),
		                      [&](const field_info *x) { return std::string_view(x->name) == f->name; });
		if (g == fb.end()) {
			only_a.push_back(f->name);
			continue;
		}
		// Texts may differ in width and still be paired, as long as both fields have the same
		// number of elements.
		bool texts = f->element == field_kind::text && (*g)->element == field_kind::text &&
		             f->count == (*g)->count;
		if (!same_shape(*f, **g) && !texts) {
			resized.push_back(std::string(f->name) + " (" + std::to_string(f->size) + " -> " +
			                  std::to_string((*g)->size) + " bytes)");
			continue;
		}
		std::vector<leaf> la, lb;
		add_leaves(la, *f, 0, f->name);
		add_leaves(lb, **g, 0, f->name);
		// la and lb are equally long here, either by same_shape or by the equal counts of two text
		// fields, so one index serves both. A pair is secret as soon as one side is.
		for (std::size_t i = 0; i < la.size(); i++)
			if (leaf_wanted(la[i].path))
				pairs.push_back({la[i], lb[i], texts && (across || la[i].size != lb[i].size),
				                 secret(a, la[i].path) || secret(b, lb[i].path)});
	}
	for (const field_info *g : fb)
		if (std::none_of(fa.begin(), fa.end(),
		                 [&](const field_info *x) { return std::string_view(x->name) == g->name; }))
			only_b.push_back(g->name);
	if (!only_a.empty())
		st.out += "only in " + a.name + " (" + a.layout->name + "): " + join(only_a) + "\n";
	if (!only_b.empty())
		st.out += "only in " + b.name + " (" + b.layout->name + "): " + join(only_b) + "\n";
	if (!resized.empty())
		st.out += "changed in size: " + join(resized) + "\n";
	// A field without a partner is a difference even if the paired values agree, and the totals do
	// not count it, so the status is raised here.
	if (!only_a.empty() || !only_b.empty() || !resized.empty())
		keep_status(hostdump_differ);
	return pairs;
}

// The text at p up to its NUL; without a NUL in the n bytes, the full width counts.
std::string_view text_of(const unsigned char *p, std::size_t n)
{
	const void *nul = std::memchr(p, 0, n);
	std::size_t len = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - p) : n;
	return {reinterpret_cast<const char *>(p), len};
}

std::string shown(const unsigned char *p, const leaf &l, bool all)
{
	std::string s;
	render_value(s, p + l.offset, l.size, l.kind, render_style::people, all);
	return s;
}

// Compares one record of each file, printing a line per differing value
// after label ("record 12 " or "entry \"X\" changed "); the number of them.
long long diff_record(const std::vector<leaf_pair> &pairs, const unsigned char *ra, const unsigned char *rb,
                      const std::string &label)
{
	long long n = 0;
	for (const leaf_pair &p : pairs) {
		const unsigned char *va = ra + p.a.offset, *vb = rb + p.b.offset;
		// memcmp can use the first size for both sides: sizes differ only between paired texts,
		// and those have text_only set.
		bool same = p.text_only ? text_of(va, p.a.size) == text_of(vb, p.b.size)
		                        : std::memcmp(va, vb, p.a.size) == 0;
		if (same)
			continue;
		n++;
		// Tested before the values are rendered, so a password does not reach st.out.
		if (p.secret) {
			st.out += label + p.a.path + ": differs (hidden)\n";
			continue;
		}
		std::string sa = shown(ra, p.a, st.all), sb = shown(rb, p.b, st.all);
		// Two texts can differ just after their NUL, as "AB", NUL, "x" and "AB", NUL, "y" do, and
		// then look alike. Rendering them again with all set brings in those bytes.
		if (sa == sb)
			sa = shown(ra, p.a, true), sb = shown(rb, p.b, true);
		st.out += label + p.a.path + ": " + sa + " -> " + sb + "\n";
	}
	return n;
}

// The entries of a .DIR file that the tools take for entries: records 1
// to the header's count, at most as many as the file holds.
bool load_entries(host_file &h, std::vector<unsigned char> &out, long long &n)
{
	// The header's count is not taken on trust: a count of 10 in a file of 4 records gives 3
	// entries, since record 0 is the header. An empty file gives -1 here, which the next line
	// raises to 0.
	n = std::min<long long>({h.count, h.records - 1, max_dir_entries});
	n = std::max(n, 0LL);
	out.resize(static_cast<std::size_t>(n) * uploadsrec_len);
	if (n && !read_at(h.f.get(), uploadsrec_len, out.data(), out.size()))
		return trouble("Error reading %s\n", h.name, errno);
	return true;
}

// The headers of two .DIR files, compared as headers; false on trouble.
bool diff_header(host_file &a, host_file &b, const std::vector<leaf_pair> &pairs, long long &records, long long &fields)
{
	if (a.records > 0 && b.records > 0) {
		if (!read_rec(a, 0, true) || !read_rec(b, 0, true))
			return false;
		long long n = diff_record(pairs, a.rec.data(), b.rec.data(), "header ");
		// A record counts once however many of its fields differ: n = 3 adds 1 to records and 3 to
		// fields.
		records += n > 0;
		fields += n;
	} else if (a.records > 0 || b.records > 0) {
		st.out += "header: only in " + (a.records ? a.name : b.name) + "\n";
		records++;
	}
	return true;
}

// Queues b's entries under their file names, then lets each entry of a take the first one left in
// its queue. Repeated names thus pair in file order: with X twice in a and once in b, the first X
// is compared and the second is listed as removed. Entries of b that were not taken are listed as
// added.
void diff_dir(host_file &a, host_file &b, long long &records, long long &fields)
{
	std::vector<const field_info *> ha, fa;
	selected(a, header_layout(), ha);
	selected(a, *a.layout, fa);
	std::vector<leaf_pair> hp = pair_fields(a, ha, b, ha), ep = pair_fields(a, fa, b, fa);
	// --record and --records narrow to the entries at those places in
	// either file; a pair is compared when one of its two lies there.
	auto wanted = [](long long r) { return r >= st.first && r <= st.last; };
	if (wanted(0) && !diff_header(a, b, hp, records, fields))
		return;
	std::vector<unsigned char> ea, eb;
	long long na, nb;
	if (!load_entries(a, ea, na) || !load_entries(b, eb, nb))
		return;
	// The stored bytes up to the NUL are the key, so names that differ in letter case do not
	// match.
	auto key = [](const std::vector<unsigned char> &e, long long i) {
		return std::string(text_of(e.data() + i * uploadsrec_len + offsetof(uploadsrec, filename),
		                           sizeof(uploadsrec::filename)));
	};
	std::map<std::string, std::deque<long long>> in_b;
	for (long long j = 0; j < nb; j++)
		in_b[key(eb, j)].push_back(j);
	std::vector<bool> matched(static_cast<std::size_t>(nb));
	const leaf name_leaf{"filename", offsetof(uploadsrec, filename), sizeof(uploadsrec::filename),
	                     field_kind::text};
	for (long long i = 0; i < na; i++) {
		const unsigned char *ra = ea.data() + i * uploadsrec_len;
		std::string label = "entry " + shown(ra, name_leaf, false);
		// A name that b lacks gets an empty queue here, which the next test takes as removed.
		std::deque<long long> &js = in_b[key(ea, i)];
		if (js.empty()) {
			// Entry i is record i + 1 of the file, because record 0 is the header.
			if (wanted(i + 1)) {
				st.out += label + " removed (record " + std::to_string(i + 1) + ")\n";
				records++;
			}
			continue;
		}
		// Taken from the queue before the range is tested, so a narrowed run pairs the entries
		// just as a full run does.
		long long j = js.front();
		js.pop_front();
		matched[static_cast<std::size_t>(j)] = true;
		if (!wanted(i + 1) && !wanted(j + 1))
			continue;
		long long n = diff_record(ep, ra, eb.data() + j * uploadsrec_len, label + " changed ");
		records += n > 0;
		fields += n;
		if (!maybe_flush())
			return;
	}
	for (long long j = 0; j < nb; j++)
		if (!matched[static_cast<std::size_t>(j)] && wanted(j + 1)) {
			st.out += "entry " + shown(eb.data() + j * uploadsrec_len, name_leaf, false) +
			          " added (record " + std::to_string(j + 1) + ")\n";
			records++;
		}
}

}   // namespace

void diff_files(host_file &a, host_file &b)
{
	show_heading(a);
	show_heading(b);
	trailing_note(a);
	trailing_note(b);
	bool users = a.kind == host_kind::users && b.kind == host_kind::users;
	if (a.kind != b.kind && !users) {
		flush_out();
		keep_status(
			fail(hostdump_trouble, "%s and %s: not files of one type\n", a.name.c_str(), b.name.c_str()));
		return;
	}
	long long records = 0, fields = 0;
	if (a.kind == host_kind::dir) {
		diff_dir(a, b, records, fields);
	} else {
		std::vector<const field_info *> fa, fb;
		// selected has already reported the unknown field name when it returns false.
		if (!selected(a, *a.layout, fa) || !selected(b, *b.layout, fb))
			return;
		std::vector<leaf_pair> pairs = pair_fields(a, fa, b, fb);
		// The longer file sets the end, so that its extra records are listed: with 5 and 8
		// records, numbers 5 to 7 are only in the second. This also cuts down the open end that
		// st.last has by default.
		long long last = std::min(st.last, std::max(a.records, b.records) - 1);
		for (long long r = st.first; r <= last; r++) {
			if (r >= a.records || r >= b.records) {
				st.out += "record " + std::to_string(r) + ": only in " +
				          (r < a.records ? a.name : b.name) + "\n";
				records++;
				continue;
			}
			// Both files are read in step, so a seek is needed just for the first record. Once one
			// file has ended, the other is not read any further.
			if (!read_rec(a, r, r == st.first) || !read_rec(b, r, r == st.first))
				return;
			long long n = diff_record(pairs, a.rec.data(), b.rec.data(),
			                          "record " + std::to_string(r) + " ");
			records += n > 0;
			fields += n;
			if (!maybe_flush())
				return;
		}
	}
	st.out += counted(records, "differing record") + ", " + counted(fields, "differing field") + "\n";
	if (records || fields)
		keep_status(hostdump_differ);
}
