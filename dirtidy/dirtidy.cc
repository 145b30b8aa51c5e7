#include "dirtidy.h"

#include "cmdline.h"
#include "console.h"
#include "dirpick.h"
#include "fail.h"
#include "hostfile.h"
#include "hostfs.h"
#include "hostopen.h"
#include "hostpath.h"
#include "hostsignal.h"
#include "textfield.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

dirtidy_state tidy;

// ---- The pieces --------------------------------------------------------------

static const struct {
	sort_key key;
	const char *word;
} sort_words[] = {
	{sort_key::name, "name"},
	{sort_key::date, "date"},
	{sort_key::size, "size"},
	{sort_key::downloads, "downloads"},
};

bool sort_key_of(const std::string &word, sort_key &key)
{
	for (const auto &w : sort_words)
		if (word == w.word) {
			key = w.key;
			return true;
		}
	return false;
}

const char *sort_word(sort_key key)
{
	for (const auto &w : sort_words)
		if (key == w.key)
			return w.word;
	return "";
}

bool sorts_before(sort_key key, const uploadsrec &a, const uploadsrec &b)
{
	switch (key) {
	case sort_key::name:
		return std::memcmp(a.filename, b.filename, aligned_len) < 0;   // unsigned bytes
	case sort_key::date:
		return a.daten > b.daten;
	case sort_key::size:
		return a.numbytes > b.numbytes;
	case sort_key::downloads:
		return a.numdloads > b.numdloads;
	case sort_key::none:
		break;
	}
	return false;
}

std::string files_folder(const std::string &dirtext)
{
	return folder_of(host_path(dirtext, "X"));
}

// The aligned name as the host compares it: its first twelve bytes,
// whatever follows a NUL among them.
static std::string name_key(const uploadsrec &u)
{
	return std::string(u.filename, aligned_len);
}

// The aligned name as shown.
static std::string shown_name(const uploadsrec &u)
{
	return console_text(field_str(u.filename));
}

static std::string stored_file(const std::string &dirtext, const uploadsrec &u)
{
	return dirtext + plain_name(u.filename);
}

// ---- Tidying one directory --------------------------------------------------------

// The closing line of a directory: the entries after the run.
static void closing(int dn, int numf, int removed, int corrected, bool sorted)
{
	std::string by = sorted ? std::string(", sorted by ") + sort_word(tidy.sort) : "";
	std::printf("#%d: %s, %d removed, %s%s.\n", dn, counted(numf, "entry", "entries").c_str(), removed,
	            counted(corrected, "size corrected", "sizes corrected").c_str(), by.c_str());
}

// Keeps the entry file as its .BAK and replaces it with the state in
// memory (a dry run asks whether both could be done). False after the
// message when the directory was not written.
static bool write_dir()
{
	entry_file &ef = tidy.ef;
	ef.keep_rest = false;   // the kept entries, and nothing after them
	if (ef.exists && !(tidy.dry ? entry_backup_possible(ef) : entry_backup(ef))) {
		say_reason(entry_backup_name(ef), errno);
		return false;
	}
	if (!tidy.dry)
		ef.mode = entry_mode::write;   // opened as a check (tidy_dir): now replaced
	if (!entry_replace(ef))
		return false;
	if (!tidy.dry)
		tidy.written++;
	return true;
}

// The files of the entries that --same-content compares: each aligned
// name once (as the host finds only the first entry of a name), files of
// no bytes left out.
static void collect_content(int dn, const std::string &dirtext)
{
	std::unordered_set<std::string> met;
	for (int k = 1; k <= tidy.ef.numf; k++) {
		const uploadsrec &u = entry(tidy.ef, k);
		if (!met.insert(name_key(u)).second)
			continue;
		content_file c{dn, field_str(u.filename), stored_file(dirtext, u), "", 0};
		int err;
		c.len = folder_find(tidy.ff, dirtext, u.filename, c.disk, err);
		if (c.len > 0)
			tidy.content.push_back(c);
	}
}

