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

namespace joystick_udp {

const char* const kLineEnd = "\n";

// A reader that went away makes a write fail with EPIPE instead of ending the process; the
// program starts no other program, so the setting goes nowhere else.
void preparePlatformConsole() { std::signal(SIGPIPE, SIG_IGN); }

// A POSIX program has no console to leave; the streams stay as they are, unused.
void detachConsole() {}

void prepareWritingThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

namespace {

int logFile = -1;

int descriptorOf(LineSink sink) {
  switch (sink) {
    case LineSink::Output:
      return STDOUT_FILENO;
    case LineSink::Error:
      return STDERR_FILENO;
    case LineSink::Log:
      break;
  }
  return logFile;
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

Written writtenOf(ssize_t written, std::size_t size) {
  return written == static_cast<ssize_t>(size) ? Written::Whole
         : written <= 0                        ? Written::None
                                               : Written::Part;
}

}  // namespace

// A file and a device that is no terminal (/dev/null) never make a write wait, and a pipe can be
// asked whether it has room. A terminal reports room as soon as it has any, so a longer line
// would wait for the rest; it and a socket get their lines from a thread. The console's
// descriptors stay blocking either way, as the shell shares them; the log's is the program's
// own, and never waits.
LineRoute routeOf(LineSink sink) {
  const int fd = descriptorOf(sink);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    return LineRoute::Nowhere;
  }
  if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) ||
      (S_ISCHR(status.st_mode) && isatty(fd) == 0)) {
    return LineRoute::Now;
  }
  return LineRoute::Queued;
}

Written writeNow(LineSink sink, const char* data, std::size_t size) {
  const int fd = descriptorOf(sink);
  pollfd ready{fd, POLLOUT, 0};
  if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
    return Written::None;
  }
  if (size > PIPE_BUF && !pipeHasRoom(fd, size)) {
    return Written::None;
  }
  return writtenOf(write(fd, data, size), size);  // a line that failed is dropped, as one that
                                                  // would wait
}

Written writeWaiting(LineSink sink, const char* data, std::size_t size) {
  const int fd = descriptorOf(sink);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, data + done, size - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);  // the log's descriptor never waits: this thread does
      continue;
    }
    if (written <= 0) {
      break;  // the rest of a line that failed is dropped
    }
    done += static_cast<std::size_t>(written);
  }
  return writtenOf(static_cast<ssize_t>(done), size);
}

namespace {

// O_NONBLOCK: a FIFO is not waited for at the open, nor a full one at a write.
int openLogHandle(const char* path, std::string& why) {
  const int fd =
      open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    why = errno == ENXIO ? "it is a FIFO that no program reads" : std::strerror(errno);
  }
  return fd;
}

}  // namespace

bool canOpenLogFile(const char* path, std::string& why) {
  const int fd = openLogHandle(path, why);
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

bool openLogFile(const char* path, const char* firstLine, std::size_t size, std::string& why) {
  logFile = openLogHandle(path, why);
  if (logFile < 0) {
    return false;
  }
  const ssize_t written = write(logFile, firstLine, size);
  if (written < 0 && errno != EAGAIN) {
    why = std::strerror(errno);
    close(logFile);
    logFile = -1;
    return false;
  }
  return true;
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

}  // namespace joystick_udp
