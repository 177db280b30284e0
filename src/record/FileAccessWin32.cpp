#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "console/WindowsText.h"
#include "record/FileAccess.h"

namespace joystick_udp {

namespace {

// The path as Windows' wide calls take it.
std::wstring widePath(const char* path) { return wideText(path); }

// The system's words for the last error, on one line.
std::string lastReason() { return systemReason(GetLastError()); }

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Reads a stream on a thread of its own, as a pipe or a console cannot be read without waiting:
// what it read waits in a buffer of a fixed size, and ready is signalled while there is some, or
// the stream has ended.
struct InputFile::Reader {
  static constexpr std::size_t kBuffered = 64 * 1024;

  explicit Reader(HANDLE from)
      : handle(from),
        ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread([this] { readForever(); }) {}

  void readForever() {
    char chunk[4096];
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [this] { return buffered.size() + sizeof chunk <= kBuffered || quit; });
        if (quit) {
          return;
        }
      }
      DWORD got = 0;
      const bool read = ReadFile(handle, chunk, sizeof chunk, &got, nullptr) != 0;
      // A pipe whose writer closed ends as a file does.
      const DWORD error = read ? 0 : GetLastError();
      std::lock_guard<std::mutex> lock(mutex);
      buffered.append(chunk, got);
      if (!read || got == 0) {
        ended = true;
        failure = error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : error;
      }
      SetEvent(ready);
      if (ended) {
        return;
      }
    }
  }

  HANDLE handle;
  HANDLE ready;  // manual-reset: something to take, or the end
  std::mutex mutex;
  std::condition_variable room;
  std::string buffered;  // under mutex: read and not yet taken
  bool ended = false;    // under mutex
  DWORD failure = 0;     // under mutex, with ended: the system's error, or 0 for the end
  bool quit = false;     // under mutex
  std::thread thread;
};

InputFile::InputFile() = default;

InputFile::~InputFile() {
  if (reader_) {
    bool done = false;
    {
      std::lock_guard<std::mutex> lock(reader_->mutex);
      reader_->quit = true;
      done = reader_->ended;
    }
    reader_->room.notify_one();
    if (done) {
      reader_->thread.join();
    } else {
      // Still held in a read by a pipe or a console: it ends with the process.
      reader_->thread.detach();
      static_cast<void>(reader_.release());
    }
  }
  if (handle_ != -1 && ownHandle_) {
    CloseHandle(handleOf(handle_));
  }
}

bool InputFile::open(const char* path, std::string& why) {
  const bool standardInput = std::strcmp(path, kStandardInput) == 0;
  HANDLE file = GetStdHandle(STD_INPUT_HANDLE);
  if (!standardInput) {
    const std::wstring wide = widePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      why = "is a directory";
      return false;
    }
    file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE || file == nullptr) {
    why = standardInput ? "standard input is closed" : lastReason();
    return false;
  }
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE && !standardInput) {
    why = "is no regular file and no pipe";
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  ownHandle_ = !standardInput;
  stream_ = type != FILE_TYPE_DISK;
  if (stream_) {
    reader_ = std::make_unique<Reader>(file);
  }
  return true;
}

long InputFile::read(char* data, std::size_t size, std::string& why) {
  if (reader_) {
    std::lock_guard<std::mutex> lock(reader_->mutex);
    const std::size_t taken = std::min(size, reader_->buffered.size());
    if (taken == 0 && !reader_->ended) {
      ResetEvent(reader_->ready);
      return kNothingYet;
    }
    if (taken == 0 && reader_->failure != 0) {
      SetLastError(reader_->failure);
      why = lastReason();
      return -1;
    }
    reader_->buffered.copy(data, taken);
    reader_->buffered.erase(0, taken);
    reader_->room.notify_one();
    return static_cast<long>(taken);
  }
  DWORD got = 0;
  if (ReadFile(handleOf(handle_), data, static_cast<DWORD>(size), &got, nullptr) == 0) {
    why = lastReason();
    return -1;
  }
  return static_cast<long>(got);
}

bool InputFile::rewind(std::string& why) {
  LARGE_INTEGER start{};
  if (stream_ || SetFilePointerEx(handleOf(handle_), start, nullptr, FILE_BEGIN) == 0) {
    why = stream_ ? "is read as it comes, and cannot be read again" : lastReason();
    return false;
  }
  return true;
}

std::intptr_t InputFile::readyHandle() const {
  return reader_ ? reinterpret_cast<std::intptr_t>(reader_->ready) : handle_;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) {
    CloseHandle(handleOf(handle_));
  }
}

bool OutputFile::create(const char* path, std::string& why) {
  // DELETE, so that discard() can remove the very file it made.
  const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = GetLastError() == ERROR_FILE_EXISTS ? "it exists already" : lastReason();
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool OutputFile::write(const char* data, std::size_t size, std::size_t& written, std::string& why) {
  written = 0;
  while (written < size) {
    DWORD wrote = 0;
    const std::size_t left = size - written;
    const DWORD piece = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    if (WriteFile(handleOf(handle_), data + written, piece, &wrote, nullptr) == 0 || wrote == 0) {
      why = wrote == 0 && GetLastError() == ERROR_SUCCESS ? "nothing was written" : lastReason();
      return false;
    }
    written += wrote;
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(handleOf(handle_), end, nullptr, FILE_BEGIN) != 0 &&
         SetEndOfFile(handleOf(handle_)) != 0;
}

void OutputFile::discard() {
  if (handle_ == -1) {
    return;
  }
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  SetFileInformationByHandle(handleOf(handle_), FileDispositionInfo, &remove, sizeof remove);
  CloseHandle(handleOf(handle_));
  handle_ = -1;
}

}  // namespace joystick_udp
