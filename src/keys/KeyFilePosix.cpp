/*
 * Reads, creates and replaces small files through POSIX descriptors, and finds the folder for kept
 * state. readAll() and writeAll() carry the data for the public functions, which add the checks,
 * flags and flushes that each kind of file needs. Failures come back as false, with the reason in
 * why where the function takes one, and descriptors are closed on success and failure alike.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "keys/KeyFile.h"

namespace joystick_udp {

const char kPathSeparator = '/';

namespace {

// Reads what the descriptor holds, at most limit bytes.
bool readAll(int fd, std::string& bytes, std::size_t limit) {
  // On return bytes holds only what this descriptor gave; an empty file leaves it empty and is
  // still a success.
  bytes.clear();
  char piece[4096];
  while (bytes.size() < limit) {
    const ssize_t got = read(fd, piece, sizeof piece);
    // A signal can interrupt the call before any data came; that is no error, and the read is
    // tried again.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  // Reads come in pieces of up to 4096 bytes, so the last may pass the limit: with a limit of
  // 4096, reads of 100 and then 4096 bytes give 4196, cut back here. The rest of a longer file is
  // dropped without an error.
  if (bytes.size() > limit) {
    bytes.resize(limit);
  }
  return true;
}

// write() may take only part of the data, so at moves on by what was taken and the loop offers the
// rest. A result of 0 counts as failure, as the loop could otherwise run forever.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    at += static_cast<std::size_t>(put);
  }
  return true;
}

// Makes the folder, its owner's alone, where it is missing.
bool ownFolder(const std::string& folder, std::string& why) {
  // mkdir() makes only the last part of a path, so parents have to be made first. A name that
  // already exists is accepted as it is, its mode unchanged.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool readKeyFile(const char* path, std::string& bytes, std::string& why) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status {};
  // The checks ask the open descriptor, not the path, so they apply to the very file that is read
  // even if the path is changed meanwhile.
  bool good = fstat(fd, &status) == 0;
  if (!good) {
    why = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    why = "it is not a file";
    good = false;
  } else if ((status.st_mode & 077) != 0) {
    // Any permission bit for group or others refuses the file: 0640 & 077 leaves 040, while 0600
    // and 0400 leave 0. The buffer has room for the four octal digits and the NUL.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    why = std::string("others may read or change it (mode ") + mode + "): chmod 600 " + path +
          " makes it its owner's alone";
    good = false;
  } else if (!readAll(fd, bytes, kLongestKeyFile)) {
    why = std::strerror(errno);
    good = false;
  }
  close(fd);
  return good;
}

bool makeOwnFile(const char* path, const std::string& bytes, std::string& why) {
  // O_EXCL makes the check for an existing file and the creation one step, so a file that appears
  // in between is not overwritten.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = errno == EEXIST ? "a file is there already, and is kept" : std::strerror(errno);
    return false;
  }
  // The mode asked for above is cut by the umask, never widened: 0600 at most.
  const bool written = writeAll(fd, bytes) && fsync(fd) == 0;
  if (!written) {
    why = std::strerror(errno);
  }
  close(fd);
  if (!written) {
    // A partly written file is removed; left there, it would hold a cut passphrase and make the
    // next attempt fail as existing.
    unlink(path);
  }
  return written;
}

bool stateFolder(std::string& folder, std::string& why) {
  if (const char* given = std::getenv("STATE_DIRECTORY"); given != nullptr && *given != '\0') {
    // systemd's StateDirectory=, made for the service: the first, where it names several.
    folder = given;
    // "/var/lib/a:/var/lib/b" becomes "/var/lib/a"; without a colon find() gives npos and the
    // whole value stays.
    folder = folder.substr(0, folder.find(':'));
    return true;
  }
  std::string base;
  // Only an absolute path is taken; a relative or empty value falls through to HOME, which is held
  // to the same rule.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    base = std::string(home) + "/.local/state";
    if (!ownFolder(std::string(home) + "/.local", why)) {
      return false;
    }
  } else {
    why = "no state folder: neither XDG_STATE_HOME nor HOME is set";
    return false;
  }
  folder = base + "/joystick-udp";
  // Parent before child, stopping at the first failure, whose reason is then in why.
  return ownFolder(base, why) && ownFolder(folder, why);
}

bool readSmallFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool read = readAll(fd, bytes, 4096);
  close(fd);
  return read;
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& why) {
  // The new file lies in the same folder, as rename() replaces a file in one step only within a
  // file system.
  const std::string beside = path + ".new";
  // O_TRUNC empties a file that an interrupted run left under this name.
  const int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot write " + beside + ": " + std::strerror(errno);
    return false;
  }
  // The content is flushed before the rename; otherwise a crash could leave the final name on data
  // that never reached the disk.
  const bool written = writeAll(fd, bytes) && fsync(fd) == 0;
  if (!written) {
    why = "cannot write " + beside + ": " + std::strerror(errno);
  }
  close(fd);
  if (written && rename(beside.c_str(), path.c_str()) != 0) {
    why = "cannot replace " + path + ": " + std::strerror(errno);
    return false;
  }
  if (written) {
    // The rename itself reaches the disk with its folder.
    const std::size_t slash = path.rfind('/');
    // The slash is kept so that "/x" gives "/" and not an empty name; a bare file name means the
    // current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      fsync(folderFd);
      close(folderFd);
    }
  }
  return written;
}

}  // namespace joystick_udp
