#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "console/LineLimit.h"
#include "frame/ChannelFrame.h"
#include "guard/GuardSettings.h"
#include "net/DatagramSocket.h"
#include "net/FailureReport.h"
#include "net/RefusedLines.h"
#include "net/Senders.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

class Key;
class UdpSender;

// What the guard decides, for each datagram and as time passes, and the lines that say so.
//
// It follows one sender, by address and port (with --from, one on that address only). A sender
// is followed once its frames come as a stream's do: two or more whose mean gap is
// kShortestMeanGap or more, so at most about GuardSettings::kFastestStream a second; a flood of
// frames never is. Another sender takes over only once the one followed has been silent for the
// timeout, by the same rule. Each frame of the sender followed goes to the destination at once,
// of the destination's channels (those a frame lacks at rest); one that arrived before the last
// one forwarded (queued apart) is stale and dropped. Datagrams of anyone else, those that are no
// frame and frames with a value outside 1000..2000 never go, and are said (RefusedLines).
//
// When no frame of the sender followed has come for the timeout, what goes out while the stream
// is not live (notLiveFrame) goes out at the rate, on slots that a late look never makes a burst
// of (nextSlot), until frames come again; with values, also before the first frame. The rate is
// the frequency asked for, or else the stream's own at rest: its frames a second over the last
// kRateWindow in which no frame changed (else over the last window at all), held to
// kShortestMeasuredPeriod..kLongestMeasuredPeriod, or kDefaultPeriod before it showed one. The
// lines a sender can cause (its coming, its silences, its return) are limited as the refusals
// are (LineLimit). A timeout no longer than the stream's own gaps, which makes a silence of
// every gap (with values, a failsafe frame between each two of its frames), is said once a run:
// after kShortSilences returns in a row with a single frame between them.
//
// With a key (--key) it follows the key, not an address: only frames whose trailer the key
// proves (FrameTrailer.h) are taken, each with a counter above the last one forwarded (a first
// one within a minute of this clock), from whatever address they come, and they go on as the
// plain frame; the others are refused, said as above and counted by kind. The proof stands in
// for the stream's rate: a proven frame is followed at once.
//
// When not one datagram has come kNothingHeard after the start, it says so once, with the
// firewall that may be the cause.
//
// Call start() once, then take() for each datagram and tick() whenever nextDue() has come; the
// destination's sender and the settings outlive the guard.
class Guard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultPeriod{20};
  static constexpr std::chrono::milliseconds kShortestMeasuredPeriod{10};
  static constexpr std::chrono::seconds kLongestMeasuredPeriod{1};
  static constexpr std::chrono::seconds kRateWindow{1};
  // 1000 frames a second, with room for the jitter of their arrivals.
  static constexpr std::chrono::microseconds kShortestMeanGap{900};
  // A new sender unheard for this long is counted afresh: twice the longest period a sender has.
  static constexpr std::chrono::seconds kCandidateReset{2};
  static constexpr std::size_t kCandidates = 16;
  static constexpr int kShortSilences = 3;
  // After this long from the start with not one datagram heard, the guard says that a firewall
  // may be keeping them out: a sender at any rate has sent hundreds by then.
  static constexpr std::chrono::seconds kNothingHeard{10};

  // from is --from's address (network byte order), or 0 for any; key is --key's, or null.
  Guard(UdpSender& destination, const GuardSettings& settings, std::uint32_t from,
        const Key* key = nullptr);
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  void start(Clock::time_point now);
  void take(const ReceivedDatagram& datagram, Clock::time_point now);
  void tick(Clock::time_point now);
  // When tick() has something to do next: the silence's start, the next failsafe frame, or the
  // moment to say that nothing was heard.
  Clock::time_point nextDue() const;
  // A stop from outside: the failsafe frame once more, with values, and the untold counts.
  void stopped(Clock::time_point now);

  // The sender followed, for the socket to prefer; none (0:0) before the first.
  SenderId followed() const { return state_ == State::NoSender ? SenderId{} : followed_; }

 private:
  enum class State { NoSender, Following, Silent };
  struct Candidate {
    Clock::time_point first{};  // the arrivals of its first and its latest frame
    Clock::time_point last{};
    std::uint64_t frames = 0;  // since first
    void reset() { frames = 0; }
  };

  bool takesOver(SenderId sender, Clock::time_point arrival, Clock::time_point now);
  // With the key: the datagram's frame, where its trailer proves it and its counter is fresh;
  // false after its refusal.
  bool proven(const ReceivedDatagram& datagram, Clock::time_point now, DecodedDatagram& decoded);
  void follow(SenderId sender, Clock::time_point arrival, Clock::time_point now);
  void forward(const DecodedDatagram& decoded, Clock::time_point arrival);
  void noteRate(Clock::time_point arrival, bool moved);
  void noteReturn(Clock::duration silence);
  void sendFailsafe();
  void forward(const ChannelFrame& frame);  // to the destination, its failure counted
  Clock::duration period() const;
  bool admitsStateLine(Clock::time_point now);  // whether a state line may be said now
  void sayStates(Clock::time_point now);        // the count of those that were not

  UdpSender& destination_;
  const GuardSettings& settings_;
  const std::uint32_t from_;
  const Key* const key_;
  // With the key: the last counter forwarded, and the refusals of each kind.
  bool counted_ = false;
  std::uint64_t lastCounter_ = 0;
  struct KeyRefusals {
    std::uint64_t bare = 0, cut = 0, forged = 0, replayed = 0, offClock = 0;
  } keyRefusals_;
  State state_ = State::NoSender;
  SenderId followed_;  // from the first frame forwarded on
  char followedText_[kSourceTextSize] = "";
  Clock::time_point lastFrame_{};     // its last frame's arrival; valid while following
  Clock::time_point nextFailsafe_{};  // while the failsafe frame goes out
  bool sendingFailsafe_ = false;
  Clock::duration period_{};               // the rate a silence began with
  ChannelFrame last_;                      // the last frame forwarded; empty before the first
  ChannelFrame failsafe_;                  // made when it is sent
  unsigned char datagram_[kFrameBytes]{};  // the frame forwarded, on the wire
  // The stream's rate: a window from a frame to the first frame kRateWindow later.
  bool windowOpen_ = false;
  Clock::time_point windowStart_{};
  std::uint64_t windowGaps_ = 0;
  bool windowMoved_ = false;             // a frame in it differed from the one before
  Clock::duration latestPeriod_{};       // of the last window; zero before one closed
  Clock::duration restPeriod_{};         // of the last window in which nothing changed
  std::uint64_t framesSinceReturn_ = 0;  // forwarded since it was followed or frames came again
  int shortSilences_ = 0;                // returns in a row with one frame between them
  bool shortTimeoutSaid_ = false;
  SenderTable<Candidate, kCandidates> candidates_;
  bool heard_ = false;  // a datagram has come, or that none did was said
  Clock::time_point nothingHeardAt_{};
  RefusedLines refusals_{"Not forwarded", RefusedLines::Each::Sender};
  FailureReport failures_;
  LineLimit states_;
};

}  // namespace joystick_udp
