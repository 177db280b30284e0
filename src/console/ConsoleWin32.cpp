#include <io.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "console/ConsolePlatform.h"

// The C runtime wrote text mode's line ends; the lines go to the handles directly now.
const char* const kLineEnd = "\r\n";

void preparePlatformConsole() {}

namespace {

// A write to a console window waits while the user selects text in it, and one to a pipe
// while the pipe is full, and neither can be made non-blocking. So such lines go through a
// small queue to a thread that only writes them; when the queue is full the line is dropped.
// A file on disk never waits: its lines are written at once while nothing is queued.
class LineQueue {
 public:
  // Queues a copy of the line; false when the queue is full.
  bool push(ConsoleStream stream, const char* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == kSlots) {
      return false;
    }
    Slot& slot = slots_[(first_ + count_) % kSlots];
    slot.stream = stream;
    slot.size = size;
    slot.longText.reset();
    if (size <= sizeof slot.text) {
      std::memcpy(slot.text, data, size);
    } else {
      slot.longText = std::make_unique<char[]>(size);  // only long command-line text
      std::memcpy(slot.longText.get(), data, size);
    }
    ++count_;
    if (!started_) {
      started_ = true;
      std::thread([this] { writeForever(); }).detach();
    }
    ready_.notify_one();
    return true;
  }

  bool empty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ == 0;
  }

  // Waits until every queued line is written, or the time is up.
  void waitUntilEmpty(std::chrono::milliseconds longest) {
    std::unique_lock<std::mutex> lock(mutex_);
    drained_.wait_for(lock, longest, [this] { return count_ == 0; });
  }

 private:
  static constexpr std::size_t kSlots = 64;
  struct Slot {
    ConsoleStream stream = ConsoleStream::Output;
    std::size_t size = 0;
    char text[256];
    std::unique_ptr<char[]> longText;  // set only for a line longer than text
  };

  void writeForever() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return count_ > 0; });
      // The slot stays counted, so nothing overwrites it while it is written.
      Slot& slot = slots_[first_];
      lock.unlock();
      write(slot);
      lock.lock();
      first_ = (first_ + 1) % kSlots;
      --count_;
      if (count_ == 0) {
        drained_.notify_all();
      }
    }
  }

  static void write(const Slot& slot);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable drained_;
  Slot slots_[kSlots];
  std::size_t first_ = 0;  // the oldest queued line
  std::size_t count_ = 0;  // queued lines, the one being written included
  bool started_ = false;   // the writing thread runs from the first queued line on
};

// The handle behind the C runtime's descriptor, which follows redirection within the process.
HANDLE handleOf(ConsoleStream stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(stream == ConsoleStream::Output ? 1 : 2));
}

void writeTo(HANDLE handle, const char* data, std::size_t size) {
  DWORD written = 0;
  WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
}

void LineQueue::write(const Slot& slot) {
  writeTo(handleOf(slot.stream), slot.longText ? slot.longText.get() : slot.text, slot.size);
}

// Made once and never destroyed: the writing thread may still use it while the process ends.
LineQueue& queue() {
  static LineQueue* const lines = new LineQueue;
  return *lines;
}

}  // namespace

void writeLine(ConsoleStream stream, const char* data, std::size_t size) {
  const HANDLE handle = handleOf(stream);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return;
  }
  if (GetFileType(handle) == FILE_TYPE_DISK && queue().empty()) {
    writeTo(handle, data, size);
    return;
  }
  queue().push(stream, data, size);  // dropped when full
}

void finishPlatformConsole() { queue().waitUntilEmpty(std::chrono::seconds(1)); }
