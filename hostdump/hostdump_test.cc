/*
 * Checks hostdump from the outside: files are built in a temporary tree, the program runs over
 * them as a separate process, and its exit status, standard output and standard error are compared
 * with expected text. Value rendering and the field tables are tested by direct calls instead.
 * HostdumpRun holds the tree and starts the program, and HostdumpDiff adds sample entries for the
 * comparisons. Files must be put before run() is called. googletest makes a new fixture object for
 * each test, but within one test the tree is shared, so a CONFIG.DAT or USER.QSC put early sways
 * how later runs read the files near it.
 */
#include "hostdump.h"
#include "render.h"

#include "fixture.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#ifdef HOSTDUMP_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

// Builds a string from byte values, so a zero byte is kept where a plain literal turned into a
// std::string would end at it. The cast keeps the low 8 bits of a value, so callers pass 0 to 255:
// {0x00, 0x80} gives two bytes, the first a NUL.
std::string hex_bytes(std::initializer_list<unsigned> bytes)
{
	std::string s;
	for (unsigned b : bytes)
		s += static_cast<char>(b);
	return s;
}

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> out;
	std::istringstream in(text);
	// getline drops the "\n" but keeps a "\r". A last line without a line end still counts, and a
	// closing line end adds no empty line. Empty text gives an empty vector, which is why callers
	// use at() or assert the size before they index.
	for (std::string line; std::getline(in, line);)
		out.push_back(line);
	return out;
}

// The four bytes of a number, lowest first, whatever the byte order of the machine running the
// test: 999 is 0x3E7 and gives e7 03 00 00.
std::string le32(uint32_t v)
{
	// The shift binds tighter than the &, so v >> 8 & 0xFF is the second byte of v. The last term
	// needs no mask, since v has 32 bits and v >> 24 is at most 0xFF.
	return hex_bytes({v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24});
}

}   // namespace

// Feeds render_value one value per row and compares what it appends. The rows fix the rules
// between them: a text without a NUL is marked for people but not in JSON, and a float that is no
// finite number becomes null in JSON while its bytes are shown to people.
TEST(HostdumpRender, EachKindAndEachStyle)
{
	using k = field_kind;
	using s = render_style;
	struct {
		// The whole field as it would lie in a record; its size is the field's size. A row with a
		// NUL inside gives the length to the constructor, as in ("ABC\0xy", 6). "ABCD" is passed
		// as four bytes without the literal's own NUL, which makes it a field filled to the end.
		std::string bytes;
		field_kind kind;
		render_style style;
		// Asks for the bytes behind a text's NUL in the people style. "ABC\0" with nothing behind
		// the NUL adds no remark. The JSON style gives the same text with or without it, and the
		// hex style lists the whole field even when it is false.
		bool all;
		const char *shown;
	} cases[] = {
		{std::string("ABC\0xy", 6), k::text, s::people, false, "\"ABC\""},
		{std::string("ABC\0xy", 6), k::text, s::people, true, "\"ABC\" after NUL: 78 79"},
		{std::string("ABC\0", 4), k::text, s::people, true, "\"ABC\""},
		{std::string("ABC\0xy", 6), k::text, s::json, true, "\"ABC\""},
		{std::string("ABC\0xy", 6), k::text, s::hex, false, "\"414243007879\""},
		{"ABCD", k::text, s::people, false, "\"ABCD\" (no NUL)"},
		{"ABCD", k::text, s::json, false, "\"ABCD\""},
		{"a\"\\\x01\x7f\xb0\xc9\xcd\xbb", k::text, s::people, false, "\"a\\\"\\\\x01\\x7f░╔═╗\" (no NUL)"},
		{std::string("FILES\\SYSOP\\\0", 13), k::text, s::people, false, "\"FILES\\SYSOP\\\""},
		{std::string("FILES\\SYSOP\\\0", 13), k::text, s::json, false, "\"FILES\\\\SYSOP\\\\\""},
		{"a\"\\\x01\x7f\xb0\xc9\xcd\xbb", k::text, s::json, false, "\"a\\\"\\\\\\u0001\\u007f░╔═╗\""},
		{"\xff", k::s8, s::people, false, "-1"},
		{"\xff", k::u8, s::json, false, "255"},
		{hex_bytes({0x00, 0x80}), k::s16, s::people, false, "-32768"},
		{hex_bytes({0xff, 0xff}), k::u16, s::people, false, "65535"},
		{hex_bytes({0xfe, 0xff, 0xff, 0xff}), k::s32, s::people, false, "-2"},
		{hex_bytes({0xff, 0xff, 0xff, 0xff}), k::u32, s::json, false, "4294967295"},
		{hex_bytes({0x06, 0x00}), k::bits, s::people, false, "6 (0x0006)"},
		{hex_bytes({0x06, 0x00}), k::bits, s::json, false, "6"},
		{hex_bytes({0x80}), k::bits, s::people, false, "128 (0x80)"},
		{hex_bytes({0x01, 0x00, 0x00, 0x80}), k::bits, s::people, false, "2147483649 (0x80000001)"},
		{le32(0), k::time, s::people, false, "0 (1970-01-01T00:00:00Z)"},
		{le32(951825599), k::time, s::people, false, "951825599 (2000-02-29T11:59:59Z)"},
		{le32(4294967295u), k::time, s::people, false, "4294967295 (2106-02-07T06:28:15Z)"},
		{le32(732067200), k::time, s::json, false, "732067200"},
		{hex_bytes({0x00, 0x00, 0xc0, 0x3f}), k::real, s::people, false, "1.5 (00 00 c0 3f)"},
		{hex_bytes({0xcd, 0xcc, 0xcc, 0x3d}), k::real, s::json, false, "0.1"},
		{hex_bytes({0x00, 0x00, 0x00, 0x80}), k::real, s::json, false, "-0"},
		{hex_bytes({0x01, 0x00, 0x80, 0x7f}), k::real, s::people, false, "nan (01 00 80 7f)"},
		{hex_bytes({0x01, 0x00, 0x80, 0x7f}), k::real, s::json, false, "null"},
		{hex_bytes({0x01, 0x00, 0x80, 0x7f}), k::real, s::hex, false, "\"0100807f\""},
		{hex_bytes({0x00, 0x00, 0x80, 0x7f}), k::real, s::people, false, "inf (00 00 80 7f)"},
		{hex_bytes({0x00, 0x00, 0x80, 0xff}), k::real, s::people, false, "-inf (00 00 80 ff)"},
		{hex_bytes({0x00, 0x01, 0xff}), k::raw, s::people, false, "00 01 ff"},
		{hex_bytes({0x00, 0x01, 0xff}), k::raw, s::json, false, "\"0001ff\""},
	};
	for (const auto &c : cases) {
		// The string starts with an "x" so that the test also proves render_value adds to what is
		// there. A version that assigned to out would lose the "x" and fail on every row.
		std::string out = "x";
		render_value(out, reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), c.kind,
		             c.style, c.all);
		EXPECT_EQ(out, std::string("x") + c.shown) << c.shown;
	}
}

namespace {

// The base of the tests that start the program. run() hands over the tree's root, and the names in
// args are relative to it, so the messages hold short names such as DATA/SUBS.DAT that can be
// compared in full.
struct HostdumpRun : testing::Test {
	// A member of the fixture, so a test gets a tree of its own and never meets the files another
	// test has put.
	tmptree t;
	run_result run(const std::vector<std::string> &args) { return run_prog(HOSTDUMP_EXE, args, t.root); }
	void put(const std::string &rel, const std::string &bytes) { put_file(t / rel, bytes); }
};

// A .DIR file: a header counting the entries and holding time, then the
// entries given.
std::string dir_of(const std::vector<std::string> &entries, uint32_t count, uint32_t time)
{
	// The count is taken from the caller and not from the number of entries, so that a test can
	// make the two disagree: one entry with a count of 3 is the damage ChecksForDamage looks for.
	// The memset comes first so that no byte of the header is left unset.
	uploadsrec h;
	std::memset(&h, 0, sizeof h);
	// With no NUL in the header's file name, a check that treated the header like an entry would
	// report it. The row for GOOD.DIR expects no damage and so proves the header's texts are
	// passed over.
	std::memset(h.filename, 'H', sizeof h.filename);   // header texts mean nothing
	h.numbytes = count;
	h.daten = time;
	std::string s = bytes_of(h);
	for (const std::string &e : entries)
		s += e;
	return s;
}

// Four USER.QSC parts for 3 message bases and 40 directories: the header
// word, two directory words, one bit word and three pointers.
std::string qsc_record()
{
	// Seven words, 28 bytes: 40 directories need two words of 32 bits, 3 message bases need one,
	// and each base has a pointer. The values differ from one another, so a part read from the
	// wrong place shows. 0x80000005 has its top bit set and must come out as 2147483653, not as a
	// negative number.
	return le32(999) + le32(0xFFFFFFFFu) + le32(0x000000FFu) + le32(0x80000005u) + le32(11) + le32(22) + le32(33);
}

}   // namespace

