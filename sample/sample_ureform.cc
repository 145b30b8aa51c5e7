#include "fixture.h"

#include "textfield.h"

#include <cstddef>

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

// The ureform part of the sample system: filled in with the tool.
void sample_ureform(const std::string &root)
{
	(void)root;
}
