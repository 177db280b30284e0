#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace joystick_udp {

// Where a line goes: one of the console's two streams, or --log's file.
enum class LineSink { Output, Error, Log };

// Lines on their way to a sink whose write may wait (a terminal that nobody reads or that was
// stopped with Ctrl+S, a console window in which text is being selected, a socket), so that the
// program's own thread never does: a small queue per sink, and a thread per sink, started with
// its first line, that only writes them, whole and in order, through the write given at
// construction, which may block. A line that finds its queue full is dropped.
//
// A sink that cannot take its lines never holds back another's: a line for one of the console's
// streams waits for the other stream's earlier lines, which keeps the order of both while they
// flow, but not for one whose write has been stuck for kStuck; the log's lines wait for none.
// Make one and never destroy it: the writing threads may still use it while the process ends.
class LineQueues {
 public:
  using Write = void (*)(LineSink sink, const char* data, std::size_t size);

  explicit LineQueues(Write write) : write_(write) {}
  LineQueues(const LineQueues&) = delete;
  LineQueues& operator=(const LineQueues&) = delete;

  // Queues a copy of the line; false when the sink's queue is full, or, with patience, when it
  // stayed full for that long.
  bool push(LineSink sink, const char* data, std::size_t size,
            std::chrono::milliseconds patience = std::chrono::milliseconds(0));

  bool empty(LineSink sink);

  // From now on nothing more is written to the sink: the lines queued for it are dropped, new ones
  // are refused, and it returns once no write to it is under way, so that the sink's handle may
  // go (a console the program leaves).
  void close(LineSink sink);

  // Waits until every queued line of every sink is written or the time is up; a sink whose
  // write has been stuck for kStuck is waited for no longer, but the others' lines still are: a
  // console that takes nothing holds up the end of the program no longer, and costs the other
  // stream none of its lines.
  void waitUntilEmpty(std::chrono::milliseconds longest);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kEntries = 64;
  // Far longer than a write to a console or a pipe that is read takes.
  static constexpr std::chrono::milliseconds kStuck{100};

  struct Entry {
    std::uint64_t order = 0;  // when it was printed, counted over both streams
    std::size_t size = 0;
    char text[256];
    std::unique_ptr<char[]> longText;  // set only for a line longer than text
  };
  struct Queue {
    Entry entries[kEntries];
    std::size_t first = 0;  // the oldest queued line
    std::size_t count = 0;  // queued lines, the one being written included
    bool started = false;   // the writing thread runs from the first queued line on
    bool writing = false;   // the oldest line is being written, since writingSince
    bool closed = false;    // close() was called: nothing more is written
    Clock::time_point writingSince;
  };

  static constexpr std::size_t kSinks = 3;
  static std::size_t index(LineSink sink) { return static_cast<std::size_t>(sink); }
  void writeForever(LineSink sink);

  const Write write_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a line queued, or one begun or ended being written
  Queue queues_[kSinks];             // standard output's, standard error's, the log's
  std::uint64_t nextOrder_ = 0;
};

}  // namespace joystick_udp