// One record of every type, each field holding a value of its own: the
// whole output, byte for byte, against the files in golden/.
TEST_F(HostdumpRun, ShowsEveryFieldOfEveryType)
{
	// This CONFIG.DAT holds made-up values in all its fields, the user record length included. The
	// user lists are therefore put in USERS/DATA, two folders further down, where it is not
	// expected to be picked up.
	put("CONFIG.DAT", distinct_record(configrec_layout));
	put("DATA/SUBS.DAT", distinct_record(subboardrec_layout));
	put("DATA/DIRS.DAT", distinct_record(directoryrec_layout));
	put("DATA/QSCAN.LST", distinct_record(qscanrec_layout));
	put("DATA/FILES.DIR", dir_of({distinct_record(uploadsrec_layout)}, 1, 732067200));
	// No CONFIG.DAT above or beside these: the record length is 917.
	put("USERS/DATA/USER.LST", distinct_record(userrec_layout));
	put("USERS/DATA/USER.OLD", distinct_record(olduserrec2_layout));
	// The name OLDEST.LST tells hostdump nothing, so its row gives both --type and --layout. The
	// same row writes --layout=old with an equals sign, the other form an option may take.
	put("USERS/DATA/OLDEST.LST", distinct_record(olduserrec_layout));
	// No CONFIG.DAT supplies the geometry here, so the row for this file gives --subs 3 and --dirs
	// 40. They must agree with qsc_record(), or the 28 bytes would be cut at the wrong places.
	put("USERS/DATA/USER.QSC", qsc_record());
	struct {
		std::vector<std::string> args;
		const char *golden;
	} cases[] = {
		// The passwords as they are stored, too (hidden without the option).
		{{"CONFIG.DAT", "--show-secrets"}, "configrec.txt"},
		{{"DATA/SUBS.DAT"}, "subboardrec.txt"},
		{{"DATA/DIRS.DAT"}, "directoryrec.txt"},
		{{"DATA/QSCAN.LST"}, "qscanrec.txt"},
		{{"DATA/FILES.DIR"}, "uploadsrec.txt"},
		{{"USERS/DATA/USER.LST", "--layout", "new1", "--show-secrets"}, "userrec.txt"},
		{{"USERS/DATA/USER.OLD", "--show-secrets"}, "olduserrec2.txt"},
		{{"--type", "USER.LST", "USERS/DATA/OLDEST.LST", "--layout=old", "--show-secrets"}, "olduserrec.txt"},
		{{"USERS/DATA/USER.QSC", "--subs", "3", "--dirs", "40"}, "qsc.txt"},
	};
	for (const auto &c : cases) {
		run_result r = run(c.args);
		EXPECT_EQ(r.status, 0) << c.golden;
		// The golden file holds the complete output, the first line included. A change to a field
		// table, to the way a value is written or to the sample values needs a matching change in
		// golden/.
		EXPECT_EQ(r.out, read_file(std::string(HOSTDUMP_GOLDEN) + "/" + c.golden)) << c.golden;
	}
}

// The passwords are hidden unless asked for: only their length is shown,
// no byte of them (nor of what lies behind their NUL), in every form.
TEST_F(HostdumpRun, PasswordsAreHidden)
{
	configrec cfg;
	std::memset(&cfg, 0, sizeof cfg);
	field_put(cfg.newuserpw, "NEWBIE");
	// Copies 11 bytes: six letters, the NUL and the four behind it. The length shown for a hidden
	// value stops at the NUL and must be 6. The row with --show-secrets and --all brings out the
	// four bytes as 74 61 69 6c.
	std::memcpy(cfg.systempw, "S3CRET\0tail", 11);
	put("CONFIG.DAT", bytes_of(cfg));
	userrec u;
	std::memset(&u, 0, sizeof u);
	field_put(u.name, "SYSOP");
	// Nine bytes: seven letters, the NUL and a Q behind it. The leftover Q must stay hidden as
	// well, which the search for Q followed by a quote checks below.
	std::memcpy(u.pw, "HUNTER2\0Q", 9);
	put("DATA/USER.LST", bytes_of(u));
	// A copy that differs in one field, so that field is what a comparison has to report. No
	// USER.QSC lies in this folder, so without --layout USER.LST is taken as old2 and USER.NEW as
	// new1, and the field is still matched by its name.
	userrec other = u;
	field_put(other.pw, "X");
	put("DATA/USER.NEW", bytes_of(other));
	put("DATA/SAME.LST", bytes_of(u));
	struct {
		std::vector<std::string> args;
		std::vector<std::string> lines;   // what the output holds, each on a line of its own
	} cases[] = {
		{{"CONFIG.DAT", "-f", "newuserpw", "-f", "systempw"},
	         {"  newuserpw = (hidden, 6 characters)", "  systempw = (hidden, 6 characters)"}},
		{{"CONFIG.DAT", "--all", "-f", "systempw"}, {"  systempw = (hidden, 6 characters)"}},
		{{"DATA/USER.LST", "--layout", "new1"}, {"  name = \"SYSOP\"", "  pw = (hidden, 7 characters)"}},
		{{"DATA/USER.LST", "--layout", "old2", "--all", "-f", "pw"}, {"  pw = (hidden, 7 characters)"}},
		{{"--json", "CONFIG.DAT", "-f", "newuserpw", "-f", "systempw"},
	         {"{\"record\":0,\"rectype\":\"configrec\",\"newuserpw\":null,\"systempw\":null}"}},
		{{"--json", "--all", "DATA/USER.LST", "--layout", "new1", "-f", "pw"},
	         {"{\"record\":0,\"rectype\":\"userrec\",\"pw\":null,\"pw_raw\":null}"}},
		{{"DATA/USER.LST", "--diff", "DATA/USER.NEW"}, {"record 0 pw: differs (hidden)"}},
		{{"DATA/USER.LST", "--layout", "old2", "--diff", "DATA/USER.NEW", "--other-layout", "new1", "-f", "pw"},
	         {"record 0 pw: differs (hidden)"}},
		{{"DATA/USER.LST", "--diff", "DATA/USER.NEW", "--show-secrets"}, {"record 0 pw: \"HUNTER2\" -> \"X\""}},
		{{"CONFIG.DAT", "--show-secrets", "--all", "-f", "systempw"},
	         {"  systempw = \"S3CRET\" after NUL: 74 61 69 6c 00 00 00 00 00 00 00 00 00 00"}},
		{{"--json", "--show-secrets", "DATA/USER.LST", "--layout", "new1", "-f", "pw"},
	         {"{\"record\":0,\"rectype\":\"userrec\",\"pw\":\"HUNTER2\"}"}},
	};
	for (const auto &c : cases) {
		std::string what = testing::PrintToString(c.args);
		run_result r = run(c.args);
		std::vector<std::string> lines = lines_of(r.out);
		// The expected text must be a whole line of the output, not a part of one. A hidden value
		// followed by anything more, such as bytes behind the NUL, therefore fails.
		for (const std::string &line : c.lines)
			EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << what << "\n" << r.out;
		// Rows that ask for the secrets are let off the search below. In all others none of the
		// fragments may turn up anywhere in the output; 7461696c is the word "tail" as hex digits,
		// the form a raw JSON field would give it.
		bool shown = std::find(c.args.begin(), c.args.end(), "--show-secrets") != c.args.end();
		for (const char *secret : {"NEWBIE", "S3CRET", "HUNTER", "tail", "7461696c", "Q\""})
			EXPECT_TRUE(shown || r.out.find(secret) == std::string::npos) << what << ": " << secret << "\n"
										      << r.out;
	}
	// The same password in both files differs nowhere.
	run_result r = run({"DATA/USER.LST", "--diff", "DATA/SAME.LST"});
	EXPECT_EQ(r.status, 0);
	// Two files with the same hidden value must not produce even a "differs (hidden)" line, so the
	// field's name may not appear at all.
	EXPECT_EQ(r.out.find("pw"), std::string::npos) << r.out;
}

