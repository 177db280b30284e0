#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "monitor/Output.h"

Output::Output(const Requests& requests) : requests_(requests), fd_(STDOUT_FILENO) {
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) != 0) {
    return;
  }
  if (S_ISSOCK(status.st_mode)) {
    kind_ = Kind::Socket;
  } else if (S_ISFIFO(status.st_mode) || isatty(STDOUT_FILENO) != 0) {
    // The same pipe or terminal, with flags of its own.
    const int own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    fd_ = own >= 0 ? own : STDOUT_FILENO;
    kind_ = own >= 0 ? Kind::Own : Kind::Pieces;
  }
}

Output::~Output() {
  if (kind_ == Kind::Own) {
    close(fd_);
  }
}

bool Output::write(const char* data, std::size_t size) {
  return writeUntil(data, size, true, Clock::time_point::max());
}

bool Output::writeWithin(const char* data, std::size_t size, std::chrono::milliseconds patience) {
  return writeUntil(data, size, false, Clock::now() + patience);
}

bool Output::writeUntil(const char* data, std::size_t size, bool untilStop,
                        Clock::time_point deadline) {
  while (size > 0) {
    if (untilStop && requests_.stop()) {
      errno = EINTR;
      return false;
    }
    int waitMs = -1;
    if (deadline != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        errno = ETIMEDOUT;
        return false;
      }
      waitMs = static_cast<int>(left.count());
    }
    std::size_t chunk = size;
    if (kind_ == Kind::Pieces) {
      // A blocking pipe that reports room takes PIPE_BUF bytes without waiting.
      if (!requests_.wait(fd_, POLLOUT, waitMs)) {
        continue;
      }
      chunk = std::min<std::size_t>(size, PIPE_BUF);
    }
    const ssize_t written =
        kind_ == Kind::Socket ? send(fd_, data, chunk, MSG_DONTWAIT) : ::write(fd_, data, chunk);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      requests_.wait(fd_, POLLOUT, waitMs);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}
