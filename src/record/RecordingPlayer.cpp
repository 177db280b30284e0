#include "record/RecordingPlayer.h"

#include <algorithm>

bool RecordingPlayer::open(const char* path, bool loop, std::string& why) {
  loop_ = loop;
  if (!reader_.open(path, why)) {
    return false;
  }
  std::int64_t time = 0;
  std::int64_t gap = 0;
  for (;;) {
    switch (reader_.next(time, next_.data(), why)) {
      case RecordingReader::Next::Bad:
        return false;
      case RecordingReader::Next::Frame:
        gap = frames_ > 0 ? time - lastTime_ : 0;
        lastTime_ = time;
        ++frames_;
        continue;
      case RecordingReader::Next::End:
        break;
    }
    break;
  }
  if (frames_ == 0) {
    why = "holds no frames";
    return false;
  }
  round_ = lastTime_ + gap;
  now_.fill(kChannelNeutral);
  if (!reader_.rewind(why)) {
    return false;
  }
  if (!advance()) {
    why = failure_;
    return false;
  }
  return true;
}

bool RecordingPlayer::advance() {
  std::int64_t time = 0;
  for (;;) {
    switch (reader_.next(time, next_.data(), failure_)) {
      case RecordingReader::Next::Frame:
        nextTime_ = offset_ + time;
        pending_ = true;
        return true;
      case RecordingReader::Next::Bad:
        pending_ = false;
        return false;
      case RecordingReader::Next::End:
        break;
    }
    // A round of no length (one frame, at 0) would start again at once, for ever: it holds.
    if (!loop_ || round_ == 0) {
      pending_ = false;
      return true;
    }
    offset_ += round_;
    if (!reader_.rewind(failure_)) {
      pending_ = false;
      return false;
    }
  }
}

Take RecordingPlayer::readAt(Clock::time_point now, ChannelFrame& frame) {
  if (ended_) {
    return Take::Ended;
  }
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  const std::int64_t elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_).count();
  bool faulty = false;
  while (pending_ && nextTime_ <= elapsed) {
    now_ = next_;
    faulty = !advance();
  }
  if (faulty) {
    ended_ = true;
    return Take::Failed;
  }
  // The last frame's time has come: this read gives it, and the source has ended.
  ended_ = !pending_ && !loop_;
  frame.assign(kFrameChannels, kChannelNeutral);  // reuses the storage after the first pass
  std::copy(now_.begin(), now_.begin() + channels(), frame.begin());
  return ended_ ? Take::LastFrame : Take::Frame;
}
