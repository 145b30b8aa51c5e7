/*
 * Hands a page to the printer, on Windows by writing to a device, elsewhere by feeding a command
 * through a pipe. There print_bytes starts the command, writes everything, closes the pipe and
 * only then waits, because a command that reads to the end of its input would otherwise not
 * finish.
 */
#include "hostprint.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#ifdef _WIN32

const char *print_device()
{
	return "prn";
}

print_outcome print_bytes(const std::string &bytes, const char *)
{
	std::FILE *printer = std::fopen("prn", "wb");
	if (!printer)
		return {print_outcome::not_started, 0, errno};
	bool sent = std::fwrite(bytes.data(), 1, bytes.size(), printer) == bytes.size();
	// Kept before fclose can change errno. Buffered bytes may fail only at fclose, so its result
	// counts too.
	int err = errno;
	if (std::fclose(printer) != 0 && sent) {
		sent = false;
		err = errno;
	}
	return {sent ? print_outcome::printed : print_outcome::cut_short, 0, err};
}

#else

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;

// Writes all of bytes to fd; false when the reader has gone or a write
// fails, errno then saying why.
static bool write_all(int fd, const std::string &bytes)
{
	for (std::size_t done = 0; done < bytes.size();) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		// A pipe may take only part of the bytes; the next round goes on from there.
		done += static_cast<std::size_t>(n);
	}
	return true;
}

const char *print_device()
{
	return nullptr;
}

print_outcome print_bytes(const std::string &bytes, const char *command)
{
	int p[2];
	if (pipe(p) != 0)
		return {print_outcome::not_started, 0, errno};
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, p[0], 0);
	posix_spawn_file_actions_addclose(&fa, p[0]);
	// Were the command to keep this writing end, it would never see the end of its input.
	posix_spawn_file_actions_addclose(&fa, p[1]);
	posix_spawn_file_actions_adddup2(&fa, 2, 1);
	std::string cmd = command;
	char *argv[] = {cmd.data(), nullptr};
	pid_t pid;
	int err = posix_spawnp(&pid, cmd.c_str(), &fa, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&fa);
	// With our reading end closed, writing fails with EPIPE once the command has gone.
	close(p[0]);
	if (err != 0) {
		close(p[1]);
		return {print_outcome::not_started, 0, err};
	}
	// A print command that quits early must not kill us with SIGPIPE.
	void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
	bool sent = write_all(p[1], bytes);
	int write_err = errno;
	close(p[1]);
	std::signal(SIGPIPE, old);
	int st;
	while (waitpid(pid, &st, 0) < 0)
		if (errno != EINTR)
			return {print_outcome::cut_short, 0, errno};
	int status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	// Tested before sent, so a command that quits early with status 4 is ended_badly, not
	// cut_short.
	if (status != 0)
		return {print_outcome::ended_badly, status, 0};
	if (!sent)
		return {print_outcome::cut_short, 0, write_err};
	return {print_outcome::printed, 0, 0};
}

#endif
