#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"
#include "pacing/LookSchedule.h"
#include "pacing/Pause.h"
#include "pacing/Slots.h"
#include "stop/Stop.h"

namespace joystick_udp {

// The loops that stream frames from a source to a sink. A Source has Take read(ChannelFrame&) and
// ChannelMask fed(), the channels of the frame it gave that carry an input; a Sink has void
// send(const ChannelFrame&, ChannelMask fed). Each loop runs until the source ends or a stop comes,
// and says which: what goes out last, and what the run says, is decided where the end is.

// How a run ends: as the source said (Recentred with the frame SDL gave the lost controller in the
// loop's frame; Finished once a recording's last frame went out), by a stop from outside, or
// before any stream, when the source could not be opened (it said why).
enum class End { Recentred, Unplugged, Finished, Failed, Stopped, NotOpened };

inline End endOf(Take take) {
  switch (take) {
    case Take::Recentred:
      return End::Recentred;
    case Take::Unplugged:
      return End::Unplugged;
    case Take::Failed:
      return End::Failed;
    case Take::Frame:
    case Take::Finished:
    case Take::Pending:
    case Take::Withheld:
      break;
  }
  return End::Finished;
}

// Whether the source gave something to go on with: a frame to send, or one it keeps back.
inline bool goesOn(Take take) { return take == Take::Frame || take == Take::Withheld; }

// One datagram per pass (none for a frame withheld), then a pause of the period.
template <typename Source, typename Sink>
End sendEveryPeriod(Source& source, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                    const Stop& stop) {
  if (stop.requested()) {
    return End::Stopped;
  }
  for (;;) {
    const Take take = source.read(frame);
    if (!goesOn(take)) {
      return endOf(take);
    }
    if (take == Take::Frame) {
      sink.send(frame, source.fed());
    }
    if (!pauseFor(periodMs, &stop)) {
      return End::Stopped;
    }
  }
}

// Whether the channels a datagram carries are the same in both frames.
inline bool sameChannels(const ChannelFrame& a, const ChannelFrame& b, int channels) {
  const auto count = static_cast<std::size_t>(channels);
  return a.size() >= count && b.size() >= count &&
         std::equal(a.begin(), a.begin() + channels, b.begin());
}

// A look every LookSchedule::kLook: a frame whose sent channels differ from the last one sent (in
// their values, or in which carry an input) goes out at once, and the last one again once the
// floor has passed. The first look always sends.
template <typename Source, typename Sink>
End sendOnChange(Source& source, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                 int channels, const Stop& stop) {
  ChannelFrame sent;  // empty until the first send; its storage is reused after that
  ChannelMask sentFed = kNoChannels;
  LookSchedule looks(LookSchedule::Clock::now(), std::chrono::milliseconds(periodMs));
  if (stop.requested()) {
    return End::Stopped;
  }
  for (;;) {
    const Take take = source.read(frame);
    if (!goesOn(take)) {
      return endOf(take);
    }
    const ChannelMask fed = source.fed();
    if (take == Take::Frame &&
        looks.due(!sameChannels(frame, sent, channels) || (fed ^ sentFed) != kNoChannels)) {
      sink.send(frame, fed);
      sent = frame;
      sentFed = fed;
      looks.sent();
    }
    looks.next(LookSchedule::Clock::now());
    if (!pauseUntil(looks.at(), &stop)) {
      return End::Stopped;
    }
  }
}

// Calls look() every lookEvery until it is true (true), or until a stop comes (false). With
// repeating, again() is called at the rate of the period on a grid of its own from one period on
// (a period of 0 or less: every millisecond), until it returns false. Both keep to their slots
// (nextSlot): a look that took long is followed by the next slot still to come.
template <typename Look, typename Again>
bool awaitSource(Look look, Again again, bool repeating, std::chrono::milliseconds lookEvery,
                 std::int64_t periodMs, const Stop& stop) {
  using Clock = std::chrono::steady_clock;
  const auto rate = std::chrono::milliseconds(std::max<std::int64_t>(periodMs, 1));
  Clock::time_point nextLook = Clock::now();
  Clock::time_point nextAgain = nextLook + rate;
  while (!look()) {
    nextLook = nextSlot(nextLook, lookEvery, Clock::now());
    for (Clock::time_point now = Clock::now(); now < nextLook; now = Clock::now()) {
      if (repeating && now >= nextAgain) {
        repeating = again();
        nextAgain = nextSlot(nextAgain, rate, now);
      }
      if (!pauseUntil(repeating ? std::min(nextLook, nextAgain) : nextLook, &stop)) {
        return false;
      }
    }
    if (stop.requested()) {
      return false;
    }
  }
  return true;
}

// How late a recording's frame may go out before the schedule moves with it: more than the
// system's own lateness in waking a thread, far less than a gap between two frames of a stream.
inline constexpr std::chrono::milliseconds kReplayLateness{5};

// A recording's frames, each once, in its order, at its time on a schedule from the first look,
// so that the datagrams are the same on every run: a Recording has Take next(ChannelFrame&,
// std::int64_t& atNs, std::int64_t nowNs), std::intptr_t readyHandle() and ChannelMask fed()
// (RecordingPlayer).
// Frames with equal times go out back to back. A frame more than kReplayLateness late (a stream
// whose writer lags or stalls, a machine that stalled) goes out at once and moves the schedule
// with it, so the frames after it keep their spacing: lateness delays the rest, and never makes
// a burst to catch up; lateness within it is taken back, so a long replay does not drift.
//
// Where the recording leaves a gap, the last frame goes out again at the period meanwhile, as a
// live sender's would, on slots counted from it (nextSlot): at a fixed rate only where the gap
// exceeds one and a half periods, so that a recording replayed at the rate it was made sends
// exactly its frames; with --on-change (onChange) a frame that changes no sent channel is not
// sent, and the period is the floor, as live. A period of 0 or less repeats nothing at a fixed
// rate, and is a floor of a millisecond on change. While a recording read as it comes has no next
// frame yet, the last one goes out again once its slot has passed by half a period (a look on
// change) with nothing come, so that a line a little late is no gap. A frame withheld
// (Take::Withheld) sends nothing, and its time passes as the recording's.
namespace detail {

// sendRecording()'s schedule and what it last sent.
template <typename Recording, typename Sink>
class RecordingSend {
 public:
  using Clock = std::chrono::steady_clock;
  using nanoseconds = std::chrono::nanoseconds;

