#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "monitor/Requests.h"

namespace joystick_udp {

// Standard output as the monitor writes it: whole, in order, and never past a stop request. On
// Linux a pipe, a FIFO or a terminal is written through an open file description of the
// monitor's own, opened anew in non-blocking mode, so the one the shell shares stays as it was;
// a socket gets non-blocking sends; a file never makes a write wait. On Windows, where a write to
// a console or a pipe cannot be made non-blocking, the writes are made by a thread of the
// output's own, which the monitor waits for, for a stop request or for a deadline, so the monitor
// itself never waits in a write; a write that thread has not finished by then fails the writes
// after it until it has.
class Output {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Output(const Requests& requests);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes it all, waiting for room as long as that takes; false when a stop request cut it
  // short or the write failed (errno says why: EPIPE for a reader that went away).
  bool write(const char* data, std::size_t size) {
    return writeUntil(handle_, data, size, true, Clock::time_point::max());
  }

  // Writes it all, stop request or not, but gives up after patience; false then or on failure.
  bool writeWithin(const char* data, std::size_t size, std::chrono::milliseconds patience) {
    return writeUntil(handle_, data, size, false, Clock::now() + patience);
  }

  // As write(), to another handle of the same console (a screen buffer of its own, on Windows).
  bool writeTo(std::intptr_t handle, const char* data, std::size_t size) {
    return writeUntil(handle, data, size, true, Clock::time_point::max());
  }

 private:
  bool writeUntil(std::intptr_t handle, const char* data, std::size_t size, bool untilStop,
                  Clock::time_point deadline);

  struct Writer;  // Windows: the thread that writes, made by the constructor; null elsewhere

  const Requests& requests_;
  std::intptr_t handle_;           // the system's handle that the writes go to
  [[maybe_unused]] int kind_ = 0;  // how they go there (Linux), as the system's file says
  std::unique_ptr<Writer> writer_;
};

}  // namespace joystick_udp
