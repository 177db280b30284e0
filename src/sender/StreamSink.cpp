/*
 * Hands each frame of a run to the outlet, then to the recorder if there is one, keeps it as the
 * last frame and counts it. send() and sendLast() share deliver() for this and differ in what a
 * failure does: send() passes it to the failure report, sendLast() returns it to the caller.
 * Neither delivers a frame while the sender has no destination.
 */
#include "sender/StreamSink.h"

#include <chrono>
#include <cinttypes>
#include <cstring>

#include "console/Console.h"
#include "net/UdpSender.h"
#include "record/Recorder.h"
#include "sender/FrameOutlet.h"

namespace joystick_udp {

StreamSink::StreamSink(UdpSender& sender, FrameOutlet& outlet, Recorder* recorder,
                       const char* recordPath, bool broadcastAllowed)
    : sender_(sender),
      outlet_(outlet),
      recorder_(recorder),
      recordPath_(recordPath),
      hinted_(broadcastAllowed) {}

// The result speaks of the outlet alone: an empty frame never reaches it and gives false, yet is
// kept and counted like one that failed to go out.
bool StreamSink::deliver(const ChannelFrame& frame, ChannelMask fed, bool last) {
  const bool sent = !frame.empty() && outlet_.put(frame, fed, last);
  if (recorder_ != nullptr) {
    recorder_->record(Recorder::Clock::now(), frame.data());
    if (!cutSaid_ && recorder_->cut()) {
      sayCut();
    }
  }
  if (frame.size() == kFrameChannels && last_.size() == kFrameChannels) {
    // Every pass's frame is a whole one: a copy of a known size, which the compiler makes inline.
    std::memcpy(last_.data(), frame.data(), sizeof(std::uint16_t) * kFrameChannels);
  } else if (&frame != &last_) {
    last_ = frame;  // the storage is reused after the first pass
  }
  lastFed_ = fed;
  ++count_;
  if (count_ % kProgressInterval == 0) {
    sayLine(ConsoleStream::Output, "Sent %" PRId64 " packets", count_);
  }
  return sent;
}

void StreamSink::send(const ChannelFrame& frame, ChannelMask fed) {
  if (!destined()) {
    return;
  }
  if (deliver(frame, fed, false)) {
    failures_.passed();
    return;
  }
  failures_.failed(sender_.lastError());
  // hinted_ starts true when broadcasts are allowed, so the sender is asked only without
  // --broadcast, and only until a refusal first looks like a broadcast one.
  if (!hinted_ && sender_.refusedLikeABroadcast()) {
    hinted_ = true;  // asked once: the answer stays while the destination does
    if (sender_.sendsToBroadcast()) {
      sayLine(ConsoleStream::Error, "A broadcast address needs --broadcast");
    }
  }
}

bool StreamSink::sendLast(const ChannelFrame& frame, ChannelMask fed) {
  failures_.finish();  // what failed before comes first
  // No destination counts as success, so the caller has no failure to say for a frame with nowhere
  // to go.
  return !destined() || deliver(frame, fed, true);
}

bool StreamSink::destined() const { return sender_.answering(); }

int StreamSink::lastError() const { return sender_.lastError(); }

bool StreamSink::sendRelease() { return !destined() || outlet_.release(); }

bool StreamSink::takesSdlsLostFrame() const { return outlet_.takesSdlsLostFrame(); }

void StreamSink::finish() {
  failures_.finish();
  // Catches a cut that came after the last pass looked; cutSaid_ keeps one already said from being
  // repeated.
  if (recorder_ != nullptr && !cutSaid_ && recorder_->cut()) {
    sayCut();
  }
}

void StreamSink::sayCut() {
  sayLine(ConsoleStream::Error, "Recording %s cut short: %s", recordPath_,
          recorder_->cutReason().c_str());
  cutSaid_ = true;
}

}  // namespace joystick_udp
