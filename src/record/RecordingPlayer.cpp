/*
 * Turns recorded frames into a timed schedule. open() walks a whole file once to count its frames
 * and fix the length of a round, then rewinds; next() reads through the same reader again and adds
 * the round's start to each frame's time. For a stream frames_ stays 0, which is how next() tells
 * it from a checked file.
 */
#include "record/RecordingPlayer.h"

#include <algorithm>

namespace joystick_udp {

bool RecordingPlayer::open(const char* path, bool loop, std::int64_t shortestRoundNs,
                           std::string& why) {
  loop_ = loop;
  if (!reader_.open(path, why)) {
    return false;
  }
  if (reader_.stream()) {
    if (loop) {
      why = "is read as it comes, and --loop cannot start it again";
      return false;
    }
    return true;
  }
  std::int64_t time = 0;
  std::int64_t gap = 0;
  for (;;) {
    switch (reader_.next(time, values_.data(), why)) {
      case RecordingReader::Next::Bad:
        return false;
      case RecordingReader::Next::Frame:
        gap = frames_ > 0 ? time - lastTime_ : 0;
        lastTime_ = time;
        ++frames_;
        continue;
      case RecordingReader::Next::End:
      case RecordingReader::Next::Pending:
        break;
    }
    // Reached only at the end of the file, as a frame continues the loop from inside the switch.
    break;
  }
  if (frames_ == 0) {
    why = "holds no frames";
    return false;
  }
  // Frames at 0, 20 and 40 ms make a round of 60 ms, unless the shortest is longer. At least 1, as
  // newRound() divides by it.
  round_ = std::max(lastTime_ + gap, std::max<std::int64_t>(shortestRoundNs, 1));
  return reader_.rewind(why);
}

bool RecordingPlayer::newRound(std::int64_t nowNs) {
  offset_ += round_;
  if (nowNs >= offset_ + round_) {
    // With rounds of 60, a start of 60 and now at 200, this adds 120: the round starts at 180, the
    // one now falls in.
    offset_ += (nowNs - offset_) / round_ * round_;  // behind by whole rounds: they are skipped
  }
  inRound_ = 0;
  return reader_.rewind(failure_);
}

Take RecordingPlayer::next(ChannelFrame& frame, std::int64_t& atNs, std::int64_t nowNs) {
  std::int64_t time = 0;
  for (;;) {
    // A file ends where its check ended, whatever it holds now.
    const bool roundOver = frames_ > 0 && inRound_ == frames_;
    // Stays End when the round is over, so the reader is not asked for more.
    RecordingReader::Next got = RecordingReader::Next::End;
    if (!roundOver) {
      got = reader_.next(time, values_.data(), failure_);
    }
    switch (got) {
      case RecordingReader::Next::Frame:
        break;
      case RecordingReader::Next::Pending:
        return Take::Pending;
      case RecordingReader::Next::Bad:
        return Take::Failed;
      case RecordingReader::Next::End:
        if (!roundOver && frames_ > 0) {
          failure_ = "changed while it was replayed: it holds fewer frames than it did";
          return Take::Failed;
        }
        if (!loop_) {
          return Take::Finished;
        }
        if (!newRound(nowNs)) {
          return Take::Failed;
        }
        continue;
    }
    ++inRound_;
    atNs = offset_ + time;
    frame.assign(kFrameChannels, kChannelNeutral);  // reuses the storage after the first frame
    std::copy(values_.begin(), values_.begin() + channels(), frame.begin());
    return Take::Frame;
  }
}

}  // namespace joystick_udp
