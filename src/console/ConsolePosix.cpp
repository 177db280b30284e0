#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "console/ConsolePlatform.h"

const char* const kLineEnd = "\n";

// A reader that went away makes a write fail with EPIPE instead of ending the process; the
// program starts no other program, so the setting goes nowhere else.
void preparePlatformConsole() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

// A pipe takes up to PIPE_BUF bytes at once whenever it reports room; a longer line must fit in
// what is free.
bool pipeHasRoom(int fd, std::size_t size) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
    return true;
  }
  int queued = 0;
  const int capacity = fcntl(fd, F_GETPIPE_SZ);
  return capacity > 0 && ioctl(fd, FIONREAD, &queued) == 0 &&
         static_cast<std::size_t>(capacity - queued) >= size;
}

}  // namespace

// The descriptors stay blocking, as the terminal or the pipe is shared with others; a check
// that the write would not wait stands in for non-blocking mode.
void writeLine(ConsoleStream stream, const char* data, std::size_t size) {
  const int fd = stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  pollfd ready{fd, POLLOUT, 0};
  if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
    return;
  }
  if (size > PIPE_BUF && !pipeHasRoom(fd, size)) {
    return;
  }
  const ssize_t written = write(fd, data, size);
  static_cast<void>(written);  // a line that failed is dropped like one that would wait
}

void finishPlatformConsole() {}