// Whether the folder's listing, once read, holds every file that was found
// by its spelling: one that misses some (a read of the folder that broke
// off) cannot tell that a file is not there.
static bool listing_holds_found(const std::vector<entry_look> &looks)
{
	const entry_folder &ff = tidy.ff;
	if (!ff.listing_read)
		return true;
	for (const entry_look &l : looks)
		if (l.len >= 0 && l.disk.size() > ff.disk.size() &&
		    !std::binary_search(ff.listing.names.begin(), ff.listing.names.end(),
		                        l.disk.substr(ff.disk.size())))
			return false;
	return true;
}

void tidy_dir(int dn)
{
	const directoryrec &d = tidy.directories[dn];
	std::printf("Tidying #%d - %s\n", dn, console_text(field_str(d.name)).c_str());
	if (!dir_has_entry_file(tidy.datadir, d)) {
		std::printf("#%d: no entry file (%s), nothing to tidy.\n", dn,
		            console_text(dir_entry_name(tidy.datadir, d)).c_str());
		return;
	}
	// A run that may change it opens it as a dry run does, for reading and
	// asking whether it could be written: opened for writing, a file too
	// short for a header would be made afresh at once, replaced without a
	// .BAK though no operation changes it. write_dir writes it.
	bool changes = tidy.missing || tidy.dupes || tidy.sizes || tidy.sort != sort_key::none;
	entry_mode mode = changes ? entry_mode::check : entry_mode::read;
	entry_file &ef = tidy.ef;
	if (!entry_open(ef, tidy.datadir, field_str(d.filename), mode)) {
		tidy.status = dirtidy_trouble;
		return;
	}
	const int numf = ef.numf;
	const std::string dirtext = field_str(d.path);

	// The guard: a folder that is not there, cannot be read, or holds none
	// of the directory's files is most likely a disc that is not in its
	// drive. Every lookup is made before anything is decided; a folder
	// whose listing failed tells no absent file from one it did not see.
	std::vector<entry_look> looks(static_cast<std::size_t>(numf));
	if ((tidy.missing || tidy.sizes || tidy.same_content) && numf > 0) {
		folder_use(tidy.ff, files_folder(dirtext));
		bool any = false;
		for (int k = 1; k <= numf && tidy.ff.dir; k++) {
			entry_look &l = looks[k - 1];
			l.len = folder_find(tidy.ff, dirtext, entry(ef, k).filename, l.disk, l.err);
			any = any || l.len >= 0 || l.err != ENOENT;
		}
		if (tidy.ff.failed) {
			say_reason(dirtext, tidy.ff.failed);
			any = false;
		} else if (!listing_holds_found(looks)) {
			say_reason(dirtext, EIO);
			any = false;
		}
		if (!any) {
			std::printf("Nothing removed: none of the %s is in %s.\n",
			            counted(numf, "file", "files").c_str(), console_text(dirtext).c_str());
			if (!tidy.ff.dir)
				host_drive_hint(dirtext);   // a folder stored on a drive no --drive maps
			closing(dn, numf, 0, 0, false);
			ef = entry_file{};
			tidy.status = dirtidy_trouble;
			return;
		}
		for (int k = 1; k <= numf; k++)
			if (looks[k - 1].len < 0 && looks[k - 1].err != ENOENT)
				say_reason(stored_file(dirtext, entry(ef, k)), looks[k - 1].err);
	}

	std::vector<bool> gone(static_cast<std::size_t>(numf));
	int removed = 0, corrected = 0;
	if (tidy.missing)
		for (int k = 1; k <= numf; k++)
			if (looks[k - 1].len < 0 && looks[k - 1].err == ENOENT) {
				gone[k - 1] = true;
				removed++;
				std::printf("%s: not in %s, removed.\n", shown_name(entry(ef, k)).c_str(),
				            console_text(dirtext).c_str());
			}
	if (tidy.dupes) {
		std::unordered_map<std::string, int> first;
		for (int k = 1; k <= numf; k++) {
			if (gone[k - 1] || first.emplace(name_key(entry(ef, k)), k).second)
				continue;
			gone[k - 1] = true;
			removed++;
			std::printf("%s: listed again (record %d), removed.\n", shown_name(entry(ef, k)).c_str(), k);
		}
	}
	if (tidy.sizes)
		for (int k = 1; k <= numf; k++) {
			const entry_look &l = looks[k - 1];
			const uploadsrec &u = entry(ef, k);
			if (gone[k - 1] || l.len < 0)
				continue;
			if (l.len > static_cast<long long>(UINT32_MAX)) {
				note("%s: %s: 4 GiB or more; its size is left as it is\n", report_tool_name(),
				     console_text(field_str(u.filename), console_stream::err).c_str());
				continue;
			}
			uint32_t was = u.numbytes, now = static_cast<uint32_t>(l.len);
			if (now == was)
				continue;
			std::printf("%s: %lu bytes, was %lu.\n", shown_name(u).c_str(), static_cast<unsigned long>(now),
			            static_cast<unsigned long>(was));
			entry_set_numbytes(ef, k, now);
			corrected++;
		}
	if (removed > 0)
		entry_remove(ef, gone);
	if (tidy.sort != sort_key::none) {
		sort_key key = tidy.sort;
		entry_sort(ef, [key](const uploadsrec &a, const uploadsrec &b) { return sorts_before(key, a, b); });
	}
	if (tidy.same_content)
		collect_content(dn, dirtext);

	// An interrupt keeps this directory as it is, as it does those after it.
	bool ok = !interrupted() && (!ef.edited || write_dir());
	if (ok)
		closing(dn, ef.numf, removed, corrected, tidy.sort != sort_key::none);
	else if (!interrupted())
		tidy.status = dirtidy_trouble;
	ef = entry_file{};
}

