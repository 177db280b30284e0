#pragma once

#include <chrono>
#include <cstddef>

#include "monitor/Requests.h"

// Standard output as the monitor writes it: whole, in order, and never past a stop request. A
// pipe, a FIFO or a terminal is written through an open file description of the monitor's own,
// opened anew in non-blocking mode, so the one the shell shares stays as it was; a socket gets
// non-blocking sends; a file never makes a write wait.
class Output {
 public:
  explicit Output(const Requests& requests);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes it all, waiting for room as long as that takes; false when a stop request cut it
  // short or the write failed (errno says why).
  bool write(const char* data, std::size_t size);

  // Writes it all, stop request or not, but gives up after patience; false then or on failure.
  bool writeWithin(const char* data, std::size_t size, std::chrono::milliseconds patience);

 private:
  using Clock = std::chrono::steady_clock;
  bool writeUntil(const char* data, std::size_t size, bool untilStop, Clock::time_point deadline);

  // How writes to fd_ go: at once, as nothing makes them wait (a file, /dev/null); through a
  // non-blocking description of the monitor's own, or non-blocking sends to a socket; or, where
  // a pipe or a terminal could not be opened anew, in pieces small enough to take at once.
  enum class Kind { Direct, Own, Socket, Pieces };

  const Requests& requests_;
  int fd_;  // standard output, or the description of the monitor's own
  Kind kind_ = Kind::Direct;
};