// What a text field holds, shown in the ways a sysop needs to see it.
TEST_F(HostdumpRun, TextsAndFloatsAsTheBytesHoldThem)
{
	// Makes an entry with an empty description and then copies raw bytes over it, so a NUL in the
	// middle and what follows it survive. std::min keeps a description that is too long from
	// running into the next field.
	auto entry = [](const std::string &description) {
		uploadsrec u = make_upload("ART     .ANS", "", 1, 1, "01/01/93");
		std::memcpy(u.description, description.data(), std::min(description.size(), sizeof u.description));
		return bytes_of(u);
	};
	// 59 characters fill the description to its last byte and leave no room for a NUL. For the
	// same reason "SHORT" has 59 - 5 - 1 = 53 bytes behind its NUL, which the row with --all
	// lists.
	std::string full(59, 'X');
	put("DATA/ART.DIR", dir_of({entry(full), entry(std::string("SHORT\0junk", 10)),
	                            entry("\xc9\xcd\xcd\xbb \xb0\xb1\xb2\xdb Caf\x82 \x01\x1b[0m \"q\"")},
	                           3, 0));
	struct {
		std::vector<std::string> args;
		const char *line;   // the description's line
	} cases[] = {
		{{"--record", "1"},
	         "  description = \"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\" (no NUL)"},
		{{"--record", "2"}, "  description = \"SHORT\""},
		{{"--record", "2", "--all"},
	         "  description = \"SHORT\" after NUL: 6a 75 6e 6b 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
	         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
		{{"--record", "3"}, "  description = \"╔══╗ ░▒▓█ Café \\x01\\x1b[0m \\\"q\\\"\""},
	};
	for (const auto &c : cases) {
		std::vector<std::string> args = c.args;
		// The field and the file go after the row's own options. What comes out is three lines:
		// the file's line, the record's line and the one field, so lines[2] is the description.
		// Entries count from 1, as record 0 is the header.
		args.insert(args.end(), {"--field", "description", "DATA/ART.DIR"});
		run_result r = run(args);
		EXPECT_EQ(r.status, 0);
		std::vector<std::string> lines = lines_of(r.out);
		ASSERT_EQ(lines.size(), 3u) << r.out;
		EXPECT_EQ(lines[2], c.line);
	}

	// A signalling NaN, an infinity and a plain value, as their bytes say.
	userrec u;
	std::memset(&u, 0, sizeof u);
	// The bytes are copied in, since passing a signalling NaN through a float variable may turn it
	// into a quiet one and change its bytes. Lowest byte first, 01 00 80 7f is 0x7f800001, a NaN
	// with the quiet bit clear, and 00 00 20 40 is 0x40200000, which is 2.5.
	std::memcpy(&u.gold, "\x01\x00\x80\x7f", 4);
	std::memcpy(&u.dload_ratio, "\x00\x00\x80\xff", 4);
	std::memcpy(&u.post_ratio, "\x00\x00\x20\x40", 4);
	put("DATA/USER.LST", bytes_of(u));
	run_result r = run(
		{"DATA/USER.LST", "--layout", "new1", "-f", "gold", "-f", "dload_ratio", "-f", "post_ratio"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out,
	          "DATA/USER.LST: userrec (layout new1, as given), 917-byte records (no CONFIG.DAT found), 1 record\n"
	          "record 0 (917 bytes)\n"
	          "  gold = nan (01 00 80 7f)\n"
	          "  dload_ratio = -inf (00 00 80 ff)\n"
	          "  post_ratio = 2.5 (00 00 20 40)\n");
	r = run({"--json", "DATA/USER.LST", "--layout", "new1", "-f", "gold", "-f", "post_ratio"});
	EXPECT_EQ(lines_of(r.out).at(1),
	          "{\"record\":0,\"rectype\":\"userrec\",\"gold\":null,\"gold_bytes\":\"0100807f\","
	          "\"post_ratio\":2.5,\"post_ratio_bytes\":\"00002040\"}");
	// The file still holds the bytes that were put there, after both runs.
	EXPECT_EQ(read_file(t / "DATA/USER.LST"), bytes_of(u));
}

// --json read back by a JSON parser: every record's fields, by name, with
// the values the structs hold.
TEST_F(HostdumpRun, JsonReadsBackAsTheRecords)
{
#ifndef HOSTDUMP_HAVE_JSON
	GTEST_SKIP() << "no JSON parser (nlohmann-json) was found when this test was built";
#else
	using nlohmann::json;
	userrec u;
	std::string bytes = distinct_record(userrec_layout);
	// The record is copied into a struct, so the expected values below come from the members
	// themselves and not from a second reading of offsets.
	std::memcpy(&u, bytes.data(), sizeof u);
	field_put(u.note, "\xb0\xb1\xb2 50\xf8 \"hot\"");
	// The last byte of the field lies behind the text's NUL. The value of "note" must not show it,
	// while "note_raw" must, because the run uses --all.
	u.note[sizeof u.note - 1] = 'Z';   // behind the NUL, only in note_raw
	// A record of zeros goes in front, so the record under test is number 1. Reading it at the
	// wrong offset would give zeros for all its fields.
	put("DATA/USER.LST", std::string(userrec_len, '\0') + bytes_of(u));
	// An empty file is enough: it is the presence of a USER.QSC beside USER.LST that makes
	// hostdump take the layout new1, and this run gives no --layout.
	put("DATA/USER.QSC", "");
	run_result r = run({"--json", "--all", "DATA/USER.LST", "-r", "1"});
	EXPECT_EQ(r.status, 0);
	std::vector<std::string> lines = lines_of(r.out);
	ASSERT_EQ(lines.size(), 2u) << r.out;
	json head = json::parse(lines[0]);
	EXPECT_EQ(head["file"], "DATA/USER.LST");
	EXPECT_EQ(head["rectype"], "userrec");
	EXPECT_EQ(head["records"], 2);
	json j = json::parse(lines[1]);
	std::vector<std::string> keys;
	for (auto it = j.begin(); it != j.end(); ++it)
		keys.push_back(it.key());
	// nlohmann sorts the keys; the order on the line is checked below.
	EXPECT_TRUE(lines[1].starts_with("{\"record\":1,\"rectype\":\"userrec\",\"name\":"));
	EXPECT_EQ(j["name"], field_str(u.name));
	EXPECT_EQ(j["note"], "░▒▓ 50° \"hot\"");
	std::string raw;
	// The loop variable is unsigned so that a byte such as 0xB0 prints as b0. From a signed char
	// it would be extended to ffffffb0 and cut off by the three-byte buffer, which has room for
	// two digits and the NUL.
	for (unsigned char c : std::string(u.note, sizeof u.note)) {
		char h[3];
		std::snprintf(h, sizeof h, "%02x", c);
		raw += h;
	}
	EXPECT_EQ(j["note_raw"], raw);
	EXPECT_EQ(j["macros"][2], field_str(u.macros[2]));
	// The unary plus makes a promoted copy of the member, so a one-byte field is compared and
	// printed as an int, and no reference to a place inside the record is passed on.
	EXPECT_EQ(j["sex"], +u.sex);
	EXPECT_EQ(j["homeuser"], +u.homeuser);
	EXPECT_EQ(j["conf"], +u.conf);
	EXPECT_EQ(j["msgread"], +u.msgread);
	EXPECT_EQ(j["ar"], +u.ar);
	EXPECT_EQ(j["sysstatus"], +u.sysstatus);
	EXPECT_EQ(j["daten"], +u.daten);
	EXPECT_EQ(j["votes"].size(), 20u);
	EXPECT_EQ(j["votes"][19], +u.votes[19]);
	EXPECT_EQ(j["colors"][9], +u.colors[9]);
	float gold;
	// The float's bytes are copied into a variable of its own. The JSON number is narrowed back to
	// float before the comparison, so its digits have to be enough to give the very same float.
	std::memcpy(&gold, &u.gold, 4);
	EXPECT_EQ(j["gold"].get<float>(), gold);
	EXPECT_EQ(j["net_num"], +u.net_num);
	// Raw bytes are written as one string with two hex digits for each byte.
	EXPECT_EQ(j["res6"].get<std::string>().size(), 2 * sizeof u.res6);
	// Counts the fields that get a second key under --all: texts have one with _raw, floats one
	// with _bytes. An array such as macros is one field here, judged by the kind of its elements,
	// and adds a single extra key.
	std::size_t with_bytes = 0;
	for (const field_info &f : userrec_layout.fields)
		with_bytes += f.element == field_kind::real || f.element == field_kind::text;
	// The 2 stands for "record" and "rectype". A field that was left out, or shown under an extra
	// key, changes the sum.
	EXPECT_EQ(keys.size(), 2 + userrec_layout.fields.size() + with_bytes);

	// A .DIR file: its header, then the entries; USER.QSC: four arrays.
	put("DATA/FILES.DIR",
	    dir_of({bytes_of(make_upload("PKZ204G .EXE", "PKZip 2.04g", 202574, 732067200, "02/01/93"))}, 1, 5));
	put("DATA/SMALL/USER.QSC", qsc_record());
	r = run({"--json", "DATA/FILES.DIR", "DATA/SMALL/USER.QSC", "--subs=3", "--dirs=40"});
	EXPECT_EQ(r.status, 0);
	lines = lines_of(r.out);
	// Three lines for the .DIR file (the file, the header as record 0, the entry as record 1) and
	// two for USER.QSC (the file, its one record).
	ASSERT_EQ(lines.size(), 5u) << r.out;
	EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"record":0,"rectype":"header","daten":5,"numbytes":1})"));
	EXPECT_EQ(lines[2],
	          "{\"record\":1,\"rectype\":\"uploadsrec\",\"filename\":\"PKZ204G .EXE\",\"description\":"
	          "\"PKZip 2.04g\",\"date\":\"02/01/93\",\"upby\":\"Sysop #1\",\"filetype\":0,\"numdloads\":0,"
	          "\"ownersys\":0,\"ownerusr\":1,\"mask\":0,\"daten\":732067200,\"numbytes\":202574}");
	EXPECT_EQ(json::parse(lines[4]),
	          json::parse(R"({"record":0,"rectype":"qsc","header":[999],"dirs":[4294967295,255],
	                          "bits":[2147483653],"pointers":[11,22,33]})"));

	// CONFIG.DAT: nested records as objects, arrays of them as arrays.
	configrec c = sample_config("DATA\\", "The Rusty Modem BBS");
	// Put after the runs above on purpose: it lies one folder above DATA, and hostdump would have
	// looked there for the length of the records in USER.LST.
	put("CONFIG.DAT", bytes_of(c));
	r = run({"--json", "CONFIG.DAT"});
	json cj = json::parse(lines_of(r.out).at(1));
	EXPECT_EQ(cj["systemname"], "The Rusty Modem BBS");
	EXPECT_EQ(cj["sl"].size(), 256u);
	EXPECT_EQ(cj["sl"][255]["time_per_day"], +c.sl[255].time_per_day);
	EXPECT_EQ(cj["arcs"][0]["arca"], "pkzip -a %1 %2");
	EXPECT_EQ(cj["autoval"][9]["restrict"], 0);
	EXPECT_EQ(cj["aux_number"], 0x12345678);
	EXPECT_EQ(cj["com_base"][1], 0x3f8);

	// A part of a field that --field names: its path is the key.
	r = run({"--json", "CONFIG.DAT", "-f", "sl[255].time_per_day", "-f", "systemname", "-f", "arcs[0]"});
	cj = json::parse(lines_of(r.out).at(1));
	EXPECT_EQ(cj["sl[255].time_per_day"], +c.sl[255].time_per_day);
	EXPECT_EQ(cj["systemname"], "The Rusty Modem BBS");
	EXPECT_EQ(cj["arcs[0].arca"], "pkzip -a %1 %2");
	// The four parts are record and rectype, the one member of sl[255], systemname, and the four
	// members of arcs[0]. Naming a whole nested record gives a key with a full path for each of
	// its members, not one object.
	EXPECT_EQ(cj.size(), 2 + 1 + 1 + 4u);
#endif
}

