/*
 * Ends a recording and accounts for it: finish() finishes the recorder, then says how many frames
 * of each kind were left out and whether the file was kept. Without a recorder it says nothing and
 * returns true.
 */
#include "monitor/SenderRecording.h"

#include "console/Console.h"
#include "monitor/Sources.h"

namespace joystick_udp {

void SenderRecording::sayCut() {
  sayLine(ConsoleStream::Error, "Recording %s cut short: %s", path_,
          recorder_->cutReason().c_str());
  cutSaid_ = true;
}

bool SenderRecording::finish() {
  if (recorder_ == nullptr) {
    return true;
  }
  const bool complete = recorder_->finish();
  // A cut said while recording is not said again.
  if (!complete && !cutSaid_) {
    sayCut();
  }
  const char* const path = path_;
  // A count above zero means a first sender was heard, so sender_ is set.
  if (otherSenders_ > 0) {
    char sender[kSourceTextSize];
    sourceText(sender_, sender);
    sayLine(ConsoleStream::Error, "Left out of %s: %llu frame(s) from senders other than %s", path,
            static_cast<unsigned long long>(otherSenders_), sender);
  }
  // The count covers all other sizes, but the line names only the latest.
  if (otherCounts_ > 0) {
    sayLine(ConsoleStream::Error,
            "Left out of %s: %llu frame(s) of %d channels, as it takes frames of %d "
            "(--channels)",
            path, static_cast<unsigned long long>(otherCounts_), otherChannels_, channels_);
  }
  if (outOfRange_ > 0) {
    sayLine(ConsoleStream::Error, "Left out of %s: %llu frame(s) with values outside 1000..2000",
            path, static_cast<unsigned long long>(outOfRange_));
  }
  if (!recorder_->kept()) {
    sayLine(ConsoleStream::Output, "Recording %s holds no frame, and is not kept", path);
  }
  return complete;
}

}  // namespace joystick_udp
