#pragma once

#include <cstdint>

#include "frame/ChannelFrame.h"
#include "net/FailureReport.h"

class Recorder;
class UdpSender;

// Where the frames of a run go, whatever their source: each one sent as a datagram, a failed
// send reported (FailureReport) and, once, that a broadcast address needs --broadcast; each one
// recorded where asked, sent or not, so the recording holds what the program meant to send; the
// last one kept; a progress line every kProgressInterval datagrams. A recording cut short is said
// at the first pass that sees it. It lives for the whole run, across controllers; the sender and
// the recorder outlive it.
class StreamSink {
 public:
  static constexpr std::int64_t kProgressInterval = 100;

  // recorder is open, or null without --record; recordPath names it in the lines.
  StreamSink(UdpSender& sender, Recorder* recorder, const char* recordPath, bool broadcastAllowed);
  StreamSink(const StreamSink&) = delete;
  StreamSink& operator=(const StreamSink&) = delete;

  // One pass's datagram. Allocates only the first time.
  void send(const ChannelFrame& frame);

  // The run's last datagram: sent, recorded and counted as send() does, but a failure is left to
  // the caller to say, with the system's code in lastError() (0 for none); false then.
  bool sendLast(const ChannelFrame& frame);
  int lastError() const;

  // The last frame sent; empty before the first.
  const ChannelFrame& last() const { return last_; }

  // Says the failures still untold and a cut that no pass saw; the run's end calls it.
  void finish();

 private:
  bool deliver(const ChannelFrame& frame);  // sends, records, keeps and counts
  void tellCut();

  UdpSender& sender_;
  Recorder* const recorder_;  // null without --record
  const char* recordPath_;
  ChannelFrame last_;
  FailureReport failures_;
  bool hinted_;             // asked whether a refusal was a broadcast one, or --broadcast was given
  bool cutTold_ = false;    // that the recording was cut short
  std::int64_t count_ = 0;  // 64 bits: never wraps, whatever the frequency and run time
};
