#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "frame/ChannelFrame.h"
#include "guard/GuardSettings.h"
#include "guard/Refusals.h"
#include "net/FailureReport.h"

#include "net/DatagramSocket.h"

class UdpSender;

// What the guard decides, for each datagram and as time passes, and the lines that say so. It
// follows one sender: the first whose frame it takes, or, with --from, any port of that address
// only; once that sender has been silent for the timeout, the next one heard may take over. Each
// frame of the sender followed goes to the destination at once, of the destination's channels
// (those a frame lacks at rest). Datagrams of anyone else, those that are no frame and frames
// with a value outside 1000..2000 never do (Refusals). When no frame of the sender followed has
// come for the timeout, the failsafe frame goes out at the rate until frames come again:
// --failsafe's values over the last frame forwarded, or that frame itself (hold), or nothing
// (quiet); before the first frame, values go out over a centred frame. The rate is the
// frequency asked for, or else the stream's own as it came, or 50 a second.
//
// Call start() once, then take() for each datagram and tick() whenever nextDue() has come; the
// destination's sender outlives the guard.
class Guard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultPeriod{20};

  // from is --from's address (network byte order), or 0 for any.
  Guard(UdpSender& destination, const GuardSettings& settings, std::uint32_t from);
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  void start(Clock::time_point now);
  void take(const ReceivedDatagram& datagram, Clock::time_point now);
  void tick(Clock::time_point now);
  // When tick() has something to do next: the silence's start, or the next failsafe frame.
  Clock::time_point nextDue() const;
  // A stop from outside: the failsafe frame once more, with values, and the untold counts.
  void stopped();

 private:
  enum class State { NoSender, Following, Silent };

  bool follows(std::uint32_t address, std::uint16_t port) const;
  void follow(const ReceivedDatagram& datagram);  // the sender of a frame about to be forwarded
  void sendFailsafe();
  std::chrono::nanoseconds period() const;
  void noteGap(Clock::duration gap);

  UdpSender& destination_;
  const GuardSettings& settings_;
  const std::uint32_t from_;
  State state_ = State::NoSender;
  std::uint32_t address_ = 0;  // the sender followed, with port_, from the first frame on
  std::uint16_t port_ = 0;
  char followed_[kSourceTextSize] = "";  // its text
  Clock::time_point lastFrame_{};        // its last frame's arrival; valid while following
  Clock::time_point nextFailsafe_{};     // while the failsafe frame goes out
  bool sendingFailsafe_ = false;
  ChannelFrame last_;      // the last frame forwarded, or a centred one before the first
  ChannelFrame failsafe_;  // made from last_ when it is sent
  // The stream's last gaps, for its rate: a ring, filled from the first.
  std::array<Clock::duration, 15> gaps_{};
  std::size_t gapCount_ = 0;
  Clock::duration period_{};  // the rate a silence began with
  Refusals refusals_;
  FailureReport failures_;
};
