// The seam of the test builds: fails the call that HOSTTOOLS_FAULT names.
#include "iofault.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>

namespace {

const char *const op_names[] = {"read", "write", "flush", "sync", "close", "rename", "remove", "console"};

struct seam {
	bool loaded;                 // HOSTTOOLS_FAULT has been read
	bool armed;                  // a call is still to fail
	bool any_op;                 // the chosen call is of any kind
	io_op op;                    // else of this kind
	std::string name;            // on a file of this last name, upper case ("" any file)
	long nth;                    // the chosen call's number among those that match
	long seen;                   // matching calls so far
	std::map<std::FILE *, std::string> paths;   // open streams and their paths
};

seam st;

std::string upper_last_name(const std::string &path)
{
	std::size_t slash = path.find_last_of("/\\");
	std::string n = slash == std::string::npos ? path : path.substr(slash + 1);
	for (char &c : n)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return n;
}

void arm(const std::string &fault)
{
	st.armed = false;
	st.any_op = true;
	st.name.clear();
	st.nth = 1;
	st.seen = 0;
	if (fault.empty())
		return;
	std::size_t c1 = fault.find(':');
	if (c1 == std::string::npos) {
		st.nth = std::strtol(fault.c_str(), nullptr, 10);
		st.armed = st.nth > 0;
		return;
	}
	std::string op = fault.substr(0, c1), rest = fault.substr(c1 + 1);
	std::size_t c2 = rest.find(':');
	if (c2 != std::string::npos) {
		st.nth = std::strtol(rest.c_str() + c2 + 1, nullptr, 10);
		rest.resize(c2);
	}
	st.name = upper_last_name(rest);
	if (op != "*") {
		st.any_op = false;
		bool known = false;
		for (int k = 0; k < static_cast<int>(std::size(op_names)); k++)
			if (op == op_names[k]) {
				st.op = static_cast<io_op>(k);
				known = true;
			}
		if (!known)
			return;
	}
	st.armed = st.nth > 0;
}

void load()
{
	if (st.loaded)
		return;
	st.loaded = true;
	const char *fault = std::getenv("HOSTTOOLS_FAULT");
	arm(fault ? fault : "");
}

} // namespace

bool io_fault(io_op op, const std::string &path)
{
	load();
	if (!st.armed)
		return false;
	if (!st.any_op && op != st.op)
		return false;
	if (!st.name.empty() && upper_last_name(path) != st.name)
		return false;
	if (++st.seen != st.nth)
		return false;
	st.armed = false;
	if (const char *log = std::getenv("HOSTTOOLS_FAULT_LOG")) {
		if (std::FILE *f = std::fopen(log, "a")) {
			std::fprintf(f, "%s %s\n", op_names[static_cast<int>(op)], path.c_str());
			std::fclose(f);
		}
	}
	errno = EIO;
	return true;
}

bool io_fault(io_op op, std::FILE *f)
{
	auto it = st.paths.find(f);
	return io_fault(op, it == st.paths.end() ? std::string() : it->second);
}

void io_track(std::FILE *f, const std::string &path)
{
	if (f)
		st.paths[f] = path;
}

void io_untrack(std::FILE *f)
{
	st.paths.erase(f);
}

long test_setting(const char *name, long dflt)
{
	std::string var = "HOSTTOOLS_";
	for (const char *p = name; *p; p++)
		var += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
	const char *v = std::getenv(var.c_str());
	if (!v || !*v)
		return dflt;
	char *end;
	long n = std::strtol(v, &end, 10);
	return *end ? dflt : n;
}

void io_fault_arm(const std::string &fault)
{
	st.loaded = true;
	arm(fault);
}
