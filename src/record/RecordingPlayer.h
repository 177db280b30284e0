#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"
#include "record/RecordingReader.h"

// A recording played back as a controller's stand-in: the state at any moment is the last frame of
// the file whose time has come, counted on an absolute schedule from the first read, so a long
// replay never drifts. Before the first frame's time every channel rests at 1500, and channels the
// file does not carry always do. Call open() once, then read() once per pass: the read at which the
// last frame's time has come gives it as the last, and the source has ended. With a loop, the file
// starts again from the top instead, for ever: a round lasts from 0 to the last frame's time plus
// the gap before it, so a recording made at a steady rate loops at that rate; a file of one frame
// holds it.
//
// The file is read as it is played, through a buffer of a fixed size; open() reads it through
// once first, so that nothing is sent from a file with a fault in it.
class RecordingPlayer {
 public:
  using Clock = std::chrono::steady_clock;

  RecordingPlayer() = default;
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  // Reads the whole file once; false with what is wrong with it, its line included.
  bool open(const char* path, bool loop, std::string& why);

  // What open() found: the frames, the channels of each, the last frame's time.
  std::size_t frames() const { return frames_; }
  int channels() const { return reader_.channels(); }
  std::int64_t lastNanoseconds() const { return lastTime_; }

  // The torn last line that the file's check left out, or 0.
  std::size_t tornLine() const { return reader_.tornLine(); }

  // The state now: a Frame, the LastFrame once the last frame's time has come (never with a
  // loop), or Failed after a fault that a file changed while it is played shows, with failure()
  // saying what, as open() says it.
  Take read(ChannelFrame& frame) { return readAt(Clock::now(), frame); }
  // The same at a given moment; moments never go back.
  Take readAt(Clock::time_point now, ChannelFrame& frame);
  const std::string& failure() const { return failure_; }

 private:
  bool advance();  // the next frame into next_; false at the end of the file or on a fault

  RecordingReader reader_;
  bool loop_ = false;
  std::size_t frames_ = 0;
  std::int64_t lastTime_ = 0;  // of the last frame
  std::int64_t round_ = 0;     // a loop's length: the last time and the gap before it
  bool started_ = false;       // the first read fixes the start
  Clock::time_point start_{};
  std::int64_t offset_ = 0;                           // the round's start, from the start
  std::array<std::uint16_t, kFrameChannels> now_{};   // the frame whose time has come last
  std::array<std::uint16_t, kFrameChannels> next_{};  // the one after it, if pending_
  std::int64_t nextTime_ = 0;                         // next_'s time, the round's offset added
  bool pending_ = false;
  bool ended_ = false;  // the last frame was given; the next read fails
  std::string failure_;
};
