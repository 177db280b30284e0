#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkMessages.h"
#include "net/DatagramSocket.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

// What joystick-udp-monitor --mavlink makes of each datagram: a MAVLink 2 message, its checksum
// checked, read as a frame where it carries one (RC_CHANNELS_OVERRIDE's channels 1-18 as the
// frame's first 18; MANUAL_CONTROL's axes and buttons as a copter takes them), and the figures
// of the stream: who sent the latest message, when a heartbeat last came, the checksums that
// failed and the sequence numbers lost, counted per sender's system and component. Its memory is
// fixed when it is made; give it every datagram in arrival order.
class MavlinkReader {
 public:
  using Clock = std::chrono::steady_clock;

  struct Read {
    enum class Kind { Frame, Heartbeat, Other, BadChecksum, NotMavlink };
    Kind kind = Kind::NotMavlink;
    DecodedDatagram decoded;  // for a Frame, its channels
    MavlinkMessage message;   // for all but NotMavlink
    bool manual = false;      // a Frame of MANUAL_CONTROL (else of RC_CHANNELS_OVERRIDE)
  };
  const Read& take(const ReceivedDatagram& datagram);

  // The latest message's sender; false before the first.
  bool heard() const { return heard_; }
  MavlinkIds sender() const { return sender_; }
  // When a heartbeat of any sender's last came; false before the first.
  bool heardHeartbeat() const { return heartbeats_; }
  Clock::time_point lastHeartbeat() const { return lastHeartbeat_; }
  std::uint64_t badChecksums() const { return badChecksums_; }
  std::uint64_t lost() const { return lost_; }

 private:
  static constexpr std::size_t kCounted = 16;  // senders whose sequence numbers are followed
  struct Sequence {
    MavlinkIds from;
    std::uint8_t last = 0;
    bool used = false;
  };
  void countSequence(const MavlinkMessage& message);

  Read read_;
  bool heard_ = false;
  MavlinkIds sender_;
  bool heartbeats_ = false;
  Clock::time_point lastHeartbeat_{};
  std::uint64_t badChecksums_ = 0;
  std::uint64_t lost_ = 0;
  std::array<Sequence, kCounted> sequences_{};
  std::size_t nextSequence_ = 0;  // the place a new sender takes, round the table
};

}  // namespace joystick_udp
