#include "records.h"

#include "fixture.h"
#include "hostfile.h"
#include "testkit.h"

#include <cstring>
#include <gtest/gtest.h>

// A 16-bit field at an odd offset, read through the struct, low byte first.
TEST(Records, OddOffsetFieldsReadWhole)
{
	std::string cfg(configrec_len, '\0');
	cfg[5313] = '\x95';
	cfg[5314] = '\x03';
	configrec c = record_at<configrec>(cfg, 0);
	EXPECT_EQ(+c.userreclen, 917);  // + copies: gtest binds references, and the field is unaligned

	std::string user(userrec_len, '\0');
	user[511] = '\x34';
	user[512] = '\x12';
	user[557] = '\x01';
	user[558] = '\x80';
	EXPECT_EQ(+record_at<olduserrec2>(user, 0).homeuser, 0x1234);
	EXPECT_EQ(+record_at<olduserrec2>(user, 0).conf, -32767);
	// The same two bytes are the low half of qscn in the earliest layout.
	EXPECT_EQ(+record_at<olduserrec>(user, 0).qscn, 0x8001u);
}

// A float is four opaque bytes: a signalling NaN survives every copy.
TEST(Records, SignallingNanSurvivesCopies)
{
	const unsigned char snan[4] = {0x01, 0x00, 0x80, 0x7f};
	olduserrec2 old;
	std::memset(&old, 0, sizeof old);
	std::memcpy(old.gold.b, snan, 4);
	std::memcpy(old.timeontoday.b, snan, 4);
	olduserrec2 copy = old;
	userrec nu;
	std::memset(&nu, 0, sizeof nu);
	nu.gold = copy.gold;
	nu.timeontoday = copy.timeontoday;
	EXPECT_EQ(std::memcmp(nu.gold.b, snan, 4), 0);
	EXPECT_EQ(std::memcmp(nu.timeontoday.b, snan, 4), 0);
	EXPECT_EQ(std::memcmp(&copy, &old, sizeof old), 0);
}

// QSCAN.LST record 5 starts at 5240; its pointer 63 is 284 bytes into it.
TEST(Records, QuickScanRecordPlaces)
{
	qscanrec q;
	std::memset(&q, 0, sizeof q);
	q.qscnptr[63] = 0xA1B2C3D4;
	std::string file = std::string(5 * qscanrec_len, '\0') + bytes_of(q);
	EXPECT_EQ(file.substr(5240 + 284, 4), "\xD4\xC3\xB2\xA1");
	EXPECT_EQ(offsetof(olduserrec, qscnptr) + 4 * 31, 685u);
	EXPECT_EQ(offsetof(olduserrec, qscnptr2) + 4 * 31, 913u);
}

// A short CONFIG.DAT leaves the rest zero; a long one gives its first 5660.
TEST(Records, ConfigLoadsFromShortAndLongFiles)
{
	tmptree t;
	configrec full = sample_config("DATA\\", "Test BBS");
	full.max_subs = 99;
	std::string bytes = bytes_of(full);

	put_file(t / "short.dat", bytes.substr(0, 5630));
	configrec c;
	std::memset(&c, 0, sizeof c);
	EXPECT_EQ(host_load(t / "short.dat", "r+b", &c, sizeof c), 5630);
	EXPECT_EQ(+c.max_subs, 0);
	EXPECT_EQ(+c.max_dirs, 0);
	EXPECT_EQ(+c.qscn_len, 0);
	EXPECT_EQ(std::memcmp(&c, &full, 5630), 0);

	put_file(t / "long.dat", bytes + std::string(340, '\x77'));
	std::memset(&c, 0, sizeof c);
	EXPECT_EQ(host_load(t / "long.dat", "r+b", &c, sizeof c), 5660);
	EXPECT_EQ(std::memcmp(&c, &full, sizeof c), 0);
	EXPECT_EQ(std::string(c.datadir), "DATA\\");
	EXPECT_EQ(std::string(c.systemname), "Test BBS");
}