// ---- Files of the same bytes ------------------------------------------------------

static uint64_t fnv1a(uint64_t h, const unsigned char *p, std::size_t n)
{
	for (std::size_t i = 0; i < n; i++)
		h = (h ^ p[i]) * 0x100000001b3ull;
	return h;
}

enum : std::size_t { content_block = 1 << 16 };

// The hash of the file's bytes; false, after its reason, when it cannot be
// read.
static bool content_hash(const content_file &c, uint64_t &h)
{
	file_ptr f(file_open(c.disk, "rb"));
	if (!f) {
		say_reason(c.stored, errno);
		return false;
	}
	std::vector<unsigned char> buf(content_block);
	h = 0xcbf29ce484222325ull;
	long got;
	while ((got = read_some(f.get(), buf.data(), buf.size())) > 0)
		h = fnv1a(h, buf.data(), static_cast<std::size_t>(got));
	if (got < 0) {
		say_reason(c.stored, errno);
		return false;
	}
	return true;
}

// Whether the two files hold the same bytes; false, after the reason, for
// one that cannot be read.
static bool same_bytes(const content_file &a, const content_file &b)
{
	file_ptr fa(file_open(a.disk, "rb")), fb(file_open(b.disk, "rb"));
	if (!fa || !fb) {
		say_reason(!fa ? a.stored : b.stored, errno);
		return false;
	}
	std::vector<char> ba(content_block), bb(content_block);
	for (;;) {
		long ga = read_some(fa.get(), ba.data(), ba.size());
		long gb = read_some(fb.get(), bb.data(), bb.size());
		if (ga < 0 || gb < 0) {
			say_reason(ga < 0 ? a.stored : b.stored, errno);
			return false;
		}
		if (ga != gb || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(ga)) != 0)
			return false;
		if (ga == 0)
			return true;
	}
}

