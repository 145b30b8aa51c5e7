#include "hostopen.h"

#include "iofault.h"

#include "fixture.h"
#include "testkit.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs in a temporary folder, the BBS's main folder, with the messages
// and the notes of a tool named "probe" caught.
struct HostOpen : testing::Test {
	tmptree t;
	std::string old_cwd;
	void SetUp() override
	{
		char buf[4096];
		old_cwd = getcwd(buf, sizeof buf) ? buf : ".";
		ASSERT_EQ(chdir(t.root.c_str()), 0);
		report_tool("probe");
		host_set_drives({});
	}
	void TearDown() override
	{
		io_fault_arm("");
		EXPECT_EQ(chdir(old_cwd.c_str()), 0);
	}
	static void catch_output()
	{
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
	}
	// What was printed since catch_output: the messages, then the notes.
	static std::string printed()
	{
		std::string out = testing::internal::GetCapturedStdout();
		return out + "|" + testing::internal::GetCapturedStderr();
	}
};

static std::string reason(const std::string &stored, int err)
{
	return "probe: " + stored + ": " + std::strerror(err) + "\n";
}

// What a short file lacks reads as zero, and a note says how much there
// was; a file of the record's length or longer gives the record alone.
TEST_F(HostOpen, ConfigDatOfEveryLengthUpToOneByteMore)
{
	configrec full = sample_config("DATA\\", "Probe BBS");
	std::string bytes = bytes_of(full) + "T", notes;
	catch_output();
	for (std::size_t len = 0; len <= bytes.size(); len++) {
		put_file("CONFIG.DAT", bytes.substr(0, len));
		configrec got;
		std::memset(&got, 0x55, sizeof got);
		host_read r = host_load_config(got, host_access::as_host);
		std::string want = std::string(bytes, 0, std::min(len, sizeof got));
		want.resize(sizeof got, '\0');
		if (r != host_read::ok || bytes_of(got) != want) {
			printed();
			FAIL() << "CONFIG.DAT of " << len << " bytes";
		}
		if (len < sizeof got)
			notes += "(CONFIG.DAT has " + std::to_string(len) +
			         " bytes, not 5660: the rest is taken as zero)\n";
	}
	EXPECT_EQ(printed(), "|" + notes);
}

// The texts a tool gives are its own; the reason and the drive hint follow
// each, and a failed load says which step failed.
TEST_F(HostOpen, AFailedLoadIsReportedInTheToolsWords)
{
	const host_read_text mine = {"%s is missing\n", "%s will not read\n"};
	configrec cfg;
	catch_output();
	EXPECT_EQ(host_load_config(cfg, host_access::read_only), host_read::not_opened);
	EXPECT_EQ(printed(),
	          "CONFIG.DAT NOT FOUND.\nRun from your BBS main directory!\n\n|" + reason("CONFIG.DAT", ENOENT));
	catch_output();
	EXPECT_EQ(host_load_config(cfg, host_access::as_host, mine), host_read::not_opened);
	EXPECT_EQ(printed(), "CONFIG.DAT is missing\n|" + reason("CONFIG.DAT", ENOENT));

	make_folder(t / "CONFIG.DAT");
	catch_output();
	EXPECT_EQ(host_load_config(cfg, host_access::dry_run, mine), host_read::not_opened);
	EXPECT_EQ(printed(), "CONFIG.DAT is missing\n|" + reason("CONFIG.DAT", EISDIR));
	rmdir((t / "CONFIG.DAT").c_str());

	put_file(t / "CONFIG.DAT", bytes_of(sample_config("DATA\\", "Probe BBS")));
	io_fault_arm("read:CONFIG.DAT");
	catch_output();
	EXPECT_EQ(host_load_config(cfg, host_access::as_host, mine), host_read::read_failed);
	EXPECT_EQ(printed(), "CONFIG.DAT will not read\n|" + reason("CONFIG.DAT", EIO));

	// A data file named after an unmapped drive: the hint follows.
	std::vector<directoryrec> dirs;
	catch_output();
	EXPECT_EQ(host_load_dirs(dirs, "Q:\\NOWHERE\\", host_access::read_only), host_read::not_opened);
	EXPECT_EQ(printed(), "Q:\\NOWHERE\\DIRS.DAT NOT FOUND.\n|" + reason("Q:\\NOWHERE\\DIRS.DAT", ENOENT) +
	                             "(a drive letter: give its folder with --drive Q:=FOLDER)\n");
	put_file(t / "DATA/DIRS.DAT", std::string(directoryrec_len, 'd'));
	io_fault_arm("read:DIRS.DAT");
	catch_output();
	EXPECT_EQ(host_load_dirs(dirs, "DATA\\", host_access::read_only, mine), host_read::read_failed);
	EXPECT_EQ(printed(), "DATA\\DIRS.DAT will not read\n|" + reason("DATA\\DIRS.DAT", EIO));
}

