#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "monitor/Output.h"

namespace {
// A stop request is looked at between pieces of this size.
constexpr std::size_t kPiece = 4096;
}  // namespace

Output::Output(const Requests& requests)
    : requests_(requests),
      handle_(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))) {}

Output::~Output() = default;

// A write that waits is ended by the stop request's own thread (Requests), so the deadline is
// only looked at between pieces.
bool Output::writeUntil(const char* data, std::size_t size, bool untilStop,
                        Clock::time_point deadline) {
  const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  while (size > 0) {
    if ((untilStop && requests_.stop()) || Clock::now() > deadline) {
      errno = EINTR;
      return false;
    }
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size, kPiece));
    if (WriteFile(handle, data, piece, &written, nullptr) == 0 || written == 0) {
      errno = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}
