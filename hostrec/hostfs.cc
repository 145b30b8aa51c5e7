#include "hostfs.h"

#include "iofault.h"

#include <filesystem>
#include <system_error>

bool is_directory(const std::string &path)
{
	std::error_code ec;
	return !path.empty() && !io_fault(io_op::stat, path) && std::filesystem::is_directory(path, ec);
}

bool is_regular_file(const std::string &path)
{
	std::error_code ec;
	return !path.empty() && !io_fault(io_op::stat, path) && std::filesystem::is_regular_file(path, ec);
}

bool same_file(const std::string &a, const std::string &b)
{
	std::error_code ec;
	return !a.empty() && !b.empty() && !io_fault(io_op::stat, a) && std::filesystem::equivalent(a, b, ec);
}
