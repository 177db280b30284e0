#pragma once

#include <cstdint>
#include <mutex>

namespace joystick_udp {

// One component's sequence numbers, 0..255 wrapping, each taken and used in one step: a message is
// numbered and sent while the lock is held, so that whichever thread sends it (the frames', the
// heartbeat's), the numbers on the wire rise by one and a peer counts none as lost. A send holds
// it for as long as a datagram takes to hand to the system, and never waits for the network.
class MavlinkSequence {
 public:
  MavlinkSequence() = default;
  MavlinkSequence(const MavlinkSequence&) = delete;
  MavlinkSequence& operator=(const MavlinkSequence&) = delete;

  // Calls send with the next number, under the lock, and gives back what it returns.
  template <typename Send>
  auto send(Send&& send) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return send(next_++);
  }

  // Calls change under the lock, so that no message goes out while it runs (a new destination).
  template <typename Change>
  void alone(Change&& change) {
    const std::lock_guard<std::mutex> lock(mutex_);
    change();
  }

 private:
  std::mutex mutex_;
  std::uint8_t next_ = 0;
};

}  // namespace joystick_udp