// The keys a record's line begins with are never the name of a field.
TEST(HostdumpJson, NoFieldIsNamedAsTheKeysOfALine)
{
	// Goes through the tables themselves, so a field added later is covered too. A field named
	// "record" would put the same key twice into one JSON object, and a parser may keep just one
	// of the two.
	for (const record_layout *l : record_layouts())
		for (const field_info &f : l->fields) {
			EXPECT_STRNE(f.name, "record") << l->name;
			EXPECT_STRNE(f.name, "rectype") << l->name;
		}
}

// The first line says which layout, record length and geometry were taken,
// and from where.
TEST_F(HostdumpRun, FirstLineSaysWhatWasAssumed)
{
	configrec cfg = sample_config_users("DATA\\", 10, 33);
	cfg.userreclen = short_userrec_len;
	put("BBS/CONFIG.DAT", bytes_of(cfg));
	// Three whole records and 5 bytes over. The record count must stay 3, and the 5 bytes are
	// reported on a line of their own.
	put("BBS/DATA/USER.LST", std::string(3 * short_userrec_len + 5, '\0'));
	put("BBS/DATA/USER.NEW", std::string(short_userrec_len, '\0'));
	// Two records of 14 words: one header word, two for 33 directories, one for the bits of 10
	// subs, and 10 pointers, so 56 bytes each. Read with --subs 1 --dirs 1, a record has 4 words,
	// and the same 112 bytes make 7 records of 16.
	put("BBS/DATA/USER.QSC", std::string(2 * 4 * (1 + 2 + 1 + 10), '\0'));
	// A name in small letters must still be known as USER.OLD, while the first line repeats it as
	// it was typed.
	put("ALONE/user.old", std::string(userrec_len, '\0'));
	// Ten bytes do not reach the whole record. What the file lacks reads as zero, so userreclen is
	// 0, which stands for the full 917 bytes. Shown on its own the file still gives status 0, with
	// its real size in the first line.
	put("ALONE/CONFIG.DAT", std::string(10, '\0'));
	// An empty list is no failure: 0 records and status 0.
	put("ALONE/USER.LST", "");
	struct {
		std::vector<std::string> args;
		const char *first;
	} cases[] = {
		{{"BBS/DATA/USER.LST"},
	         "BBS/DATA/USER.LST: userrec (layout new1, a USER.QSC lies beside it), 700-byte records "
	         "(userreclen of BBS/CONFIG.DAT), 3 records"},
		{{"BBS/DATA/USER.NEW"},
	         "BBS/DATA/USER.NEW: userrec (layout new1, the default for USER.NEW), 700-byte records "
	         "(userreclen of BBS/CONFIG.DAT), 1 record"},
		{{"BBS/DATA/USER.LST", "--layout", "old"},
	         "BBS/DATA/USER.LST: olduserrec (layout old, as given), 700-byte records "
	         "(userreclen of BBS/CONFIG.DAT), 3 records"},
		{{"BBS/DATA/USER.QSC"},
	         "BBS/DATA/USER.QSC: qsc, 56-byte records (10 subs and 33 dirs, from BBS/CONFIG.DAT), 2 records"},
		{{"BBS/DATA/USER.QSC", "--subs", "1", "--dirs", "1"},
	         "BBS/DATA/USER.QSC: qsc, 16-byte records (1 subs and 1 dirs, as given), 7 records"},
		{{"ALONE/user.old"},
	         "ALONE/user.old: olduserrec2 (layout old2, the default for USER.OLD), 917-byte records "
	         "(userreclen 0 of ALONE/CONFIG.DAT means 917), 1 record"},
		{{"ALONE/USER.LST", "--config", "BBS/CONFIG.DAT"},
	         "ALONE/USER.LST: olduserrec2 (layout old2, no USER.QSC lies beside it), 700-byte records "
	         "(userreclen of BBS/CONFIG.DAT), 0 records"},
		{{"BBS/CONFIG.DAT"}, "BBS/CONFIG.DAT: configrec, one record of 5660 bytes"},
		{{"ALONE/CONFIG.DAT"}, "ALONE/CONFIG.DAT: configrec, one record of 5660 bytes, 10 of them in the file"},
	};
	for (const auto &c : cases) {
		run_result r = run(c.args);
		EXPECT_EQ(r.status, 0) << c.first;
		EXPECT_EQ(lines_of(r.out).at(0), c.first);
	}
	// A 700-byte record shows the fields that begin in its bytes.
	run_result r = run({"BBS/DATA/USER.LST", "-r", "0"});
	std::vector<std::string> lines = lines_of(r.out);
	EXPECT_EQ(lines.at(1), "BBS/DATA/USER.LST: 5 bytes after the last whole record, ignored by the tools");
	// The last field shown is the last one that begins below byte 700. Those that begin further on
	// are left out, and are not shown as zeros.
	EXPECT_EQ(lines.back(), "  nscn2 = 0 (0x00000000)");
}

TEST_F(HostdumpRun, RecordsAndFieldsNarrowTheOutput)
{
	std::vector<subboardrec> subs = sample_subs();
	put("DATA/SUBS.DAT", records_of(subs));
	// ar is asked for before name, yet name comes out first: the order is that of the record, not
	// of the options.
	run_result r = run({"DATA/SUBS.DAT", "--records", "2-3", "-f", "ar", "--field", "name"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "DATA/SUBS.DAT: subboardrec, 63-byte records, 12 records\n"
	                 "record 2 (63 bytes)\n"
	                 "  name = \"Programming in C\"\n"
	                 "  ar = 0 (0x0000)\n"
	                 "record 3 (63 bytes)\n"
	                 "  name = \"DOS Tips and Tricks\"\n"
	                 "  ar = 1 (0x0001)\n");
	// Past the last record: said, and trouble; the next file is still shown.
	r = run({"DATA/SUBS.DAT", "--record", "12", "-f", "key", "DATA/SUBS.DAT", "--type", "SUBS.DAT"});
	// The same file is named twice, with options after each, and both get the message. The options
	// hold for the whole run wherever they stand, and a failure on one file does not end it.
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "DATA/SUBS.DAT: no record 12 (the file has 12 records)\n"
	                 "DATA/SUBS.DAT: no record 12 (the file has 12 records)\n");
	r = run({"--check", "DATA/SUBS.DAT", "--record", "40"});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "DATA/SUBS.DAT: no record 40 (the file has 12 records)\n");
	// A range that runs past the end is cut to the records there are; it is trouble when its start
	// lies beyond them. The file has records 0 to 11, so 11-40 shows one.
	r = run({"DATA/SUBS.DAT", "--records", "11-40", "-f", "key"});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "DATA/SUBS.DAT: subboardrec, 63-byte records, 12 records\nrecord 11 (63 bytes)\n  key = 11\n");

	// --field takes every name the output shows, and the parts that hold
	// them.
	configrec c = sample_config("FILES\\SYSOP\\", "Test BBS");
	// A value picked so that both forms are known: 0x81 is 129 and is shown with eight digits for
	// its four bytes.
	c.sl[3].ability = 0x81;
	put("CONFIG.DAT", bytes_of(c));
	const std::string ability = "  sl[3].ability = 129 (0x00000081)";
	struct {
		std::vector<std::string> fields;
		std::vector<std::string> lines;   // after "record 0 (...)"
	} cases[] = {
		{{"sl[3].ability"}, {ability}},
		{{"datadir", "sl[3]"},
	         {"  datadir = \"FILES\\SYSOP\\\"", "  sl[3].time_per_day = " + std::to_string(c.sl[3].time_per_day),
	          "  sl[3].time_per_logon = " + std::to_string(c.sl[3].time_per_logon),
	          "  sl[3].messages_read = " + std::to_string(c.sl[3].messages_read),
	          "  sl[3].emails = " + std::to_string(c.sl[3].emails),
	          "  sl[3].posts = " + std::to_string(c.sl[3].posts), ability}},
		{{"arcs[1].arca", "comport[4]"},
	         {"  comport[4] = " + std::to_string(c.comport[4]),
	          "  arcs[1].arca = \"" + field_str(c.arcs[1].arca) + "\""}},
	};
	for (const auto &k : cases) {
		std::vector<std::string> args = {"CONFIG.DAT"};
		for (const std::string &f : k.fields)
			args.insert(args.end(), {"-f", f});
		r = run(args);
		EXPECT_EQ(r.status, 0) << k.fields[0];
		std::vector<std::string> lines = lines_of(r.out);
		ASSERT_GE(lines.size(), 2u) << k.fields[0];
		// The first two lines, the file's and the record's, are skipped, and the rest must match
		// exactly, so a field that was not asked for fails as well. Naming sl[3] expands to its
		// six members.
		EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), k.lines) << k.fields[0];
	}
	// In order: an unknown name, an index one past the last (sl has 256 elements), an unknown
	// member, a bracket left open, a member asked of the whole array, and an index into a text.
	// None may be taken as the nearest field that exists.
	for (const char *name : {"nosuch", "sl[256]", "sl[3].nosuch", "sl[3", "sl.ability", "datadir[0]"}) {
		r = run({"CONFIG.DAT", "--field", name});
		EXPECT_EQ(r.status, 2) << name;
		EXPECT_EQ(r.out, "") << name;
		EXPECT_EQ(r.err, std::string("CONFIG.DAT: no field '") + name + "' in a configrec record\n");
	}
}

