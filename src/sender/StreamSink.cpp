#include "sender/StreamSink.h"

#include <chrono>
#include <cinttypes>

#include "console/Console.h"
#include "net/UdpSender.h"
#include "record/Recorder.h"

StreamSink::StreamSink(UdpSender& sender, Recorder* recorder, const char* recordPath,
                       bool broadcastAllowed)
    : sender_(sender), recorder_(recorder), recordPath_(recordPath), hinted_(broadcastAllowed) {}

bool StreamSink::deliver(const ChannelFrame& frame) {
  const bool sent = sender_.send(frame);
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
  if (deliver(frame)) {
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
  return deliver(frame);
}

int StreamSink::lastError() const { return sender_.lastError(); }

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
