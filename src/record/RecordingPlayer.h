#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"
#include "record/RecordingReader.h"

namespace joystick_udp {

// A recording played back as a controller's stand-in: each of its frames once, in file order,
// with its time on the replay's schedule, from 0 at the replay's start. The channels the file
// does not carry rest at 1500. With a loop the rounds follow one another for ever, each as long
// as the last frame's time plus the gap before it, so a recording made at a steady rate loops at
// that rate, and at least the shortest round open() was given, so a loop of a round that short
// never floods. A replay that has fallen behind by more than a round skips whole rounds, by
// arithmetic.
//
// A regular file is read through once first, so that nothing is sent from a file with a fault
// in it, and then read as it is played, through a buffer of a fixed size; the replay ends where
// that check ended, should the file grow meanwhile. A stream (standard input, a FIFO) is read as
// it comes: a fault ends it at its line, and it ends when the input does.
class RecordingPlayer {
 public:
  RecordingPlayer() = default;
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  // Opens the file and, unless it is a stream, reads it through; false with what is wrong with
  // it, its line included. A stream cannot loop.
  bool open(const char* path, bool loop, std::int64_t shortestRoundNs, std::string& why);

  bool stream() const { return reader_.stream(); }
  // What the check found of a file: the frames, the channels of each, the last frame's time.
  std::size_t frames() const { return frames_; }
  int channels() const { return reader_.channels(); }
  std::int64_t lastNanoseconds() const { return lastTime_; }
  // The torn last line that was left out, or 0: found by the check of a file, or at a stream's
  // end.
  std::size_t tornLine() const { return reader_.tornLine(); }

  // The next frame and its time on the schedule, in nanoseconds: Frame; Ended after the last (a
  // file's never with a loop); Failed with failure() saying what; Pending for a stream whose next
  // line has not come (readyHandle() is ready once more has). nowNs is where the schedule stands,
  // for a loop that has fallen behind.
  Take next(ChannelFrame& frame, std::int64_t& atNs, std::int64_t nowNs);
  std::intptr_t readyHandle() const { return reader_.readyHandle(); }
  const std::string& failure() const { return failure_; }
  // The channels of each frame that carry an input: those the recording holds.
  ChannelMask fed() const { return firstChannels(channels()); }

 private:
  bool newRound(std::int64_t nowNs);  // the next round of a loop; false on a fault

  RecordingReader reader_;
  bool loop_ = false;
  std::size_t frames_ = 0;     // in a file, by its check; 0 for a stream
  std::int64_t lastTime_ = 0;  // of a file's last frame
  std::int64_t round_ = 0;     // a loop's length
  std::int64_t offset_ = 0;    // the round's start on the schedule
  std::size_t inRound_ = 0;    // frames given in this round
  std::array<std::uint16_t, kFrameChannels> values_{};
  std::string failure_;
};

}  // namespace joystick_udp
