#include "fixture.h"

#include "textfield.h"

#include <cstddef>
#include <fstream>
#include <iterator>

olduserrec2 make_olduser2(const char *name, uint32_t n)
{
	olduserrec2 u;
	std::memset(&u, 0, sizeof u);
	field_put(u.name, name);
	field_put(u.realname, "Pat Smith");
	field_put(u.street, "12 Main St");
	field_put(u.zipcode, "12345");
	field_put(u.phone, "555-555-0123");
	field_put(u.pw, "SECRET");
	field_put(u.laston, "03/14/92");
	field_put(u.firston, "01/02/91");
	field_put(u.city, "Springfield");
	field_put(u.state, "IL");
	field_put(u.callsign, "N0CALL");
	field_put(u.country, "USA");
	u.sl = 30;
	u.dsl = 30;
	u.screenchars = 80;
	u.screenlines = 25;
	u.sysopsub = n == 1 ? 255 : static_cast<uint8_t>(n % 12);
	u.logons = static_cast<uint16_t>(10 + n);
	for (int k = 0; k < 8; k++)
		u.colors[k] = static_cast<uint8_t>(7 + k);
	for (int k = 0; k < 10; k++)
		u.ncolors[k] = u.bwcolors[k] = static_cast<int8_t>(k);
	u.nscn1 = 0xFFFFFFFFu;
	u.nscn2 = 0x0000FFFFu;
	u.daten = 700000000u + n;
	return u;
}

configrec sample_config_users(const char *datadir, uint16_t max_subs, uint16_t max_dirs)
{
	configrec c = sample_config(datadir, "The Rusty Modem BBS");
	c.userreclen = userrec_len;
	c.waitingoffset = offsetof(olduserrec2, waiting);
	c.inactoffset = offsetof(olduserrec2, inact);
	c.sysstatusoffset = offsetof(olduserrec2, sysstatus);
	c.fuoffset = offsetof(olduserrec2, forwardusr);
	c.fsoffset = offsetof(olduserrec2, forwardsys);
	c.fnoffset = offsetof(olduserrec2, net_num);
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
	configrec want = sample_config_users("", 0, 0);
	c.userreclen = want.userreclen;
	c.waitingoffset = want.waitingoffset;
	c.inactoffset = want.inactoffset;
	c.sysstatusoffset = want.sysstatusoffset;
	c.fuoffset = want.fuoffset;
	c.fsoffset = want.fsoffset;
	c.fnoffset = want.fnoffset;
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
