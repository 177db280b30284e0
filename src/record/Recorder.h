#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "record/FileAccess.h"

namespace joystick_udp {

// Writes a recording (RecordingFormat.h) of the frames it is given, each with its time from the
// first, to a file it makes new, and never makes the caller wait: a frame's line goes into a
// buffer of a fixed size, which a thread of its own writes out. Where the disk does not keep up
// (the buffer is full) or fails (it is full), the recording ends there: its tail is lost, never a
// frame of the stream, and cut() turns true, with cutReason() saying why, for the caller to say.
// record() allocates nothing and makes no system call. A recording that holds no frame when it is
// finished is removed: there is nothing in it to replay, and its name stays free for the next.
//
// Call open(), then record() for each frame, from one thread, then finish(), which the destructor
// calls too.
class Recorder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kBufferBytes = 4 << 20;

  explicit Recorder(std::size_t bufferBytes = kBufferBytes) : capacity_(bufferBytes) {}
  ~Recorder() { finish(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Makes the file (never over one that exists) and writes the header of a recording of so many
  // channels; false with why not ("it exists already").
  bool open(const char* path, int channels, std::string& why);

  // Whether open() could make the file at path now, found by making it and taking it away again;
  // false with why not ("it exists already").
  static bool canMake(const char* path, std::string& why);

  // The recording was cut short: its tail is lost, for the reason cutReason() gives.
  bool cut() const { return cut_.load(std::memory_order_relaxed); }
  std::string cutReason();

  // Adds a frame of the channels open() was given, at that moment; the first frame is at 0, and
  // a moment before the latest one counts as the latest. Nothing once the recording was cut
  // short.
  void record(Clock::time_point when, const std::uint16_t* channels);

  // Writes what is left and closes the file, or removes it when it holds no frame; true when
  // every frame given is in it. Once only.
  bool finish();
  // After finish(): the file holds frames, and stays.
  bool kept() const { return anyFrame_; }

 private:
  void writeForever();
  void drain();  // on the writing thread: what is buffered, to the file
  void cutShort(const std::string& reason);

  const std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // a ring of capacity_ bytes, made by open()
  OutputFile file_;
  int channels_ = 0;
  bool opened_ = false;
  bool finished_ = false;
  // Counted over the whole recording, modulo nothing: head_ by record(), tail_ by the thread.
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
  std::atomic<bool> cut_{false};
  std::string cutReason_;            // under mutex_: set once with cut_
  std::atomic<bool> nudged_{false};  // the buffer is half full; the thread is woken at once
  bool writeFailed_ = false;         // on the thread: the file took no more
  std::uint64_t fileSize_ = 0;       // on the thread: the bytes in the file
  std::uint64_t whole_ = 0;          // on the thread: the bytes up to the last whole line
  Clock::time_point start_{};        // of the first frame; valid once any was recorded
  Clock::time_point latest_{};       // the latest time recorded; valid with start_
  bool anyFrame_ = false;
  std::mutex mutex_;  // for the waits of the thread
  std::condition_variable wake_;
  bool stop_ = false;  // under mutex_: finish() asks the thread to write the rest and end
  std::thread writer_;
};

}  // namespace joystick_udp
