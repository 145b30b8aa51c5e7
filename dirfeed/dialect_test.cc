#include "dialect.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The entries of a list, one string each: "NAME: description", or "NAME"
// alone for an entry that gave no description at all.
static std::vector<std::string> entries_of(const std::string &list)
{
	std::vector<std::string> got;
	dialect_state st{};
	dialect_entry e{};
	auto put = [&] { got.push_back(e.bare ? e.name : e.name + ": " + e.desc); };
	for (std::size_t at = 0; at < list.size();) {
		std::size_t end = list.find('\n', at);
		end = end == std::string::npos ? list.size() : end + 1;
		if (dialect_line(st, list.substr(at, end - at).c_str(), e))
			put();
		at = end;
	}
	if (dialect_end(st, e))
		put();
	return got;
}

TEST(DirfeedDialect, OneLine)
{
	struct {
		const char *line, *entry;
	} cases[] = {
		// sizes
		{"FOO.ZIP 1234 A nice program\n", "FOO.ZIP: A nice program"},
		{"FOO.ZIP 1,234,567 Grouped\n", "FOO.ZIP: Grouped"},
		{"FOO.ZIP 1.234.567 Grouped by dots\n", "FOO.ZIP: Grouped by dots"},
		{"FOO.ZIP 360K Disk\n", "FOO.ZIP: Disk"},
		{"FOO.ZIP 12k Disk\n", "FOO.ZIP: Disk"},
		{"FOO.ZIP 1,200KB Disk\n", "FOO.ZIP: Disk"},
		{"FOO.ZIP 2M Disk\n", "FOO.ZIP: Disk"},
		{"FOO.ZIP 512B Disk\n", "FOO.ZIP: Disk"},
		{"FOO.ZIP --- Offline\n", "FOO.ZIP: Offline"},
		{"FOO.ZIP 12345 bytes Counted\n", "FOO.ZIP: Counted"},
		{"FOO.ZIP 12345 Bytes Counted\n", "FOO.ZIP: Counted"},
		// dates
		{"FOO.ZIP 08/26/93 Dated\n", "FOO.ZIP: Dated"},
		{"FOO.ZIP 08/26/1993 Dated\n", "FOO.ZIP: Dated"},
		{"FOO.ZIP 8/6/93 Dated\n", "FOO.ZIP: Dated"},
		{"FOO.ZIP 08-26-93 Dated\n", "FOO.ZIP: Dated"},
		{"FOO.ZIP 082693 Dated\n", "FOO.ZIP: Dated"},
		{"FOO.ZIP 26-Aug-93 Dated\n", "FOO.ZIP: Dated"},
		{"FOO.ZIP 08-26-93* New since the last call\n", "FOO.ZIP: New since the last call"},
		// times
		{"FOO.ZIP 12:30 Timed\n", "FOO.ZIP: Timed"},
		{"FOO.ZIP 12:30:45 Timed\n", "FOO.ZIP: Timed"},
		{"FOO.ZIP 1:05 PM Timed\n", "FOO.ZIP: Timed"},
		{"FOO.ZIP 1:05 AM\n", "FOO.ZIP"},
		{"FOO.ZIP AM radio\n", "FOO.ZIP: AM radio"},
		// counters, and columns in any order
		{"FOO.ZIP [12] Downloaded\n", "FOO.ZIP: Downloaded"},
		{"FOO.ZIP [  3] Downloaded\n", "FOO.ZIP: Downloaded"},
		{"FOO.ZIP 08-26-93 12,345 [3] 10:15 Mixed\n", "FOO.ZIP: Mixed"},
		// markers: one, and only after a column
		{"FOO.ZIP 1234 | Marked\n", "FOO.ZIP: Marked"},
		{"FOO.ZIP 1234 |Marked\n", "FOO.ZIP: Marked"},
		{"FOO.ZIP 1234 :Marked\n", "FOO.ZIP: Marked"},
		{"FOO.ZIP 1234 | | Twice\n", "FOO.ZIP: | Twice"},
		{"FOO.ZIP 08-26-93 X Flagged\n", "FOO.ZIP: Flagged"},
		{"FOO.ZIP 08-26-93* N Flagged\n", "FOO.ZIP: Flagged"},
		{"FOO.ZIP 1234 X Not after a date\n", "FOO.ZIP: X Not after a date"},
		{"FOO.ZIP 08-26-93 XY Two letters\n", "FOO.ZIP: XY Two letters"},
		{"FOO.ZIP | No column before\n", "FOO.ZIP: | No column before"},
		{"FOO.ZIP :No column before\n", "FOO.ZIP: :No column before"},
		// padded names
		{"MXH-DEC .ASM MEX overlay\n", "MXH-DEC.ASM: MEX overlay"},
		{"README  .1ST    3,210  08/26/93  Read me first\n", "README.1ST: Read me first"},
		{"A       .B\n", "A.B"},
		{"FOO .ZIPS Not an extension\n", "FOO: .ZIPS Not an extension"},
		{"FOO      .ZIP Dot beyond the name's 8 columns\n", "FOO: .ZIP Dot beyond the name's 8 columns"},
		{"FOO.ZIP .ASM source\n", "FOO.ZIP: .ASM source"},
		// no description, or an empty one
		{"FOO.ZIP\n", "FOO.ZIP"},
		{"FOO.ZIP", "FOO.ZIP"},
		{"FOO.ZIP \n", "FOO.ZIP"},
		{"FOO.ZIP  \n", "FOO.ZIP: "},
		{"FOO.ZIP 1234 08-26-93\n", "FOO.ZIP"},
		{"FOO.ZIP 1234 08-26-93 \n", "FOO.ZIP"},
		{"FOO.ZIP 1234 08-26-93  \n", "FOO.ZIP: "},
		{"FOO.ZIP 1234 |\n", "FOO.ZIP"},
		// a number that starts a description is taken for a size when it
		// reads as one
		{"FOO.ZIP 386 memory manager\n", "FOO.ZIP: memory manager"},
		{"FOO.ZIP 1-800 extenders\n", "FOO.ZIP: 1-800 extenders"},
		{"FOO.ZIP 3.11 update\n", "FOO.ZIP: 3.11 update"},
		{"FOO.ZIP 12,34 not grouped by three\n", "FOO.ZIP: 12,34 not grouped by three"},
		{"FOO.ZIP 13:5 not a time\n", "FOO.ZIP: 13:5 not a time"},
		{"FOO.ZIP 26-Aux-93 not a month\n", "FOO.ZIP: 26-Aux-93 not a month"},
		// blanks
		{"FOO.ZIP\t\tTabs   and  runs \t of blanks \t \n", "FOO.ZIP: Tabs and runs of blanks"},
		{"FOO.ZIP Hello\n", "FOO.ZIP: Hello"},
	};
	for (const auto &c : cases) {
		std::vector<std::string> want{c.entry};
		EXPECT_EQ(entries_of(c.line), want) << c.line;
	}
}

