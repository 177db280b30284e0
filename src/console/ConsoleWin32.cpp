#include <io.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "console/ConsolePlatform.h"

// The C runtime wrote text mode's line ends; the lines go to the handles directly now.
const char* const kLineEnd = "\r\n";

void preparePlatformConsole() {}

namespace {

using Clock = std::chrono::steady_clock;

// The handle behind the C runtime's descriptor, which follows redirection within the process.
HANDLE handleOf(ConsoleStream stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(stream == ConsoleStream::Output ? 1 : 2));
}

void writeTo(HANDLE handle, const char* data, std::size_t size) {
  DWORD written = 0;
  WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
}

// A write to a console window waits while the user selects text in it, and one to a pipe
// while the pipe is full, and neither can be made non-blocking. So such lines go through a
// small queue per stream to a thread per stream that only writes them; a line that finds its
// queue full is dropped. A stream that cannot take its lines never holds back the other's: a
// line waits for the other stream's earlier lines, which keeps the order of both while they
// flow, but not for one whose write has been stuck for kStuck.
class LineQueues {
 public:
  // Queues a copy of the line; false when the stream's queue is full.
  bool push(ConsoleStream stream, const char* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    Queue& queue = queues_[index(stream)];
    if (queue.count == kSlots) {
      return false;
    }
    Slot& slot = queue.slots[(queue.first + queue.count) % kSlots];
    slot.order = nextOrder_++;
    slot.size = size;
    slot.longText.reset();
    if (size <= sizeof slot.text) {
      std::memcpy(slot.text, data, size);
    } else {
      slot.longText = std::make_unique<char[]>(size);  // only long command-line text
      std::memcpy(slot.longText.get(), data, size);
    }
    ++queue.count;
    if (!queue.started) {
      queue.started = true;
      std::thread([this, stream] { writeForever(stream); }).detach();
    }
    changed_.notify_all();
    return true;
  }

  bool empty(ConsoleStream stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    return queues_[index(stream)].count == 0;
  }

  // Waits until every queued line of both streams is written, or the time is up.
  void waitUntilEmpty(std::chrono::milliseconds longest) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, longest,
                      [this] { return queues_[0].count == 0 && queues_[1].count == 0; });
  }

 private:
  static constexpr std::size_t kSlots = 64;
  // Far longer than a write to a console or a pipe that is read takes.
  static constexpr std::chrono::milliseconds kStuck{100};

  struct Slot {
    std::uint64_t order = 0;  // when it was printed, counted over both streams
    std::size_t size = 0;
    char text[256];
    std::unique_ptr<char[]> longText;  // set only for a line longer than text
  };
  struct Queue {
    Slot slots[kSlots];
    std::size_t first = 0;  // the oldest queued line
    std::size_t count = 0;  // queued lines, the one being written included
    bool started = false;   // the writing thread runs from the first queued line on
    bool writing = false;   // the oldest line is being written, since writingSince
    Clock::time_point writingSince;
  };

  static std::size_t index(ConsoleStream stream) { return stream == ConsoleStream::Output ? 0 : 1; }

  void writeForever(ConsoleStream stream) {
    Queue& mine = queues_[index(stream)];
    const Queue& other = queues_[1 - index(stream)];
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&mine] { return mine.count > 0; });
      // The slot stays counted, so nothing overwrites it while it is written.
      const Slot& slot = mine.slots[mine.first];
      while (other.count > 0 && other.slots[other.first].order < slot.order) {
        if (!other.writing) {
          changed_.wait(lock);
        } else if (Clock::now() - other.writingSince < kStuck) {
          changed_.wait_until(lock, other.writingSince + kStuck);
        } else {
          break;
        }
      }
      mine.writing = true;
      mine.writingSince = Clock::now();
      changed_.notify_all();
      lock.unlock();
      writeTo(handleOf(stream), slot.longText ? slot.longText.get() : slot.text, slot.size);
      lock.lock();
      mine.writing = false;
      mine.first = (mine.first + 1) % kSlots;
      --mine.count;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;  // a line queued, or one begun or ended being written
  Queue queues_[2];                  // standard output's, then standard error's
  std::uint64_t nextOrder_ = 0;
};

// Made once and never destroyed: the writing threads may still use it while the process ends.
LineQueues& queues() {
  static LineQueues* const lines = new LineQueues;
  return *lines;
}

}  // namespace

void writeLine(ConsoleStream stream, const char* data, std::size_t size) {
  const HANDLE handle = handleOf(stream);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return;
  }
  // A file on disk never waits: its lines are written at once while none are queued.
  if (GetFileType(handle) == FILE_TYPE_DISK && queues().empty(stream)) {
    writeTo(handle, data, size);
    return;
  }
  queues().push(stream, data, size);  // dropped when full
}

void finishPlatformConsole() { queues().waitUntilEmpty(std::chrono::seconds(1)); }