namespace {

// For the comparisons. The two entries are made anew with the fixture, so a test may copy and
// change them freely.
struct HostdumpDiff : HostdumpRun {
	std::vector<uploadsrec> entries = {
		make_upload("PKZ204G .EXE", "PKZip 2.04g", 202574, 732067200, "02/01/93"),
		make_upload("4DOS    .ZIP", "4DOS 4.02", 301221, 732067200, "03/14/93"),
	};
};

}   // namespace

TEST_F(HostdumpDiff, ShowsWhatDiffers)
{
	// changed is a full copy made from subs, which is set up just before it. The records altered
	// below are then the only differences, and the indexes 4 and 7 are the record numbers the
	// output must name.
	std::vector<subboardrec> subs = sample_subs(), changed = subs;
	field_put(changed[4].name, "Modems");
	changed[4].ar = 0x0003;
	changed[7].maxmsgs = 7;
	put("A/SUBS.DAT", records_of(subs));
	put("B/SUBS.DAT", records_of(subs));
	put("C/SUBS.DAT", records_of(changed));
	// Ten records and two loose bytes. Records 10 and 11 exist in one file alone and count as
	// differing records, but add nothing to the count of differing fields. The two loose bytes are
	// mentioned and not compared.
	put("D/SUBS.DAT", records_of(std::vector<subboardrec>(subs.begin(), subs.begin() + 10)) + "xy");
	const std::string head = "A/SUBS.DAT: subboardrec, 63-byte records, 12 records\n";
	struct {
		std::vector<std::string> args;
		int status;
		std::string out;
	} cases[] = {
		{{"A/SUBS.DAT", "--diff", "B/SUBS.DAT"},
	         0,
	         head + "B/SUBS.DAT: subboardrec, 63-byte records, 12 records\n"
	                "0 differing records, 0 differing fields\n"},
		{{"A/SUBS.DAT", "--diff", "C/SUBS.DAT"},
	         1,
	         head + "C/SUBS.DAT: subboardrec, 63-byte records, 12 records\n"
	                "record 4 name: \"Modems & Networking\" -> \"Modems\"\n"
	                "record 4 ar: 0 (0x0000) -> 3 (0x0003)\n"
	                "record 7 maxmsgs: 100 -> 7\n"
	                "2 differing records, 3 differing fields\n"},
		{{"A/SUBS.DAT", "--diff", "C/SUBS.DAT", "-f", "maxmsgs"},
	         1,
	         head + "C/SUBS.DAT: subboardrec, 63-byte records, 12 records\n"
	                "record 7 maxmsgs: 100 -> 7\n"
	                "1 differing record, 1 differing field\n"},
		{{"A/SUBS.DAT", "--diff", "C/SUBS.DAT", "-r", "5"},
	         0,
	         head + "C/SUBS.DAT: subboardrec, 63-byte records, 12 records\n"
	                "0 differing records, 0 differing fields\n"},
		{{"A/SUBS.DAT", "--diff", "D/SUBS.DAT"},
	         1,
	         head + "D/SUBS.DAT: subboardrec, 63-byte records, 10 records\n"
	                "D/SUBS.DAT: 2 bytes after the last whole record, ignored by the tools\n"
	                "record 10: only in A/SUBS.DAT\n"
	                "record 11: only in A/SUBS.DAT\n"
	                "2 differing records, 0 differing fields\n"},
		{{"A/SUBS.DAT", "--diff", "A/DIRS.DAT"}, 2, ""},
	};
	for (const auto &c : cases) {
		run_result r = run(c.args);
		// The row with -r 5 expects status 0 although records 4 and 7 differ: the status speaks
		// for the records and fields asked for. The last row sets two record types against each
		// other, which is trouble (2) and not a difference (1).
		EXPECT_EQ(r.status, c.status) << c.args[2];
		EXPECT_EQ(r.out, c.out);
	}
	// Texts equal up to their NUL differ in the bytes behind it.
	subboardrec s = subs[0];
	// The name ends long before this byte, so both files show the same text. The comparison must
	// go by all bytes of the field, and it shows what lies behind the NUL although --all was not
	// given.
	s.name[sizeof s.name - 1] = 'x';
	put("E/SUBS.DAT", bytes_of(s));
	put("F/SUBS.DAT", bytes_of(subs[0]));
	run_result r = run({"E/SUBS.DAT", "--diff", "F/SUBS.DAT"});
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.out.find("record 0 name: \"General Discussion\" after NUL: 00 "), std::string::npos) << r.out;
}

// The changes go from the file named first on the command line to the one
// named second, wherever --diff stands; --layout is the first's and
// --other-layout the second's.
TEST_F(HostdumpDiff, GoesFromTheFileNamedFirst)
{
	std::vector<subboardrec> subs = sample_subs(), changed = subs;
	changed[7].maxmsgs = 7;
	put("A/SUBS.DAT", records_of(subs));
	put("C/SUBS.DAT", records_of(changed));
	const std::string a = "A/SUBS.DAT: subboardrec, 63-byte records, 12 records\n",
			  c = "C/SUBS.DAT: subboardrec, 63-byte records, 12 records\n",
			  tail = "1 differing record, 1 differing field\n";
	struct {
		std::vector<std::string> args;
		std::string out;
	} cases[] = {
		{{"A/SUBS.DAT", "--diff", "C/SUBS.DAT"}, a + c + "record 7 maxmsgs: 100 -> 7\n" + tail},
		{{"--diff", "A/SUBS.DAT", "C/SUBS.DAT"}, a + c + "record 7 maxmsgs: 100 -> 7\n" + tail},
		{{"--diff=C/SUBS.DAT", "A/SUBS.DAT"}, c + a + "record 7 maxmsgs: 7 -> 100\n" + tail},
		{{"C/SUBS.DAT", "-f", "maxmsgs", "--diff", "A/SUBS.DAT"},
	         c + a + "record 7 maxmsgs: 7 -> 100\n" + tail},
	};
	for (const auto &k : cases) {
		run_result r = run(k.args);
		EXPECT_EQ(r.status, 1) << testing::PrintToString(k.args);
		EXPECT_EQ(r.out, k.out) << testing::PrintToString(k.args);
	}
	// The same user in two layouts. Fields are paired by name, and those that exist on one side
	// alone are listed once, after the two files' lines, instead of once for each record.
	olduserrec2 old = make_olduser2("SYSOP", 1);
	userrec now;
	std::memset(&now, 0, sizeof now);
	field_put(now.name, "SYSOP");
	put("U/USER.OLD", bytes_of(old));
	put("U/USER.LST", bytes_of(now));
	run_result r = run({"--layout", "old2", "--diff", "U/USER.OLD", "U/USER.LST", "--other-layout", "new1"});
	std::vector<std::string> lines = lines_of(r.out);
	ASSERT_GE(lines.size(), 3u) << r.out;
	EXPECT_TRUE(lines[0].starts_with("U/USER.OLD: olduserrec2 (layout old2, as given)")) << lines[0];
	EXPECT_TRUE(lines[1].starts_with("U/USER.LST: userrec (layout new1, as given)")) << lines[1];
	EXPECT_EQ(lines[2], "only in U/USER.OLD (olduserrec2): ncolors");
}