std::vector<std::vector<std::size_t>> same_content_groups(const std::vector<content_file> &files)
{
	// One file reached through two entries or two directories counts once:
	// by its spelling, and among files of one length by what it is (a
	// second name of it, a link to it).
	std::map<long long, std::vector<std::size_t>> by_len;
	std::unordered_set<std::string> met;
	for (std::size_t i = 0; i < files.size(); i++) {
		if (files[i].len <= 0 || !met.insert(files[i].disk).second)
			continue;
		std::vector<std::size_t> &same_len = by_len[files[i].len];
		bool again = std::any_of(same_len.begin(), same_len.end(),
		                         [&](std::size_t j) { return same_file(files[j].disk, files[i].disk); });
		if (!again)
			same_len.push_back(i);
	}

	std::vector<std::vector<std::size_t>> groups;
	for (const auto &[len, same_len] : by_len) {
		if (same_len.size() < 2)
			continue;
		std::map<uint64_t, std::vector<std::size_t>> by_hash;
		for (std::size_t i : same_len) {
			uint64_t h;
			if (content_hash(files[i], h))
				by_hash[h].push_back(i);
		}
		for (const auto &[h, same_hash] : by_hash) {
			// Files whose hashes agree are told apart by their bytes.
			std::vector<std::vector<std::size_t>> kinds;
			for (std::size_t i : same_hash) {
				auto kind = std::find_if(kinds.begin(), kinds.end(),
				                         [&](const std::vector<std::size_t> &g) {
								 return same_bytes(files[g[0]], files[i]);
							 });
				if (kind != kinds.end())
					kind->push_back(i);
				else
					kinds.push_back({i});
			}
			for (auto &g : kinds)
				if (g.size() >= 2)
					groups.push_back(std::move(g));
		}
	}
	std::sort(groups.begin(), groups.end(),
	          [](const std::vector<std::size_t> &a, const std::vector<std::size_t> &b) { return a[0] < b[0]; });
	return groups;
}

static void report_same_content()
{
	for (const auto &g : same_content_groups(tidy.content)) {
		std::string line = "Same content:";
		for (std::size_t n = 0; n < g.size(); n++) {
			const content_file &c = tidy.content[g[n]];
			line += (n ? ", #" : " #") + std::to_string(c.dn) + " " + console_text(c.name);
		}
		std::printf("%s\n", line.c_str());
	}
}

// ---- Putting a .BAK back ------------------------------------------------------------

// The count in the header of the entry file at path, and whether it fits
// the file (entry_count_fits). A file too short for a header counts 0.
// False, with err the reason, when it cannot be read.
static bool header_count(const std::string &path, uint32_t &count, bool &fits, int &err)
{
	file_ptr f(host_open(path, "rb"));
	long long len = f ? file_length(f.get()) : -1;
	uploadsrec head;
	count = 0;
	fits = true;
	if (len >= static_cast<long long>(uploadsrec_len)) {
		if (!read_at(f.get(), 0, &head, sizeof head))
			len = -1;
		else {
			count = head.numbytes;
			fits = entry_count_fits(count, len);
		}
	}
	err = errno;
	return len >= 0;
}

// The entry file of directory dn, unopened, where entry_open finds it: a
// link is replaced at its target.
static entry_file entry_file_of(int dn)
{
	const directoryrec &d = tidy.directories[dn];
	entry_file ef;
	ef.name = dir_entry_name(tidy.datadir, d);
	std::string p = dir_entry_path(tidy.datadir, d), found = host_find(p);
	ef.exists = !found.empty();
	ef.path = found.empty() ? host_new(p) : host_target(found);
	return ef;
}

// The directories with a .BAK to put back.
static std::vector<int> dirs_with_backup()
{
	std::vector<int> with;
	for (int dn = 0; dn < static_cast<int>(tidy.directories.size()); dn++)
		if (!host_find(entry_backup_path(entry_file_of(dn))).empty())
			with.push_back(dn);
	return with;
}