// DIRS.DAT is found in any letter case and read in whole records; the
// bytes of a record cut short are not read.
TEST_F(HostOpen, DirsDatGivesItsWholeRecords)
{
	std::vector<directoryrec> recs(3);
	for (std::size_t i = 0; i < recs.size(); i++) {
		std::memset(&recs[i], 0, sizeof recs[i]);
		field_put(recs[i].name, ("Directory " + std::to_string(i)).c_str());
	}
	const struct {
		std::size_t cut;   // bytes taken off the end of the three records
		std::size_t whole;
	} cases[] = {{0, 3}, {1, 2}, {directoryrec_len, 2}, {3 * directoryrec_len - 1, 0}, {3 * directoryrec_len, 0}};
	for (const auto &c : cases) {
		std::string bytes = records_of(recs);
		put_file(t / "data/dirs.dat", bytes.substr(0, bytes.size() - c.cut));
		std::vector<directoryrec> dirs(7);
		catch_output();
		ASSERT_EQ(host_load_dirs(dirs, "DATA\\", host_access::as_host), host_read::ok) << c.cut;
		EXPECT_EQ(printed(), "|") << c.cut;
		ASSERT_EQ(dirs.size(), c.whole) << c.cut;
		for (std::size_t i = 0; i < c.whole; i++)
			EXPECT_EQ(bytes_of(dirs[i]), bytes_of(recs[i])) << c.cut;
	}
}

// The start of a data file: at most n bytes, the rest of the buffer as it
// was; a folder of that name is no file.
TEST_F(HostOpen, TheStartOfADataFile)
{
	put_file(t / "DATA/SUBS.DAT", "abcdef");
	char buf[8];
	std::memset(buf, '.', sizeof buf);
	long got = -1;
	catch_output();
	EXPECT_EQ(host_read_start("DATA\\SUBS.DAT", "DATA/SUBS.DAT", buf, 4, got, host_access::as_host, data_file_text),
	          host_read::ok);
	EXPECT_EQ(printed(), "|");
	EXPECT_EQ(got, 4);
	EXPECT_EQ(std::string(buf, sizeof buf), "abcd....");
	EXPECT_EQ(host_read_start("DATA\\SUBS.DAT", "DATA/SUBS.DAT", buf, sizeof buf, got, host_access::read_only,
	                          data_file_text),
	          host_read::ok);
	EXPECT_EQ(got, 6);

	make_folder(t / "DATA/USER.LST");
	catch_output();
	EXPECT_EQ(host_read_start("DATA\\USER.LST", "DATA/USER.LST", buf, sizeof buf, got, host_access::as_host,
	                          data_file_text, "DATA\\"),
	          host_read::not_opened);
	EXPECT_EQ(printed(), "DATA\\USER.LST NOT FOUND.\n|" + reason("DATA\\USER.LST", EISDIR));
}

// A file that may not be written fails as the host would fail it, with the
// note that it is there; a tool that only reads opens it. The permission
// bits bind only a user who is not root: the checks run the probe program
// as such a user.
TEST(HostOpenRun, AFileThatMayNotBeWritten)
{
	SKIP_WITHOUT(posix_files);
	SKIP_WITHOUT(drop_privileges);
	tmptree t;
	put_file(t / "CONFIG.DAT", bytes_of(sample_config("DATA\\", "Probe BBS")));
	ASSERT_EQ(chmod((t / "CONFIG.DAT").c_str(), 0444), 0);
	const std::string not_found = "CONFIG.DAT NOT FOUND.\nRun from your BBS main directory!\n\n",
			  denied = "seam_probe: CONFIG.DAT: " + std::string(std::strerror(EACCES)) + "\n",
			  there = "(CONFIG.DAT is there, but may not be written by this user)\n";
	const struct {
		const char *access;
		int status;
		std::string out, err;
	} cases[] = {
		{"host", 1, not_found, denied + there},
		{"dry", 1, not_found, denied + there},
		{"read", 0, "", ""},
	};
	run_opts o;
	o.as_nobody = true;
	for (const auto &c : cases) {
		run_result r = run_prog(HOSTTOOLS_FAULTY_EXE, {"--access", c.access}, t.root, o);
		EXPECT_EQ(r.status, c.status) << c.access;
		EXPECT_EQ(r.out, c.out) << c.access;
		EXPECT_EQ(r.err, c.err) << c.access;
	}
	// Not readable either: a tool that only reads says nothing of writing.
	ASSERT_EQ(chmod((t / "CONFIG.DAT").c_str(), 0), 0);
	run_result r = run_prog(HOSTTOOLS_FAULTY_EXE, {"--access", "read"}, t.root, o);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, not_found);
	EXPECT_EQ(r.err, denied);
}
