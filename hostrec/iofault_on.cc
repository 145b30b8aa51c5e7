// The seam of the test builds: fails the call that HOSTTOOLS_FAULT names.
#include "iofault.h"

#include "ascii.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>

namespace {

const char *const op_names[] = {"read",   "write", "flush",  "sync", "close",  "rename",
                                "remove", "open",  "create", "stat", "console"};
static_assert(std::size(op_names) == static_cast<std::size_t>(io_op::console) + 1, "a name for every io_op");

struct seam {
	bool loaded;                                // HOSTTOOLS_FAULT has been read
	bool armed;                                 // a call is still to fail
	bool any_op;                                // the chosen call is of any kind
	io_op op;                                   // else of this kind
	std::string name;                           // on a file of this last name, upper case ("" any file)
	long nth;                                   // the chosen call's number among those that match
	long seen;                                  // matching calls so far
	std::map<std::FILE *, std::string> paths;   // open streams and their paths
};

// Never destroyed: a stream that a run cut short left open is closed (and
// untracked) by the destructors of the program's state at exit, which may
// run after those of this file.
seam &st = *new seam{};

// The last name of a file or a folder ("FILES/" is "FILES"), upper case.
std::string upper_last_name(std::string path)
{
	while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
		path.pop_back();
	std::size_t slash = path.find_last_of("/\\");
	std::string n = slash == std::string::npos ? path : path.substr(slash + 1);
	return ascii_upper(n);
}

// A call number: decimal digits only, at least 1.
bool call_number(const std::string &s, long &n)
{
	if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
		return false;
	n = std::strtol(s.c_str(), nullptr, 10);
	return n > 0;
}

// What is wrong with fault, or "" once it is armed.
std::string arm(const std::string &fault)
{
	st.armed = false;
	st.any_op = true;
	st.name.clear();
	st.nth = 1;
	st.seen = 0;
	if (fault.empty())
		return "";
	std::size_t c1 = fault.find(':');
	if (c1 == std::string::npos) {
		if (!call_number(fault, st.nth))
			return "bad call number '" + fault + "'";
		st.armed = true;
		return "";
	}
	std::string op = fault.substr(0, c1), rest = fault.substr(c1 + 1);
	std::size_t c2 = rest.find(':');
	if (c2 != std::string::npos) {
		std::string number = rest.substr(c2 + 1);
		if (!call_number(number, st.nth))
			return "bad call number '" + number + "'";
		rest.resize(c2);
	}
	if (op != "*") {
		std::size_t k = 0;
		while (k < std::size(op_names) && op != op_names[k])
			k++;
		if (k == std::size(op_names))
			return "unknown operation '" + op + "'";
		st.any_op = false;
		st.op = static_cast<io_op>(k);
	}
	st.name = upper_last_name(rest);
	if (st.name.empty())
		return "no file name in '" + fault + "'";
	st.armed = true;
	return "";
}

void load()
{
	if (st.loaded)
		return;
	st.loaded = true;
	const char *fault = std::getenv("HOSTTOOLS_FAULT");
	std::string wrong = arm(fault ? fault : "");
	if (!wrong.empty()) {
		std::fprintf(stderr, "HOSTTOOLS_FAULT: %s\n", wrong.c_str());
		std::exit(2);
	}
}

}   // namespace

void io_fault_start()
{
	load();
}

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
	// The console's writer is called from inside the C library, which no
	// exception may cross: that call fails as ever.
	if (op != io_op::console && test_setting("fault_nomem", 0))
		throw std::bad_alloc();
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
	std::string var = "HOSTTOOLS_" + ascii_upper(name);
	const char *v = std::getenv(var.c_str());
	if (!v || !*v)
		return dflt;
	char *end;
	long n = std::strtol(v, &end, 10);
	return *end ? dflt : n;
}

std::string io_fault_arm(const std::string &fault)
{
	st.loaded = true;
	std::string wrong = arm(fault);
	if (!wrong.empty())
		arm("");
	return wrong;
}