void undo_dir(int dn)
{
	entry_file ef = entry_file_of(dn);
	std::string bakname = entry_backup_name(ef), bak = host_find(entry_backup_path(ef));
	if (bak.empty()) {
		std::printf("#%d: no earlier entry file (%s) to put back.\n", dn, console_text(bakname).c_str());
		tidy.status = dirtidy_trouble;
		return;
	}
	uint32_t count, was = 0;
	bool fits, was_fits;
	int err;
	if (!header_count(bak, count, fits, err)) {
		tidy.status = fail_file(dirtidy_trouble, "Cannot open %s\n", bakname, err);
		return;
	}
	if (!fits) {
		std::printf("#%d: %s is damaged (bad entry count %lu); nothing put back.\n", dn,
		            console_text(bakname).c_str(), static_cast<unsigned long>(count));
		tidy.status = dirtidy_trouble;
		return;
	}
	if (ef.exists && !header_count(ef.path, was, was_fits, err)) {
		tidy.status = fail_file(dirtidy_trouble, "Cannot open %s\n", ef.name, err);
		return;
	}
	if (interrupted())
		return;

	std::string tmp = temp_of(ef.path);
	if (tidy.dry) {
		if (!safe_possible(ef.path) || (ef.exists && !entry_backup_possible(ef))) {
			tidy.status = fail_file(dirtidy_trouble, "Error writing %s\n", ef.name, errno);
			return;
		}
	} else if (!ef.exists) {
		// No entry file to keep: the .BAK becomes it.
		if (!host_replace(bak, ef.path)) {
			tidy.status = fail_file(dirtidy_trouble, "Error writing %s\n", ef.name, errno);
			return;
		}
	} else {
		// The .BAK goes under the entry file's temporary name first (a second
		// name where the file system has them, so that a stop before the end
		// keeps it as the .BAK), the entry file becomes the .BAK, and the
		// temporary name is renamed over the entry file.
		bool linked = host_remove(tmp) && file_link(bak, tmp);
		if (!linked && !host_replace(bak, tmp)) {
			tidy.status = fail_file(dirtidy_trouble, "Error writing %s\n", ef.name, errno);
			return;
		}
		if (!entry_backup(ef)) {
			err = errno;
			if (linked)
				host_remove(tmp);
			else
				host_replace(tmp, bak);
			say_reason(bakname, err);
			tidy.status = dirtidy_trouble;
			return;
		}
		if (!host_replace(tmp, ef.path)) {
			err = errno;
			// The entry file is as it was; the .BAK is made the one before again.
			host_replace(tmp, bak);
			tidy.status = fail_file(dirtidy_trouble, "Error writing %s\n", ef.name, err);
			return;
		}
	}
	if (!tidy.dry)
		tidy.written++;
	std::printf("#%d: entry file put back from %s (%s, was %lu).\n", dn, console_text(bakname).c_str(),
	            counted(count, "entry", "entries").c_str(), static_cast<unsigned long>(was));
}

// ---- The command line and the run ------------------------------------------------------

static bool sort_ok(const std::string &word)
{
	sort_key key;
	return sort_key_of(word, key);
}

enum {
	opt_missing,
	opt_dupes,
	opt_sizes,
	opt_sort,
	opt_same_content,
	opt_undo,
	opt_all,
	opt_dry_run,
	opt_drive,
	opt_count
};
static const cmd_option options[] = {
	{"missing", 0, nullptr, "remove the entries whose files are not in the folder"},
	{"dupes", 0, nullptr, "remove the entries whose name an earlier entry has"},
	{"sizes", 0, nullptr, "give each entry its file's length"},
	{"sort", 0, "KEY", "sort the entries by name, date, size or downloads", false, sort_ok},
	{"same-content", 0, nullptr, "report the files that hold the same bytes"},
	{"undo", 0, nullptr, "put back the entry file as before its last change"},
	{"all", 0, nullptr, "every directory with an entry file (--undo: a .BAK)"},
	{"dry-run", 'n', nullptr, "show what the run would do; write nothing"},
	{"drive", 0, "X:=FOLDER", "read folders stored on drive X: from FOLDER", true, host_drive_ok},
};
static_assert(std::size(options) == opt_count);