// Lists of a few lines: the dialects, continuation lines, and the lines
// that end an entry.
TEST(DirfeedDialect, Lists)
{
	using list = std::vector<std::string>;
	struct {
		const char *text;
		list entries;
	} cases[] = {
		// lines that are not candidates are passed over
		{" Header\n\tTabbed\n\x81NAME.ZIP x\n\n", {}},
		{" Header\nFOO.ZIP One\n\nBAR.ZIP Two", {"FOO.ZIP: One", "BAR.ZIP: Two"}},
		// a continuation after a description, at its column or to its right
		{"FOO.ZIP  1234 08-26-93  First line\n"
	         "                        second line\n"
	         "                          deeper\n"
	         "BAR.ZIP  Next\n",
	         {"FOO.ZIP: First line second line deeper", "BAR.ZIP: Next"}},
		// after an empty description: the first continuation sets the column
		{"FOO.ZIP\n"
	         "      Described below\n"
	         "      and on\n"
	         "    less indented\n"
	         "      orphan\n",
	         {"FOO.ZIP: Described below and on"}},
		{"FOO.ZIP 1234  \n"
	         "  Described below\n",
	         {"FOO.ZIP: Described below"}},
		// led by |, at any column
		{"FOO.ZIP      12345  08-26-93  First\n"
	         " | second\n"
	         "                            |third\n"
	         "  |\n",
	         {"FOO.ZIP: First second third"}},
		// a blank line ends the entry, a line of blanks too
		{"FOO.ZIP Desc\n\n        orphan\n", {"FOO.ZIP: Desc"}},
		{"FOO.ZIP Desc\n   \t\n        orphan\n", {"FOO.ZIP: Desc"}},
		// a line indented less than the description ends it
		{"FOO.ZIP  12345  Description\n   Header\n", {"FOO.ZIP: Description"}},
		// a tab moves to the next multiple of 8: the description begins at 16
		{"FOO.ZIP\t1234\tDesc\n\t\tmore\n", {"FOO.ZIP: Desc more"}},
		{"FOO.ZIP\t1234\tDesc\n\t more\n", {"FOO.ZIP: Desc"}},
		{"FOO.ZIP\t1234\tDesc\n         \tmore\n", {"FOO.ZIP: Desc more"}},
		// an entry without a description that a line continues has one
		{"FOO.ZIP\n  |\n", {"FOO.ZIP: "}},
		{"FOO.ZIP\nBAR.ZIP\n", {"FOO.ZIP", "BAR.ZIP"}},
		// the dialects, a few lines each
		{"ATRPAT.MEX   No description available\n"
	         "AUTOMEX.INF  \n"
	         "MXH-VG4.ASM  \n"
	         "MXH-VG4.AZM  MEX Overlay - Vector 4\n",
	         {"ATRPAT.MEX: No description available",
	          "AUTOMEX.INF: ", "MXH-VG4.ASM: ", "MXH-VG4.AZM: MEX Overlay - Vector 4"}},
		{"PKZ204G.EXE   202,574  07-01-93  PKZIP 2.04g, the archiver of the day.\n"
	         "                                 | Self-extracting.\n"
	         "ARJ241.EXE    237,120  06-21-93  ARJ archiver\n",
	         {"PKZ204G.EXE: PKZIP 2.04g, the archiver of the day. Self-extracting.", "ARJ241.EXE: ARJ archiver"}},
		{"DOOM.ZIP     2,034,567 12/10/1993 The game\n"
	         "DOOMFAQ.TXT     98,304 03/02/1994 Its questions\n",
	         {"DOOM.ZIP: The game", "DOOMFAQ.TXT: Its questions"}},
		{"QMODEM.ZIP   310K 26-Aug-93 [ 14] Terminal program\n"
	         "TELIX.ZIP    290K  2-Sep-93 [  3] Another one\n",
	         {"QMODEM.ZIP: Terminal program", "TELIX.ZIP: Another one"}},
		{"GIF2JPG.ZIP  41536  082693  10:15 PM  Converts images\n"
	         "                                      to JPEG\n",
	         {"GIF2JPG.ZIP: Converts images to JPEG"}},
		{"BNU170.ZIP   08-26-93 O  FOSSIL driver\n"
	         "X00V124.ZIP  08-27-93* N  Another FOSSIL\n",
	         {"BNU170.ZIP: FOSSIL driver", "X00V124.ZIP: Another FOSSIL"}},
		{"MXH-DEC .ASM    4096 Bytes :Overlay for the DEC\n"
	         "MXH-DEC .COM     --- Bytes :Offline\n",
	         {"MXH-DEC.ASM: Overlay for the DEC", "MXH-DEC.COM: Offline"}},
	};
	for (const auto &c : cases)
		EXPECT_EQ(entries_of(c.text), c.entries) << c.text;
}

TEST(DirfeedDialect, ALongRunOfContinuationsStopsGrowing)
{
	std::string list = "FOO.ZIP Start\n";
	for (int i = 0; i < 1000; i++)
		list += "        and more\n";
	list += "BAR.ZIP End\n";
	std::vector<std::string> got = entries_of(list);
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].size(), std::string("FOO.ZIP: ").size() + dialect_desc_max);
	EXPECT_EQ(got[1], "BAR.ZIP: End");
}