  RecordingSend(Recording& recording, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                bool onChange, int channels, const Stop& stop)
      : recording_(recording),
        sink_(sink),
        frame_(frame),
        period_(std::chrono::milliseconds(periodMs)),
        floor_(onChange ? std::max<nanoseconds>(period_, std::chrono::milliseconds(1)) : period_),
        repeats_(floor_.count() > 0),
        grace_(onChange ? nanoseconds(LookSchedule::kLook) : period_ / 2),
        onChange_(onChange),
        channels_(channels),
        stop_(stop) {}

  End run() {
    if (stop_.requested()) {
      return End::Stopped;
    }
    for (;;) {
      std::int64_t atNs = 0;
      Take take = Take::Pending;
      if (!nextTake(take, atNs)) {
        return End::Stopped;
      }
      if (!goesOn(take)) {
        return endOf(take);
      }
      const Clock::time_point due = dueOf(atNs);
      // A frame withheld sends nothing, but its time passes as the recording's.
      const bool went = take == Take::Withheld ? pauseUntil(due, &stop_) : repeatAndSend(due);
      if (!went) {
        return End::Stopped;
      }
    }
  }

 private:
  // Takes the next frame. Fed as live while the input is quiet; looked at again once more has
  // come. The next line may come a little after its slot, so a repeat waits the grace: a gap of
  // one and a half periods at a fixed rate, as a file's, and a look on change, as live. false on
  // a stop.
  bool nextTake(Take& take, std::int64_t& atNs) {
    take = recording_.next(frame_, atNs, (Clock::now() - start_).count());
    while (take == Take::Pending) {
      const bool repeating = anySent_ && repeats_;
      if (!pauseUntilOr(repeating ? again_ + grace_ : Clock::now() + std::chrono::seconds(1),
                        recording_.readyHandle(), stop_)) {
        return false;
      }
      const Clock::time_point now = Clock::now();
      if (repeating && now >= again_ + grace_) {
        sink_.send(sent_, sentFed_);
        again_ = nextSlot(again_, floor_, now - grace_);
      }
      take = recording_.next(frame_, atNs, (now - start_).count());
    }
    return true;
  }

  // When the frame at that time is due; a late one moves the schedule with it.
  Clock::time_point dueOf(std::int64_t atNs) {
    const Clock::time_point due = start_ + nanoseconds(atNs);
    const Clock::time_point now = Clock::now();
    if (now - due > kReplayLateness) {
      start_ += now - due;
      return now;
    }
    return due;
  }

  // The last frame again before this one: on change at every floor before it, at a fixed rate
  // while at least half a period is left before it. Then this one at its time, unless on change
  // it changes nothing. false on a stop.
  bool repeatAndSend(Clock::time_point due) {
    if (anySent_ && repeats_) {
      while (onChange_ ? again_ < due : again_ <= due - period_ / 2) {
        if (!pauseUntil(again_, &stop_)) {
          return false;
        }
        sink_.send(sent_, sentFed_);
        again_ = nextSlot(again_, floor_, Clock::now());
      }
    }
    const ChannelMask fed = recording_.fed();
    if (onChange_ && anySent_ && sameChannels(frame_, sent_, channels_) && fed == sentFed_) {
      return true;
    }
    if (!pauseUntil(due, &stop_)) {
      return false;
    }
    sink_.send(frame_, fed);
    sent_ = frame_;
    sentFed_ = fed;
    anySent_ = true;
    again_ = due + floor_;
    return true;
  }

  Recording& recording_;
  Sink& sink_;
  ChannelFrame& frame_;
  const nanoseconds period_;
  const nanoseconds floor_;
  const bool repeats_;
  const nanoseconds grace_;
  const bool onChange_;
  const int channels_;
  const Stop& stop_;
  ChannelFrame sent_{};  // the last frame sent
  ChannelMask sentFed_ = kNoChannels;
  bool anySent_ = false;
  Clock::time_point again_{};  // the last frame's next slot, while anySent_ && repeats_
  Clock::time_point start_ = Clock::now();  // time 0 of the schedule, moved by late frames
};

}  // namespace detail

template <typename Recording, typename Sink>
End sendRecording(Recording& recording, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                  bool onChange, int channels, const Stop& stop) {
  return detail::RecordingSend<Recording, Sink>(recording, sink, frame, periodMs, onChange,
                                                channels, stop)
      .run();
}

}  // namespace joystick_udp
