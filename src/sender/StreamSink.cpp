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

bool StreamSink::deliver(const ChannelFrame& frame, bool last) {
  bool sent = false;
  if (link_ != nullptr) {
    const std::size_t size = link_->encode(frame, message_);
    sent = last ? sender_.sendLast(message_, size) : sender_.send(message_, size);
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
  ++count_;
  if (count_ % kProgressInterval == 0) {
    printLine(ConsoleStream::Output, "Sent %" PRId64 " packets", count_);
  }
  return sent;
}

void StreamSink::send(const ChannelFrame& frame) {
  if (!destined()) {
    return;
  }
  if (deliver(frame, false)) {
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

bool StreamSink::sendLast(const ChannelFrame& frame) {
  failures_.finish();  // what failed before comes first
  return !destined() || deliver(frame, true);
}

bool StreamSink::destined() const { return link_ == nullptr || sender_.answering(); }

int StreamSink::lastError() const { return sender_.lastError(); }

bool StreamSink::sendRelease() {
  if (link_ == nullptr || !destined()) {
    return true;
  }
  const std::size_t size = link_->encodeRelease(message_);
  return size == 0 || sender_.sendLast(message_, size);
}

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
