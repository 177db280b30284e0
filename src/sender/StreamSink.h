#pragma once

#include <cstdint>

#include "frame/ChannelFrame.h"
#include "net/FailureReport.h"

namespace joystick_udp {

class FrameOutlet;
class Recorder;
class UdpSender;

// Where the frames of a run go, whatever their source: each one sent as a datagram by the outlet
// chosen at the start (the frame on the wire, or with --mavlink the link's message of it, which
// overrides only the channels that carry an input), a failed send reported (FailureReport) and,
// once, that a broadcast address needs --broadcast; each one recorded where asked, sent or not, so
// the recording holds what the program meant to send; the last one kept, with its channels that
// carry an input; a progress line every kProgressInterval datagrams. A recording cut short is said
// at the first pass that sees it. It lives for the whole run, across controllers; the sender, the
// recorder and the outlet outlive it.
class StreamSink {
 public:
  static constexpr std::int64_t kProgressInterval = 100;

  // outlet makes each frame's datagram and hands it to sender; recorder is open, or null without
  // --record; recordPath names it in the lines.
  StreamSink(UdpSender& sender, FrameOutlet& outlet, Recorder* recorder, const char* recordPath,
             bool broadcastAllowed);
  StreamSink(const StreamSink&) = delete;
  StreamSink& operator=(const StreamSink&) = delete;

  // One pass's datagram, fed its channels that carry an input. Allocates only the first time.
  void send(const ChannelFrame& frame, ChannelMask fed);

  // The run's last datagram: sent (tried again while the system cannot take it at once),
  // recorded and counted as send() does, but a failure is left to the caller to say, with the
  // system's code in lastError() (0 for none); false then.
  bool sendLast(const ChannelFrame& frame, ChannelMask fed);
  int lastError() const;

  // What gives back what the run took (FrameOutlet::release: with --mavlink, the vehicle's
  // channels), as the run's last; it counts as no frame. false when it was meant to go out and
  // did not, the code in lastError().
  bool sendRelease();
  // Whether the frame SDL makes of a lost controller may go out (FrameOutlet::takesSdlsLostFrame).
  bool takesSdlsLostFrame() const;

  // The last frame sent, empty before the first, and its channels that carry an input.
  const ChannelFrame& last() const { return last_; }
  const ChannelMask& lastFed() const { return lastFed_; }

  // Says the failures still untold and a cut that no pass saw; the run's end calls it.
  void finish();

 private:
  // Sends (as the run's last, tried again while the system cannot take it at once), records,
  // keeps and counts.
  bool deliver(const ChannelFrame& frame, ChannelMask fed, bool last);
  // A frame has somewhere to go: always, but for --mavlink-listen before a vehicle has spoken,
  // when frames go nowhere, and are neither counted nor recorded.
  bool destined() const;
  void sayCut();

  UdpSender& sender_;
  FrameOutlet& outlet_;
  Recorder* const recorder_;  // null without --record
  const char* recordPath_;
  ChannelFrame last_;
  ChannelMask lastFed_ = kNoChannels;
  FailureReport failures_;
  bool hinted_;             // asked whether a refusal was a broadcast one, or --broadcast was given
  bool cutSaid_ = false;    // that the recording was cut short
  std::int64_t count_ = 0;  // 64 bits: never wraps, whatever the frequency and run time
};

}  // namespace joystick_udp