// An import puts the new entry first and moves every other down: entries
// are matched by their file names, not by their places.
TEST_F(HostdumpDiff, MatchesDirEntriesByName)
{
	std::vector<uploadsrec> after = entries;
	// The new entry pushes the others down by one, so 4DOS, which was entries[1], is now after[2],
	// the one changed next.
	after.insert(after.begin(), make_upload("QEDIT   .ZIP", "QEdit 2.15", 101777, 732100000, "04/02/93"));
	after[2].numdloads = 3;
	std::vector<uploadsrec> fewer = {entries[1]};
	put("OLD/DOSUTIL.DIR", dir_of({bytes_of(entries[0]), bytes_of(entries[1])}, 2, 732067200));
	put("NEW/DOSUTIL.DIR", dir_of({bytes_of(after[0]), bytes_of(after[1]), bytes_of(after[2])}, 3, 732100000));
	// The header counts one entry but two records follow. PKZ204G is there on the disk behind the
	// counted part, and must nevertheless be reported as removed.
	put("GONE/DOSUTIL.DIR", dir_of({bytes_of(fewer[0]), bytes_of(entries[0])}, 1, 732067200));
	run_result r = run({"--diff", "OLD/DOSUTIL.DIR", "NEW/DOSUTIL.DIR"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "OLD/DOSUTIL.DIR: uploadsrec, 144-byte records, 3 records (record 0 the header)\n"
	                 "NEW/DOSUTIL.DIR: uploadsrec, 144-byte records, 4 records (record 0 the header)\n"
	                 "header daten: 732067200 (1993-03-14T00:00:00Z) -> 732100000 (1993-03-14T09:06:40Z)\n"
	                 "header numbytes: 2 -> 3\n"
	                 "entry \"4DOS    .ZIP\" changed numdloads: 0 -> 3\n"
	                 "entry \"QEDIT   .ZIP\" added (record 1)\n"
	                 "3 differing records, 3 differing fields\n");
	// Records after the header's count are no entries.
	r = run({"OLD/DOSUTIL.DIR", "--diff", "GONE/DOSUTIL.DIR"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(lines_of(r.out).at(2), "header numbytes: 2 -> 1");
	// The number is the entry's record in the older file, where it still exists. The header and
	// this entry make 2 differing records; the removed entry adds no field, so numbytes is the
	// only one counted.
	EXPECT_EQ(lines_of(r.out).at(3), "entry \"PKZ204G .EXE\" removed (record 1)");
	EXPECT_EQ(lines_of(r.out).at(4), "2 differing records, 1 differing field");
	r = run({"OLD/DOSUTIL.DIR", "--diff", "OLD/DOSUTIL.DIR"});
	EXPECT_EQ(r.status, 0);
	// Narrowed to record 2 of either file: the header and the new entry
	// at record 1 are left out.
	r = run({"--diff", "OLD/DOSUTIL.DIR", "NEW/DOSUTIL.DIR", "--records", "2-2"});
	// 4DOS is record 2 in the old file and record 3 in the new one. A match is kept when either
	// side falls in the range, so its change is still shown.
	EXPECT_EQ(r.status, 1);
	std::vector<std::string> lines = lines_of(r.out);
	EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
	          (std::vector<std::string>{"entry \"4DOS    .ZIP\" changed numdloads: 0 -> 3",
	                                    "1 differing record, 1 differing field"}));
}

// The sample user list before and after ureform: the carried fields show
// no difference; what the conversion moved or cleared is listed.
TEST_F(HostdumpDiff, AcrossTheConversion)
{
	put_file(t / "CONFIG.DAT", bytes_of(sample_config("DATA\\", "The Rusty Modem BBS")));
	// Lays out the user list as it is before the conversion. It has to be in place before ureform
	// runs, and so does QSCAN.LST.
	sample_ureform(t.root);
	put("DATA/QSCAN.LST", std::string(20 * qscanrec_len, '\0'));
	// Kept from before the run, as ureform replaces USER.LST. At the end USER.OLD must hold
	// exactly these bytes.
	std::string before = read_file(t / "DATA/USER.LST");
	ASSERT_EQ(run_prog(UREFORM_EXE, {}, t.root).status, 0);
	run_result r = run({"DATA/USER.OLD", "--layout", "old2", "--diff", "DATA/USER.LST", "--other-layout", "new1"});
	EXPECT_EQ(r.status, 1);
	std::vector<std::string> lines = lines_of(r.out);
	ASSERT_GE(lines.size(), 6u) << r.out;
	EXPECT_EQ(lines[2], "only in DATA/USER.OLD (olduserrec2): ncolors");
	EXPECT_EQ(lines[3], "only in DATA/USER.LST (userrec): res, res2");
	EXPECT_EQ(lines[4], "changed in size: colors (8 -> 10 bytes), res3 (78 -> 67 bytes)");
	// Fields that ureform does not carry, moves into USER.QSC or sets.
	const std::set<std::string> not_carried = {"sysopsub", "language", "filepoints", "nscn1",       "nscn2",
	                                           "res4",     "res5",     "res6",       "bwcolors[8]", "bwcolors[9]"};
	std::set<std::string> reported;
	for (std::size_t i = 5; i + 1 < lines.size(); i++) {
		std::istringstream in(lines[i]);
		std::string word, number, field;
		in >> word >> number >> field;
		ASSERT_EQ(word, "record") << lines[i];
		// The third word is the field with its colon, as in "name:", and the colon is taken off.
		field.pop_back();
		// A name on the list is kept whole, and others lose their index: bwcolors[8] stays as it
		// is, while bwcolors[0] becomes "bwcolors", which is not listed and fails. So just two
		// elements of that array are excused, not all of it.
		reported.insert(not_carried.count(field) ? field : field.substr(0, field.find('[')));
	}
	for (const std::string &f : reported)
		EXPECT_TRUE(not_carried.count(f)) << f << " differs after the conversion";
	// sysopsub has to be among the differences. Without this a run that reported nothing would
	// pass the loop above.
	EXPECT_TRUE(reported.count("sysopsub"));
	EXPECT_FALSE(reported.count("zipcode"));   // carried to its new place
	EXPECT_EQ(read_file(t / "DATA/USER.OLD"), before);
}

TEST_F(HostdumpRun, ChecksForDamage)
{
	uploadsrec good = make_upload("GOOD    .ZIP", "fine", 1, 1, "01/01/93");
	uploadsrec bad = good;
	// Fills the field to its end so that no NUL is left. In GOOD.DIR this entry is record 2 while
	// the header counts 1, so it is not looked at; in TEXT.DIR the count is 2, and both of its
	// filled texts are reported.
	std::memset(bad.filename, 'B', sizeof bad.filename);
	std::memset(bad.upby, 'U', sizeof bad.upby);
	olduserrec2 user = make_olduser2("SYSOP", 1);
	// Only the second macro is filled, so the report has to name the element, macros[1], and not
	// just the array.
	std::memset(user.macros[1], 'M', sizeof user.macros[1]);
	struct {
		const char *name;
		std::string bytes;
		// Loose bytes at the end are a remark and leave the status at 0, as for SUBS.DAT with 63 +
		// 7 bytes. In USER.QSC they are damage: 2 * 276 + 3 = 555. A CONFIG.DAT one byte short is
		// damage, a longer one is not. A count of 40000 breaks two rules and gives two problems.
		std::vector<std::string> problems;   // after the first line
		int status;
	} cases[] = {
		{"DATA/GOOD.DIR", dir_of({bytes_of(good), bytes_of(bad)}, 1, 0), {"DATA/GOOD.DIR: no damage found"}, 0},
		{"DATA/COUNT.DIR",
	         dir_of({bytes_of(good)}, 3, 0),
	         {"DATA/COUNT.DIR: record 0 numbytes: the count 3 is above the entries present (1)",
	          "DATA/COUNT.DIR: 1 problem"},
	         1},
		{"DATA/HUGE.DIR",
	         dir_of({bytes_of(good)}, 40000, 0),
	         {"DATA/HUGE.DIR: record 0 numbytes: the count 40000 is above 32767",
	          "DATA/HUGE.DIR: record 0 numbytes: the count 40000 is above the entries present (1)",
	          "DATA/HUGE.DIR: 2 problems"},
	         1},
		{"DATA/TEXT.DIR",
	         dir_of({bytes_of(good), bytes_of(bad)}, 2, 0) + "tail",
	         {"DATA/TEXT.DIR: 4 bytes after the last whole record, ignored by the tools",
	          "DATA/TEXT.DIR: record 2 filename: no NUL in its 13 bytes",
	          "DATA/TEXT.DIR: record 2 upby: no NUL in its 46 bytes", "DATA/TEXT.DIR: 2 problems"},
	         1},
		{"CONFIG.DAT",
	         std::string(5659, '\0'),
	         {"CONFIG.DAT: 5659 bytes, shorter than one whole configrec (5660 bytes)", "CONFIG.DAT: 1 problem"},
	         1},
		{"LONG/CONFIG.DAT", std::string(6000, '\0'), {"LONG/CONFIG.DAT: no damage found"}, 0},
		{"Q/USER.QSC",
	         std::string(276 * 2 + 3, '\0'),
	         {"Q/USER.QSC: 555 bytes, not a whole number of 276-byte records", "Q/USER.QSC: 1 problem"},
	         1},
		{"U/USER.LST",
	         std::string(userrec_len, '\0') + bytes_of(user),
	         {"U/USER.LST: record 1 macros[1]: no NUL in its 81 bytes", "U/USER.LST: 1 problem"},
	         1},
		{"S/SUBS.DAT",
	         std::string(70, 'x'),
	         {"S/SUBS.DAT: 7 bytes after the last whole record, ignored by the tools",
	          "S/SUBS.DAT: no damage found"},
	         0},
	};
	for (const auto &c : cases) {
		put(c.name, c.bytes);
		// --subs and --dirs go to every row but matter for USER.QSC alone: 64 and 64 make 1 + 2 +
		// 2 + 64 = 69 words, 276 bytes. They also keep its geometry apart from the short
		// CONFIG.DAT an earlier row left in the root.
		run_result r = run({"--check", c.name, "--subs", "64", "--dirs", "64"});
		EXPECT_EQ(r.status, c.status) << c.name;
		std::vector<std::string> lines = lines_of(r.out);
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.problems) << c.name;
	}
}

// A whole sample tree, shown, compared and checked: nothing in it changes,
// not a byte and not a time.
TEST_F(HostdumpRun, ReadsOnlyAndTheTreeIsClean)
{
	put_file(t / "CONFIG.DAT", bytes_of(sample_config("DATA\\", "The Rusty Modem BBS")));
	sample_subroll(t.root);
	sample_dirfeed(t.root);
	sample_qscsplit(t.root);
	sample_ureform(t.root);
	// 14 whole records of 276 bytes, as a part of one would be damage to --check. Lying beside
	// USER.LST, this file also settles the layout that list is read with.
	put("DATA/USER.QSC", std::string(276 * 14, '\0'));
	put("DATA/QSCAN.LST", std::string(qscanrec_len * 14, '\0'));
	namespace fs = std::filesystem;
	std::map<std::string, std::pair<std::string, fs::file_time_type>> before;
	// Maps each path to its content and its time of last change. Folders are in it with empty
	// content, and their times would give away a file that was made and removed again. A new or
	// missing file changes the set of paths.
	auto snapshot = [&] {
		std::map<std::string, std::pair<std::string, fs::file_time_type>> m;
		for (const auto &e : fs::recursive_directory_iterator(t.root))
			m[e.path().string()] = {e.is_regular_file() ? read_file(e.path().string()) : "",
			                        fs::last_write_time(e.path())};
		return m;
	};
	before = snapshot();
	std::vector<std::string> files = {"CONFIG.DAT",    "DATA/SUBS.DAT", "DATA/DIRS.DAT", "DATA/DOSUTIL.DIR",
	                                  "DATA/USER.LST", "DATA/USER.QSC", "DATA/QSCAN.LST"};
	std::vector<std::string> check = {"--check"}, json = {"--json", "--all"};
	check.insert(check.end(), files.begin(), files.end());
	json.insert(json.end(), files.begin(), files.end());
	run_result r = run(check);
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(run(files).status, 0);
	EXPECT_EQ(run(json).status, 0);
	EXPECT_EQ(run({"--diff", "DATA/USER.LST", "DATA/USER.LST"}).status, 0);
	// Compared inside EXPECT_TRUE, so a failure does not print the content of the whole tree
	// twice.
	EXPECT_TRUE(snapshot() == before);
}

TEST_F(HostdumpRun, FilesThatWillNotDo)
{
	// A folder with the name of a host file: the name alone must not be enough for it to be read.
	make_folder(t / "DATA/SUBS.DAT");
	put("DATA/USER.QSC", std::string(276, '\0'));
	put("DATA/FILE.BIN", "x");
	put("DATA/DIRS.DAT", std::string(141, '\0'));
#ifndef _WIN32
	// Opening a pipe for reading waits until someone writes to it, and no one does here. hostdump
	// has to refuse it by its kind, or this test would hang.
	ASSERT_EQ(mkfifo((t / "DATA/QSCAN.LST").c_str(), 0666), 0);
#endif
	struct {
		std::vector<std::string> args;
		const char *out;
	} cases[] = {
		{{"DATA/SUBS.DAT"}, "DATA/SUBS.DAT: not a regular file\n"},
#ifndef _WIN32
		{{"DATA/QSCAN.LST"}, "DATA/QSCAN.LST: not a regular file\n"},
#endif
		{{"DATA/NONE.DAT"}, "Couldn't open 'DATA/NONE.DAT'\n"},
		{{"NOFOLDER/SUBS.DAT"}, "Couldn't open 'NOFOLDER/SUBS.DAT'\n"},
		{{"DATA/USER.QSC"}, "DATA/USER.QSC: no CONFIG.DAT for its geometry (give --subs and --dirs)\n"},
		{{"DATA/USER.QSC", "--subs", "64"},
	         "DATA/USER.QSC: no CONFIG.DAT for its geometry (give --subs and --dirs)\n"},
		{{"DATA/USER.QSC", "--config", "NONE/CONFIG.DAT"}, "Couldn't open 'NONE/CONFIG.DAT'\n"},
		{{"DATA/FILE.BIN"}, "DATA/FILE.BIN: no host file of this name (give --type)\n"},
	};
	// Standard output carries the records: every message goes beside it,
	// with the system's reason after a call that failed.
	const std::string missing = std::strerror(ENOENT);
	for (const auto &c : cases) {
		run_result r = run(c.args);
		EXPECT_EQ(r.status, 2) << c.out;
		EXPECT_EQ(r.out, "");
		std::string why;
		// The second line names the file that could not be opened. It is taken from the row's last
		// argument, so a row of this sort must end with that file, as the one with --config
		// NONE/CONFIG.DAT does.
		if (std::string(c.out).starts_with("Couldn't open"))
			why = "hostdump: " + c.args.back() + ": " + missing + "\n";
		EXPECT_EQ(r.err, c.out + why);
	}
	// A file that will not do is reported; the others are still shown.
	run_result r = run({"--check", "DATA/NONE.DAT", "DATA/DIRS.DAT"});
	// One bad file sets the status for the whole run, although the file after it is free of
	// damage.
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.out, "DATA/DIRS.DAT: directoryrec, 141-byte records, 1 record\n"
	                 "DATA/DIRS.DAT: no damage found\n");
	EXPECT_EQ(r.err, "Couldn't open 'DATA/NONE.DAT'\nhostdump: DATA/NONE.DAT: " + missing + "\n");
	// 4 GiB: more than any host file, refused before a byte is read.
	std::filesystem::resize_file(t / "DATA/FILE.BIN", 4LL << 30);
	// Only the size counts here, so the file is stretched without writing its content. 4LL << 30
	// is 4294967296, one more than 32 bits can hold. The type is given because FILE.BIN would
	// otherwise be refused for its name.
	r = run({"--type", "SUBS.DAT", "DATA/FILE.BIN"});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "DATA/FILE.BIN: 4294967296 bytes; no host file reaches 4 GiB\n");
	// A file behind a folder that may not be entered is not called missing.
	SKIP_WITHOUT(drop_privileges);
	put("LOCKED/SUBS.DAT", records_of(sample_subs()));
	// Leaves the folder open to its owner alone. The run below is made as another user, since the
	// owner could enter and would see no error.
	std::filesystem::permissions(t / "LOCKED", std::filesystem::perms::owner_all);
	run_opts nobody;
	nobody.as_nobody = true;
	r = run_prog(HOSTDUMP_EXE, {"LOCKED/SUBS.DAT"}, t.root, nobody);
	// Opened again before the results are checked, so the folder is not left locked when the tree
	// is removed. The expected reason is EACCES; ENOENT would tell the sysop that the file is
	// missing.
	std::filesystem::permissions(t / "LOCKED", std::filesystem::perms::all);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "Couldn't open 'LOCKED/SUBS.DAT'\nhostdump: LOCKED/SUBS.DAT: " +
	                         std::string(std::strerror(EACCES)) + "\n");
}

