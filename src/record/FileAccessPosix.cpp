#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "record/FileAccess.h"

namespace joystick_udp {

struct InputFile::Reader {};  // a stream here is polled, and needs no thread

namespace {

// Whether the program started with its standard input closed, read before main() opens any
// descriptor: the first one the program opens (a socket) would take its number, and a replay of
// "-" would then wait on its own socket for ever.
const bool standardInputClosed = fcntl(STDIN_FILENO, F_GETFD) < 0 && errno == EBADF;

}  // namespace

InputFile::InputFile() = default;

InputFile::~InputFile() {
  if (handle_ >= 0 && ownHandle_) {
    close(static_cast<int>(handle_));
  }
}

bool InputFile::open(const char* path, std::string& why) {
  const bool standardInput = std::strcmp(path, kStandardInput) == 0;
  if (standardInput && standardInputClosed) {
    why = "standard input is closed";
    return false;
  }
  // Without O_NONBLOCK a FIFO's open would wait for its writer, and no stop could end the wait.
  const int fd = standardInput ? STDIN_FILENO : ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status {};
  const bool known = fstat(fd, &status) == 0;
  const int error = errno;
  const bool regular = known && S_ISREG(status.st_mode);
  const bool fifo = known && S_ISFIFO(status.st_mode);
  if (!regular && !fifo && !standardInput) {
    why = !known                    ? std::strerror(error)
          : S_ISDIR(status.st_mode) ? "is a directory"
                                    : "is no regular file and no FIFO";
    close(fd);
    return false;
  }
  handle_ = fd;
  stream_ = !regular;
  ownHandle_ = !standardInput;
  return true;
}

long InputFile::read(char* data, std::size_t size, std::string& why) {
  const int fd = static_cast<int>(handle_);
  if (stream_) {
    // A FIFO whose writer has not come yet is neither readable nor hung up (on Linux), so its end
    // is never taken for the end of the recording.
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      return kNothingYet;
    }
  }
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got >= 0) {
      return static_cast<long>(got);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return kNothingYet;
    }
    if (errno != EINTR) {
      why = std::strerror(errno);
      return -1;
    }
  }
}

bool InputFile::rewind(std::string& why) {
  if (stream_ || lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0) {
    why = stream_ ? "is read as it comes, and cannot be read again" : std::strerror(errno);
    return false;
  }
  return true;
}

std::intptr_t InputFile::readyHandle() const { return handle_; }

OutputFile::~OutputFile() {
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
  }
}

bool OutputFile::create(const char* path, std::string& why) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = errno == EEXIST ? "it exists already" : std::strerror(errno);
    return false;
  }
  handle_ = fd;
  path_ = path;
  return true;
}

bool OutputFile::write(const char* data, std::size_t size, std::size_t& written, std::string& why) {
  written = 0;
  while (written < size) {
    const ssize_t wrote = ::write(static_cast<int>(handle_), data + written, size - written);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      why = wrote < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    written += static_cast<std::size_t>(wrote);
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t size) {
  return ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0 &&
         lseek(static_cast<int>(handle_), 0, SEEK_END) >= 0;
}

void OutputFile::discard() {
  if (handle_ < 0) {
    return;
  }
  const int fd = static_cast<int>(handle_);
  struct stat mine {};
  struct stat named {};
  if (fstat(fd, &mine) == 0 && lstat(path_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
      mine.st_ino == named.st_ino) {
    unlink(path_.c_str());
  }
  close(fd);
  handle_ = -1;
}

}  // namespace joystick_udp
