#pragma once

#include <cstddef>

namespace joystick_udp {

// Says once per size that datagrams of a frame of another channel count arrive, and how to read
// them. Owns only which sizes it has said.
class SizeHints {
 public:
  explicit SizeHints(int channels) : channels_(channels) {}

  // The channels of a frame of that size, where it is a frame of another count than asked for;
  // 0 otherwise.
  int otherFrame(std::size_t size) const;

  // Says the hint for that size on standard error, the first time it is met.
  void say(std::size_t size);

 private:
  const int channels_;
  bool said_[4] = {};  // by channels / 8: 1, 2 or 3
};

}  // namespace joystick_udp
