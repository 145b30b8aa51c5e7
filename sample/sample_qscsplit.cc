#include "fixture.h"

#include "textfield.h"

// The users of the sample system, in both user-list layouts.
static const char *const sample_users[] = {
	"THE SYSOP", "ROADRUNNER",    "PIXEL PUSHER",   "NIGHT OWL", "MODEM MIKE",  "ZIPPY",
	"LADY ANSI", "BAUD RATE BOB", "CAPTAIN CRUNCH", "DOS DIVA",  "BYTE BANDIT", "SILICON SAM",
};

std::vector<std::string> sample_user_names()
{
	return {std::begin(sample_users), std::end(sample_users)};
}

olduserrec make_olduser(const char *name, uint32_t n)
{
	olduserrec u;
	fill_common_user(u, name, n);
	field_put(u.citystate, "Springfield, IL");
	for (int k = 0; k < 8; k++)
		u.colors[k] = u.bwcolors[k] = static_cast<uint8_t>(7 + k);
	// Quick-scan bits: every user scans bases 0, 2 and one of their own;
	// the pointers are message numbers read up to.
	u.qscn = 0x5u | (1u << (n % 32));
	u.qscn2 = 0x80000000u | n;
	for (int k = 0; k < 33; k++)
		u.qscnptr[k] = 1000 * n + static_cast<uint32_t>(k);
	for (int k = 0; k < 32; k++)
		u.qscnptr2[k] = 1000 * n + 500 + static_cast<uint32_t>(k);
	return u;
}

// An old-layout user list in a folder of its own, UPGRADE/, where qscsplit
// is run on it. Record 0 is the host's unused first record.
void sample_qscsplit(const std::string &root)
{
	std::vector<olduserrec> users;
	olduserrec none;
	std::memset(&none, 0, sizeof none);
	users.push_back(none);
	uint32_t n = 1;
	for (const std::string &name : sample_user_names())
		users.push_back(make_olduser(name.c_str(), n++));
	put_file(root + "/UPGRADE/USER.LST", records_of(users));
}
