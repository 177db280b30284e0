#include "sender/StreamSink.h"

#include <chrono>
#include <cinttypes>

#include "console/Console.h"
#include "net/UdpSender.h"
#include "record/Recorder.h"
#include "sender/MavlinkLink.h"

StreamSink::StreamSink(UdpSender& sender, Recorder* recorder, const char* recordPath,
                       bool broadcastAllowed, MavlinkLink* link)
    : sender_(sender),
      recorder_(recorder),
      link_(link),
      recordPath_(recordPath),
      hinted_(broadcastAllowed) {}

bool StreamSink::deliver(const ChannelFrame& frame, ChannelMask fed, bool last) {
  bool sent = false;
  if (link_ != nullptr) {
    sent = link_->send(frame, fed, last);
  } else {
    sent = last ? sender_.sendLast(frame) : sender_.send(frame);
  }
  if (recorder_ != nullptr) {
    recorder_->record(Recorder::Clock::now(), frame.data());
    if (!cutTold_ && recorder_->cut()) {
      tellCut();
    }
  }
  if (&frame != &last_) {
    last_ = frame;  // the storage is reused after the first pass
  }
  lastFed_ = fed;
  ++count_;
  if (count_ % kProgressInterval == 0) {
    printLine(ConsoleStream::Output, "Sent %" PRId64 " packets", count_);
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
  if (!hinted_ && sender_.refusedLikeABroadcast()) {
    hinted_ = true;  // asked once: the answer stays while the destination does
    if (sender_.sendsToBroadcast()) {
      printLine(ConsoleStream::Error, "A broadcast address needs --broadcast");
    }
  }
}

bool StreamSink::sendLast(const ChannelFrame& frame, ChannelMask fed) {
  failures_.finish();  // what failed before comes first
  return !destined() || deliver(frame, fed, true);
}

bool StreamSink::destined() const { return link_ == nullptr || sender_.answering(); }

int StreamSink::lastError() const { return sender_.lastError(); }

bool StreamSink::sendRelease() { return link_ == nullptr || !destined() || link_->sendRelease(); }

void StreamSink::finish() {
  failures_.finish();
  if (recorder_ != nullptr && !cutTold_ && recorder_->cut()) {
    tellCut();
  }
}

void StreamSink::tellCut() {
  printLine(ConsoleStream::Error, "Recording %s cut short: %s", recordPath_,
            recorder_->cutReason().c_str());
  cutTold_ = true;
}
