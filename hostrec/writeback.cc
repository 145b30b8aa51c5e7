#include "writeback.h"

#ifdef __linux__

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <vector>

// Starting the write-back costs the caller the work of handing the pages
// to the disk (allocation, building the requests); the helper thread does
// it beside the program's own work. It gets its own descriptor of each
// file (a dup), so the program may close the file at any time. The state
// is never freed: an exit with the helper still at work must not run
// destructors under it.
struct writeback_state {
	std::mutex lock;
	std::condition_variable wake;
	std::vector<int> fds;       // descriptors waiting to be handed over
	bool stop = false;
	bool running = false;       // the helper has been started
	pthread_t helper;
};
static writeback_state &wb = *new writeback_state;

static void hand_over(int fd)
{
	sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);   // a hint; its failure costs only speed
}

static void *helper_run(void *)
{
	std::unique_lock<std::mutex> hold(wb.lock);
	for (;;) {
		wb.wake.wait(hold, [] { return wb.stop || !wb.fds.empty(); });
		if (wb.fds.empty())
			return nullptr;
		std::vector<int> todo;
		todo.swap(wb.fds);
		hold.unlock();
		for (int fd : todo) {
			hand_over(fd);
			close(fd);
		}
		hold.lock();
	}
}

bool file_writeback(std::FILE *f)
{
	if (std::fflush(f) != 0)
		return false;
	int fd = dup(fileno(f));
	if (fd < 0) {
		hand_over(fileno(f));
		return true;
	}
	bool started;
	{
		std::lock_guard<std::mutex> hold(wb.lock);
		if (!wb.running) {
			wb.stop = false;
			wb.running = pthread_create(&wb.helper, nullptr, helper_run, nullptr) == 0;
		}
		started = wb.running;
		if (started)
			wb.fds.push_back(fd);
	}
	if (!started) {             // no thread to be had: done here
		hand_over(fd);
		close(fd);
		return true;
	}
	wb.wake.notify_one();
	return true;
}

void writeback_finish()
{
	{
		std::lock_guard<std::mutex> hold(wb.lock);
		if (!wb.running)
			return;
		wb.running = false;
		wb.stop = true;
	}
	wb.wake.notify_one();
	pthread_join(wb.helper, nullptr);
}

void file_reserve(std::FILE *f, long long bytes)
{
	// Kept to the length it has, so that a file-size limit or a full disk
	// stops a write as before; a refusal here costs only speed.
	if (bytes > 0)
		fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, 0, bytes);
}

#else

bool file_writeback(std::FILE *f)
{
	return std::fflush(f) == 0;
}

void writeback_finish()
{
}

void file_reserve(std::FILE *, long long)
{
}

#endif
