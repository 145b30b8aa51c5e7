#include "fixture.h"

#include "record_fields.h"
#include "textfield.h"

#include <fstream>
#include <iterator>

olduserrec2 make_olduser2(const char *name, uint32_t n)
{
	olduserrec2 u;
	fill_common_user(u, name, n);
	field_put(u.city, "Springfield");
	field_put(u.state, "IL");
	field_put(u.callsign, "N0CALL");
	field_put(u.country, "USA");
	u.sysopsub = n == 1 ? 255 : static_cast<uint8_t>(n % 12);
	for (int k = 0; k < 8; k++)
		u.colors[k] = static_cast<uint8_t>(7 + k);
	for (int k = 0; k < 10; k++)
		u.ncolors[k] = u.bwcolors[k] = static_cast<int8_t>(k);
	u.daten = 700000000u + n;
	return u;
}

configrec sample_config_users(const char *datadir, uint16_t max_subs, uint16_t max_dirs)
{
	configrec c = sample_config(datadir, "The Rusty Modem BBS");
	c.userreclen = userrec_len;
	set_user_offsets(c);
	c.max_subs = max_subs;
	c.max_dirs = max_dirs;
	return c;
}

// The ureform part of the sample system: the same users as qscsplit's
// list, in the middle layout that the host's own upgrade step makes of it,
// in DATA/; the run copies qscsplit's QSCAN.LST beside it. CONFIG.DAT is
// given the user-record settings of that layout and keeps everything else;
// the counts of bases and directories are left unset, so that ureform
// stores its defaults.
void sample_ureform(const std::string &root)
{
	std::ifstream in(root + "/CONFIG.DAT", std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	configrec c = record_at<configrec>(bytes, 0);
	c.userreclen = userrec_len;
	set_user_offsets(c);
	put_file(root + "/CONFIG.DAT", bytes_of(c));

	std::vector<olduserrec2> users;
	olduserrec2 none;
	std::memset(&none, 0, sizeof none);
	users.push_back(none);
	uint32_t n = 1;
	for (const std::string &name : sample_user_names())
		users.push_back(make_olduser2(name.c_str(), n++));
	put_file(root + "/DATA/USER.LST", records_of(users));
}