static const cmd_tool tool = {
	"dirtidy",
	options,
	true,
	dirtidy_refused,
	R"(Usage: dirtidy [OPTION]... OPERATION... DIRECTORY... | --all
       dirtidy --undo [--dry-run] DIRECTORY... | --all
Keeps file directories true to their folders. DIRECTORY is a directory's
number in DIRS.DAT, from 0. The operations (--missing, --dupes, --sizes,
--sort, --same-content) run in that order, each on what the one before
left. A directory whose folder is missing, or holds none of its files (a
disc not in its drive), is left as it is by every operation.
The entry file is written once, whole, and the file as it was is kept as
<name>.BAK beside it: --undo puts it back, and keeps the file it replaces,
so that an undo can be undone. Run it from the BBS's main folder, never
while the BBS is running; try it with --dry-run first.
)",
	R"(Exit status: 0 when every directory was tidied or needed nothing; 1 when a
directory was left as it was (its folder missing, a bad entry count, a
failed write, nothing to put back) or the run was interrupted; 2 when the
command line was refused.
)",
	opt_drive,
};

static int dirtidy_run(const cmd_result &cmd)
{
	if (host_load_config(tidy.syscfg, host_access::read_only) != host_read::ok)
		return dirtidy_trouble;
	tidy.datadir = field_str(tidy.syscfg.datadir);
	if (host_load_dirs(tidy.directories, tidy.datadir, host_access::read_only) != host_read::ok)
		return dirtidy_trouble;
	std::vector<int> picked;
	if (cmd_given(cmd, opt_all))
		picked = tidy.undo ? dirs_with_backup() : dirs_with_entry_file(tidy.datadir, tidy.directories);
	else if (!dir_pick(cmd.operands, static_cast<int>(tidy.directories.size()), picked))
		return dirtidy_refused;
	for (int dn : picked) {
		if (interrupted())
			break;
		if (tidy.undo)
			undo_dir(dn);
		else
			tidy_dir(dn);
		console_tick();   // a long run's lines reach a pipe as it goes
	}
	if (interrupted()) {
		if (tidy.dry)
			return fail(dirtidy_trouble, "Interrupted: nothing was written.\n");
		return fail(dirtidy_trouble, "Interrupted: %s written.\n",
		            counted(tidy.written, "entry file", "entry files").c_str());
	}
	if (tidy.same_content)
		report_same_content();
	return tidy.status;
}

static int dirtidy_go(const cmd_result &cmd)
{
	tidy = dirtidy_state{};
	tidy.missing = cmd_given(cmd, opt_missing);
	tidy.dupes = cmd_given(cmd, opt_dupes);
	tidy.sizes = cmd_given(cmd, opt_sizes);
	tidy.same_content = cmd_given(cmd, opt_same_content);
	tidy.undo = cmd_given(cmd, opt_undo);
	tidy.dry = cmd_given(cmd, opt_dry_run);
	if (cmd_given(cmd, opt_sort))
		sort_key_of(cmd_last(cmd, opt_sort), tidy.sort);
	bool operation = tidy.missing || tidy.dupes || tidy.sizes || tidy.same_content || tidy.sort != sort_key::none;
	bool all = cmd_given(cmd, opt_all);
	if (tidy.undo && operation)
		return cmd_refuse(tool, "--undo goes with no other operation");
	if (!tidy.undo && !operation)
		return cmd_refuse(tool, "say what to tidy (--missing, --dupes, --sizes, --sort or --same-content)");
	if (all && !cmd.operands.empty())
		return cmd_refuse(tool, "name the directories or give --all, not both");
	if (!all && cmd.operands.empty())
		return cmd_refuse(tool, "name the directories (their numbers) or give --all");
	console_pace();
	interrupts_catch();
	int status = dirtidy_run(cmd);
	if (tidy.dry && !interrupted() && status != dirtidy_refused)
		std::printf("Dry run: nothing was written.\n");
	tidy = dirtidy_state{};
	return console_finish_job(status);
}

int dirtidy_main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, dirtidy_go);
}
