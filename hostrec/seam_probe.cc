// A program of the hostrec tests' own, built with the test seam: it starts
// as every tool starts (cmd_main), so that the tests see what the seam's
// start does to a run without a real tool built. The run loads CONFIG.DAT
// as a tool that only reads does and, given -o FILE, writes its datadir
// to FILE.
#include "cmdline.h"
#include "hostfile.h"
#include "hostopen.h"
#include "textfield.h"

#include <iterator>

static bool access_ok(const std::string &word)
{
	return word == "host" || word == "dry" || word == "read";
}

enum { opt_output, opt_access, opt_count };
static const cmd_option options[] = {
	{"output", 'o', "FILE", "write CONFIG.DAT's datadir to FILE"},
	{"access", 0, "HOW", "open CONFIG.DAT as the host does (host), as a dry run (dry) or to read (read)", false,
         access_ok},
};
static_assert(std::size(options) == opt_count);

static const cmd_tool tool = {
	"seam_probe",
	options,
	false,
	1,
	"Usage: seam_probe [-o FILE] [--access HOW]\n",
	"Exit status: 0, or 1 for trouble.\n",
};

static int probe_run(const cmd_result &cmd)
{
	const std::string &how = cmd_last(cmd, opt_access);
	host_access access = how == "host"  ? host_access::as_host
	                     : how == "dry" ? host_access::dry_run
	                                    : host_access::read_only;
	configrec cfg;
	if (host_load_config(cfg, access) != host_read::ok)
		return 1;
	if (!cmd_given(cmd, opt_output))
		return 0;
	std::string tmp, text = field_str(cfg.datadir) + "\n";
	std::FILE *f = safe_create(cmd_last(cmd, opt_output), tmp);
	if (!f)
		return 1;
	if (!write_record(f, text.data(), text.size())) {
		safe_abandon(f, tmp);
		return 1;
	}
	return safe_commit(f, tmp, cmd_last(cmd, opt_output)) ? 0 : 1;
}

int main(int argc, char **argv)
{
	return cmd_main(tool, argc, argv, probe_run);
}
