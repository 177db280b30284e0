#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "console/ConsolePlatform.h"

const char* const kLineEnd = "\n";

// A reader that went away makes a write fail with EPIPE instead of ending the process; the
// program starts no other program, so the setting goes nowhere else.
void preparePlatformConsole() { std::signal(SIGPIPE, SIG_IGN); }

void prepareWritingThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

namespace {

int descriptorOf(ConsoleStream stream) {
  return stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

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

// A file and a device that is no terminal (/dev/null) never make a write wait, and a pipe can be
// asked whether it has room. A terminal reports room as soon as it has any, so a longer line
// would wait for the rest; it and a socket get their lines from a thread. The descriptors stay
// blocking either way, as the shell shares them.
LineRoute routeOf(ConsoleStream stream) {
  const int fd = descriptorOf(stream);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return LineRoute::Nowhere;
  }
  if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) ||
      (S_ISCHR(status.st_mode) && isatty(fd) == 0)) {
    return LineRoute::Now;
  }
  return LineRoute::Queued;
}

void writeNow(ConsoleStream stream, const char* data, std::size_t size) {
  const int fd = descriptorOf(stream);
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

void writeWaiting(ConsoleStream stream, const char* data, std::size_t size) {
  const int fd = descriptorOf(stream);
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;  // the rest of a line that failed is dropped
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

namespace {
int logFile = -1;
}  // namespace

bool openLogFile(const char* path, std::string& why) {
  logFile = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (logFile < 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

void appendToLog(const char* data, std::size_t size) {
  const ssize_t written = write(logFile, data, size);
  static_cast<void>(written);  // a line the disk does not take is dropped, as the console's
}

void logTime(char (&text)[kLogTimeSize + 1]) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);  // 19 characters
  const long milliseconds = now.tv_nsec / 1000000;
  const char tail[] = {'.',
                       static_cast<char>('0' + milliseconds / 100),
                       static_cast<char>('0' + milliseconds / 10 % 10),
                       static_cast<char>('0' + milliseconds % 10),
                       ' ',
                       '\0'};
  std::memcpy(text + 19, tail, sizeof tail);
}
