/*
 * Looks for damage in one host file and adds a line to st.out for each finding. The length is
 * tested first, then the entry count of a .DIR file, and last the selected text fields of .DIR and
 * user files, record by record, for their NUL. Findings set hostdump_differ; a failed read or
 * flush returns without a closing line.
 */
#include "dump.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

void check_file(host_file &h)
{
	std::vector<const field_info *> fields;
	if (!selected(h, *h.layout, fields) || !record_there(h))
		return;
	show_heading(h);
	long long problems = 0;
	auto problem = [&](const std::string &what) {
		st.out += h.name + ": " + what + "\n";
		problems++;
	};
	if (h.kind == host_kind::config && h.length < static_cast<long long>(configrec_len))
		problem(std::to_string(h.length) + " bytes, shorter than one whole configrec (" +
		        std::to_string(configrec_len) + " bytes)");
	// Leftover bytes are a problem for a qsc file; for other kinds they get a note that leaves the
	// problem tally alone.
	if (h.kind == host_kind::qsc && h.trailing)
		problem(std::to_string(h.length) + " bytes, not a whole number of " + std::to_string(h.reclen) +
		        "-byte records");
	else
		trailing_note(h);
	long long first = st.first, last = std::min(st.last, h.records - 1);
	if (h.kind == host_kind::dir && h.records > 0) {
		long long present = h.records - 1;
		if (h.count > max_dir_entries)
			problem("record 0 numbytes: the count " + std::to_string(h.count) + " is above " +
			        std::to_string(max_dir_entries));
		if (h.count > present)
			problem("record 0 numbytes: the count " + std::to_string(h.count) +
			        " is above the entries present (" + std::to_string(present) + ")");
		// Record 0 is the header, so entry n is record n. With 5 records, a count of 9 checks
		// records 1 to 4, and a count of 2 stops at record 2.
		first = std::max(first, 1LL);
		last = std::min<long long>(last, h.count);
	}
	if (h.kind == host_kind::dir || h.kind == host_kind::users) {
		std::vector<leaf> texts;
		for (const leaf &l : leaves_of(fields))
			if (l.kind == field_kind::text)
				texts.push_back(l);
		for (long long r = first; r <= last; r++) {
			if (!read_rec(h, r, r == first))
				return;
			for (const leaf &l : texts)
				if (!std::memchr(h.rec.data() + l.offset, 0, l.size))
					problem("record " + std::to_string(r) + " " + l.path + ": no NUL in its " +
					        std::to_string(l.size) + " bytes");
			if (!maybe_flush())
				return;
		}
	}
	if (problems) {
		st.out += h.name + ": " + counted(problems, "problem") + "\n";
		keep_status(hostdump_differ);
	} else {
		st.out += h.name + ": no damage found\n";
	}
}
