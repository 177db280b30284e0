#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "frame/ChannelFrame.h"
#include "mavlink/MavlinkChoice.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkSequence.h"
#include "mavlink/MavlinkSignatures.h"
#include "mavlink/MavlinkSigner.h"
#include "net/RefusedLines.h"
#include "net/Senders.h"
#include "net/SocketWait.h"
#include "sender/FrameOutlet.h"

namespace joystick_udp {

class UdpSender;

// The ground station's side of a MAVLink link, and the frames' outlet: each frame as the chosen
// message (put()), only
// its channels that carry an input overridden (a channel taken before and without one now is
// released, one never taken left alone), a ground station's HEARTBEAT once a second, and what
// comes back on the socket, the last two on a thread of their own, so that neither holds up a
// frame. Every message is numbered as it is sent (MavlinkSequence), so the numbers on the wire
// rise by one.
//
// What comes back is read message by message, MAVLink 2 or 1, several to a datagram. The first
// heartbeat of a vehicle (an autopilot of any type but a ground station's; a camera or a gimbal
// has none) is said once, with its ids, type and autopilot, and becomes the target unless one was
// given; other vehicles' are passed over. A vehicle is taken from the destination's address, or
// from its network where that is a broadcast address. With --mavlink-listen the destination is
// the first vehicle that speaks on the port, nothing goes out before it has, and the stream
// follows it (known by its ids) wherever it speaks from next. A vehicle silent for kSilence is
// said, and its return. What is no MAVLink, fails its checksum or comes from elsewhere is said as
// the guard says its refusals, a few lines a second at most (RefusedLines).
//
// With a key (--key) every message goes out signed (MavlinkSigner), and what comes back is
// taken only where it is signed with the key and fresh (MavlinkSignatures): an unsigned, forged,
// replayed or old message is said as the others, and is never the vehicle. The link's thread
// keeps the signing time's reservation ahead (MavlinkClock::keepAhead).
//
// Make it once the sender is set up, start() it, and stop() it before the run's last message;
// send() from one thread only. The sender, the choice, the signer and the signatures outlive it.
class MavlinkLink final : public FrameOutlet {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kHeartbeat{1};
  static constexpr std::chrono::seconds kSilence{3};

  // signer and signatures: both, with --key, or neither.
  MavlinkLink(UdpSender& sender, const MavlinkChoice& choice, int channels,
              MavlinkSigner* signer = nullptr, MavlinkSignatures* signatures = nullptr);
  ~MavlinkLink() override;

  // Sends the first heartbeat (unless --mavlink-listen still waits for a vehicle), then starts
  // the thread.
  void start();
  // Ends the thread: no heartbeat goes out after it.
  void stop();

  // The frame as the run's message, fed its channels that carry an input; as the run's last with
  // last (UdpSender::sendLast). false when it did not go out, the code in the sender's
  // lastError().
  bool put(const ChannelFrame& frame, ChannelMask fed, bool last) override;
  // The message that gives what this run overrode back to the vehicle's own radio, as the run's
  // last: the channels taken released, or MANUAL_CONTROL's axes at kManualNoAxis; nothing when
  // nothing was taken. false when it did not go out.
  bool release() override;
  bool takesSdlsLostFrame() const override { return false; }

  // The line that says what goes out, and the one that says what the frame holds that the
  // message has no room for (none when nothing is left out).
  void sayWhatGoesOut() const;

 private:
  void run(Clock::time_point nextBeat);
  void sendHeartbeat();
  bool sendNumbered(std::uint32_t id, const unsigned char* payload, std::size_t size, bool last);
  bool fromVehicle(SenderId from) const;
  void take(const unsigned char* data, std::size_t size, SenderId from, Clock::time_point now);
  void heardVehicle(const MavlinkMessage& message, SenderId from, Clock::time_point now);
  // With a key, whether the message of used bytes at data is signed with it and fresh; one that
  // is not is said.
  bool signedWithTheKey(const unsigned char* data, std::size_t used, SenderId from,
                        Clock::time_point now);
  MavlinkIds target() const;

  UdpSender& sender_;
  const MavlinkChoice& choice_;
  const int channels_;
  MavlinkSigner* const signer_;
  MavlinkSignatures* const signatures_;
  SocketWait wait_;
  MavlinkSequence sequence_;  // one counter for every message, and the destination's guard
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<std::uint16_t> target_;  // system << 8 | component
  // Set by start(): the destination is a broadcast address, of the network of this mask.
  bool broadcast_ = false;
  std::uint32_t broadcastMask_ = 0;
  // The frames' thread's alone:
  ChannelMask taken_ = kNoChannels;  // channels the messages took, to be given back
  // The link thread's alone:
  bool vehicleKnown_ = false;
  MavlinkIds vehicle_;
  SenderId vehicleFrom_;  // where it last spoke from
  Clock::time_point vehicleHeard_{};
  bool vehicleSilent_ = false;
  bool keepAheadSaid_ = false;
  RefusedLines refusals_{"Not taken", RefusedLines::Each::Datagram};
};

}  // namespace joystick_udp