// A read that fails part way: what was read is shown, then the failure.
TEST_F(HostdumpRun, AFailedReadIsReported)
{
	put("DATA/SUBS.DAT", records_of(sample_subs()));
	run_opts o;
	// The faulty build reads this variable and makes a read of SUBS.DAT fail. With the number 3,
	// records 0 and 1 are shown and the third is not.
	o.env = {"HOSTTOOLS_FAULT=read:SUBS.DAT:3"};
	run_result r = run_prog(HOSTDUMP_FAULTY_EXE, {"DATA/SUBS.DAT", "-f", "name", "DATA/SUBS.DAT"}, t.root, o);
	EXPECT_EQ(r.status, 2);
	const std::string shown = "DATA/SUBS.DAT: subboardrec, 63-byte records, 12 records\n"
				  "record 0 (63 bytes)\n"
				  "  name = \"General Discussion\"\n"
				  "record 1 (63 bytes)\n"
				  "  name = \"Sysop Announcements\"\n";
	EXPECT_TRUE(r.out.starts_with(shown + "DATA/SUBS.DAT: subboardrec")) << r.out;
	EXPECT_EQ(r.err,
	          std::string("Error reading DATA/SUBS.DAT\nhostdump: DATA/SUBS.DAT: ") + std::strerror(EIO) + "\n");
	// The next file is shown whole.
	EXPECT_EQ(lines_of(r.out).size(), 5 + 1 + 12 * 2);
}

// A run that runs out of memory ends with the trouble status and says so;
// nothing after it is shown.
TEST_F(HostdumpRun, RunningOutOfMemory)
{
	put("DATA/SUBS.DAT", records_of(sample_subs()));
	run_opts o;
	// The same fault at the same place, turned into a lack of memory. Unlike a failed read, it
	// ends the run, so the second file is never begun.
	o.env = {"HOSTTOOLS_FAULT=read:SUBS.DAT:3", "HOSTTOOLS_FAULT_NOMEM=1"};
	run_result r = run_prog(HOSTDUMP_FAULTY_EXE, {"DATA/SUBS.DAT", "-f", "name", "DATA/SUBS.DAT"}, t.root, o);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "hostdump: out of memory\n");
	// Looks for a second "12 records" after the first, which would be the next file's opening
	// line. If there is no first one, npos + 1 wraps to 0 and the search again finds nothing.
	EXPECT_EQ(r.out.find("12 records", r.out.find("12 records") + 1), std::string::npos) << r.out;
}

// The records are the product: a write of them that fails is the run's
// trouble, said on standard error for a full disk; a reader that went away
// (| head) gets the status alone, as cat and ls give it.
TEST_F(HostdumpRun, StandardOutputThatCannotBeWritten)
{
	if (missing_feature(test_feature::posix_files))
		GTEST_SKIP() << "no /dev/full nor a closed pipe for a run's standard output here";
	put("DATA/SUBS.DAT", records_of(sample_subs()));
	struct {
		bool full;
		// Why the writing fails. With EPIPE the reader has gone and standard error must stay
		// empty, but the status is 2 all the same.
		int err;
		std::vector<std::string> args;
	} cases[] = {
		{true, ENOSPC, {"DATA/SUBS.DAT"}},
		{true, ENOSPC, {"--json", "DATA/SUBS.DAT", "DATA/SUBS.DAT"}},
		{false, EPIPE, {"DATA/SUBS.DAT"}},
		{false, EPIPE, {"--check", "DATA/SUBS.DAT"}},
	};
	for (const auto &c : cases) {
		run_opts o;
		// Writes to /dev/full fail with ENOSPC, just as on a full disk, without having to fill
		// one.
		if (c.full)
			o.stdout_file = "/dev/full";
		else
			o.close_stdout = true;
		run_result r = run_prog(HOSTDUMP_EXE, c.args, t.root, o);
		EXPECT_EQ(r.status, 2) << c.args[0];
		EXPECT_EQ(r.err, c.err == EPIPE ? std::string()
		                                : std::string("hostdump: error writing standard output: ") +
		                                          std::strerror(c.err) + "\n");
	}
}

// A terminal gets no control byte of a text: each is shown as \xNN, as
// in a file or a pipe.
TEST_F(HostdumpRun, ControlBytesNeverReachATerminal)
{
	if (missing_feature(test_feature::posix_files) || !file_exists("/usr/bin/script"))
		GTEST_SKIP() << "no script(1) here to give the run a terminal";
	// The name holds an escape sequence for red text and a bell, bytes a terminal would act on if
	// they reached it.
	std::vector<subboardrec> subs = {make_sub("Red \x1b[31mText\x07", 1, 1, 0, 0, 1, 0)};
	put("DATA/SUBS.DAT", records_of(subs));
	const std::string line = "  name = \"Red \\x1b[31mText\\x07\"";
	run_result r = run({"DATA/SUBS.DAT", "-f", "name"});
	EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << r.out;
	// script(1) runs the command on a terminal of its own: -e hands back the command's status, -q
	// drops script's own messages, and the record of the session goes to /dev/null. The quotes
	// keep a program path with spaces in one piece for the shell.
	r = run_prog("/usr/bin/script",
	             {"-q", "-e", "-c", std::string("'") + HOSTDUMP_EXE + "' DATA/SUBS.DAT -f name", "/dev/null"},
	             t.root);
	EXPECT_EQ(r.status, 0);
	// The terminal turns each "\n" into "\r\n", so this is the same line as from the pipe with the
	// other ending.
	EXPECT_NE(r.out.find(line + "\r\n"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
	EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

// A file named on the command line is a name on the disk: a UTF-8
// terminal shows it as it is, only its control characters as "?".
TEST_F(HostdumpRun, NamesOnATerminalAreTheDisksNames)
{
	SKIP_WITHOUT(terminal);
	if (!locale_exists("C.UTF-8"))
		GTEST_SKIP() << "no locale C.UTF-8 here to give a terminal UTF-8";
	// The bytes c2 9b are one character in UTF-8, the control character U+009B, and become one
	// "?". The Ä also takes two bytes, but is printable and stays. No such file exists, so the
	// name is shown in the error message.
	run_result r = run_on_terminal(HOSTDUMP_EXE, {"DATA/NÄME\xc2\x9b.DIR"}, t.root, "C.UTF-8");
	EXPECT_EQ(r.status, 2);
	EXPECT_NE(r.out.find(std::string("hostdump: DATA/NÄME?.DIR: ") + std::strerror(ENOENT)), std::string::npos)
		<< r.out;
}

// What the options accept, and the exact words when they refuse. The rows fix the limits too:
// --records takes a range in rising order, --subs starts at 1, and 65536 is too much for --dirs.
// Asking for help wins over a file that does not exist.
TEST_F(HostdumpRun, CommandLine)
{
	put("DATA/SUBS.DAT", records_of(sample_subs()));
	// A refusal has two lines, the fault and the hint to --help. Building both here leaves the
	// rows with the fault alone.
	auto refusal = [](const std::string &fault) { return "hostdump: " + fault + "\nTry 'hostdump --help'.\n"; };
	struct {
		std::vector<std::string> args;
		int status;
		std::string out;   // for help: its first line
	} cases[] = {
		{{"--help"}, 0, "Usage: hostdump [options] FILE...\n"},
		{{"/?", "DATA/NONE"}, 0, "Usage: hostdump [options] FILE...\n"},
		{{"--version"}, 0, std::string("hostdump ") + HOSTTOOLS_VERSION + "\n"},
		{{}, 2, refusal("no FILE given")},
		{{"--bogus", "DATA/SUBS.DAT"}, 2, refusal("unknown option '--bogus'")},
		{{"DATA/SUBS.DAT", "--layout", "new2"}, 2, refusal("bad value for --layout: 'new2'")},
		{{"DATA/SUBS.DAT", "--record", "-1"}, 2, refusal("bad value for --record: '-1'")},
		{{"DATA/SUBS.DAT", "--record", "x"}, 2, refusal("bad value for --record: 'x'")},
		{{"DATA/SUBS.DAT", "--records", "5-2"}, 2, refusal("bad value for --records: '5-2'")},
		{{"DATA/SUBS.DAT", "--records=5"}, 2, refusal("bad value for --records: '5'")},
		{{"DATA/SUBS.DAT", "--subs", "0"}, 2, refusal("bad value for --subs: '0'")},
		{{"DATA/SUBS.DAT", "--dirs", "65536"}, 2, refusal("bad value for --dirs: '65536'")},
		{{"DATA/SUBS.DAT", "--type", "NOTES.TXT"}, 2, refusal("bad value for --type: 'NOTES.TXT'")},
		{{"DATA/SUBS.DAT", "--diff"}, 2, refusal("bad value for --diff: ''")},
		{{"DATA/SUBS.DAT", "--json", "--check"},
	         2,
	         refusal("--json goes with showing records, not with --diff or --check")},
		{{"DATA/SUBS.DAT", "--diff", "X", "--check"}, 2, refusal("give --diff or --check, not both")},
		{{"DATA/SUBS.DAT", "DATA/SUBS.DAT", "--diff", "X"}, 2, refusal("--diff compares one FILE with OTHER")},
		{{"DATA/SUBS.DAT", "-r", "1", "--records", "1-2"}, 2, refusal("give --record or --records, not both")},
		{{"DATA/SUBS.DAT", "--other-layout", "old"}, 2, refusal("--other-layout goes with --diff")},
		{{"-r", "11", "data/subs.dat", "-f", "key", "-t", "SUBS.DAT"},
	         0,
	         "data/subs.dat: subboardrec, 63-byte records, 12 records\nrecord 11 (63 bytes)\n  key = 11\n"},
	};
	// The last row names data/subs.dat while the disk has DATA/SUBS.DAT: the file is found in any
	// letter case and shown as typed. For help, just the text up to its first line end is
	// compared, so its other lines may change without touching this test.
	for (const auto &c : cases) {
		run_result r = run(c.args);
		EXPECT_EQ(r.status, c.status) << c.out;
		// A refusal goes to standard error, beside the data.
		std::string out = c.out.starts_with("Usage") ? r.out.substr(0, r.out.find('\n') + 1)
		                  : c.status == 2            ? r.err
		                                             : r.out;
		EXPECT_EQ(out, c.out);
	}
}
