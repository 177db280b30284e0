#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"
#include "pacing/LookSchedule.h"
#include "pacing/Pause.h"
#include "stop/Stop.h"

// The loops that stream frames from a source to a sink. A Source has Take read(ChannelFrame&); a
// Sink has void send(const ChannelFrame&). Each loop runs until the source ends or a stop comes,
// and says which: what goes out last, and what the run says, is decided where the end is.

// How a stream ended: as the source said (Recentred with the frame SDL gave the lost controller
// in the loop's frame), once its last frame went out, or by a stop from outside.
enum class StreamEnd { Recentred, Unplugged, Ended, Failed, Stopped };

// Whether the source gave a frame to send.
inline bool gaveFrame(Take take) { return take == Take::Frame || take == Take::LastFrame; }

inline StreamEnd streamEndOf(Take take) {
  switch (take) {
    case Take::Recentred:
      return StreamEnd::Recentred;
    case Take::Unplugged:
      return StreamEnd::Unplugged;
    case Take::Failed:
      return StreamEnd::Failed;
    case Take::Frame:
    case Take::LastFrame:
    case Take::Ended:
    case Take::Pending:
    case Take::Held:
      break;
  }
  return StreamEnd::Ended;
}

// One datagram per pass (none for a frame held back), then a pause of the period.
template <typename Source, typename Sink>
StreamEnd sendEveryPeriod(Source& source, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                          const Stop& stop) {
  if (stop.requested()) {
    return StreamEnd::Stopped;
  }
  for (;;) {
    const Take take = source.read(frame);
    if (!gaveFrame(take) && take != Take::Held) {
      return streamEndOf(take);
    }
    if (take != Take::Held) {
      sink.send(frame);
    }
    if (take == Take::LastFrame) {
      return StreamEnd::Ended;
    }
    if (!pauseFor(periodMs, &stop)) {
      return StreamEnd::Stopped;
    }
  }
}

// Whether the channels a datagram carries are the same in both frames.
inline bool sameChannels(const ChannelFrame& a, const ChannelFrame& b, int channels) {
  const auto count = static_cast<std::size_t>(channels);
  return a.size() >= count && b.size() >= count &&
         std::equal(a.begin(), a.begin() + channels, b.begin());
}

// A look every LookSchedule::kLook: a frame whose sent channels differ from the last one sent
// goes out at once, and the last one again once the floor has passed. The first look always
// sends.
template <typename Source, typename Sink>
StreamEnd sendOnChange(Source& source, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                       int channels, const Stop& stop) {
  ChannelFrame sent;  // empty until the first send; its storage is reused after that
  LookSchedule looks(LookSchedule::Clock::now(), std::chrono::milliseconds(periodMs));
  if (stop.requested()) {
    return StreamEnd::Stopped;
  }
  for (;;) {
    const Take take = source.read(frame);
    if (!gaveFrame(take) && take != Take::Held) {
      return streamEndOf(take);
    }
    if (take != Take::Held && looks.due(!sameChannels(frame, sent, channels))) {
      sink.send(frame);
      sent = frame;
      looks.sent();
    }
    if (take == Take::LastFrame) {
      return StreamEnd::Ended;
    }
    looks.next(LookSchedule::Clock::now());
    if (!pauseUntil(looks.at(), &stop)) {
      return StreamEnd::Stopped;
    }
  }
}

// Calls look() every lookEvery until it is true (true), or until a stop comes (false). With
// repeating, again() is called at the rate of the period on a grid of its own from one period on
// (a period of 0 or less: every millisecond), until it returns false.
template <typename Look, typename Again>
bool awaitSource(Look look, Again again, bool repeating, std::chrono::milliseconds lookEvery,
                 std::int64_t periodMs, const Stop& stop) {
  using Clock = std::chrono::steady_clock;
  const auto rate = std::chrono::milliseconds(std::max<std::int64_t>(periodMs, 1));
  Clock::time_point nextLook = Clock::now();
  Clock::time_point nextAgain = nextLook + rate;
  while (!look()) {
    nextLook += lookEvery;
    for (Clock::time_point now = Clock::now(); now < nextLook; now = Clock::now()) {
      if (repeating && now >= nextAgain) {
        repeating = again();
        do {
          nextAgain += rate;
        } while (nextAgain <= now);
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

// A recording's frames, each once, in its order, at its time on an absolute schedule from the
// first look, so that a long replay never drifts and the datagrams are the same on every run: a
// Recording has Take next(ChannelFrame&, std::int64_t& atNs, std::int64_t nowNs) and
// std::intptr_t readyHandle() (RecordingPlayer). Frames with equal times go out back to back; a
// late one at once. Where the recording leaves a gap, the last frame goes out again at the period
// meanwhile, as a live sender's would: at a fixed rate only where the gap exceeds one and a half
// periods, so that a recording replayed at the rate it was made sends exactly its frames; with
// --on-change (onChange) a frame that changes no sent channel is not sent, and the period is the
// floor, as live. A period of 0 or less repeats nothing at a fixed rate, and is a floor of a
// millisecond on change. While a recording read as it comes has no next frame yet, the last one
// goes out again once its period is up. A frame held back (Take::Held) sends nothing, and its
// time passes as the recording's.
template <typename Recording, typename Sink>
StreamEnd sendRecording(Recording& recording, Sink& sink, ChannelFrame& frame,
                        std::int64_t periodMs, bool onChange, int channels, const Stop& stop) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::nanoseconds;
  const nanoseconds period = std::chrono::milliseconds(periodMs);
  const nanoseconds floor =
      onChange ? std::max<nanoseconds>(period, std::chrono::milliseconds(1)) : period;
  const bool repeats = floor.count() > 0;
  ChannelFrame sent;  // the last frame sent; its storage is reused after the first
  bool anySent = false;
  nanoseconds again{};  // when the last frame goes out again, on the schedule
  const Clock::time_point start = Clock::now();
  if (stop.requested()) {
    return StreamEnd::Stopped;
  }
  for (;;) {
    std::int64_t atNs = 0;
    Take take = recording.next(frame, atNs, (Clock::now() - start).count());
    while (take == Take::Pending) {
      // Fed as live while the input is quiet; looked at again once more has come.
      const Clock::time_point until =
          anySent && repeats ? start + again : Clock::now() + std::chrono::seconds(1);
      if (!pauseUntilOr(until, recording.readyHandle(), stop)) {
        return StreamEnd::Stopped;
      }
      if (anySent && repeats && Clock::now() >= start + again) {
        sink.send(sent);
        again += floor;
      }
      take = recording.next(frame, atNs, (Clock::now() - start).count());
    }
    if (take == Take::Held) {
      // Nothing goes out for it, but its time passes as the recording's.
      if (!pauseUntil(start + nanoseconds(atNs), &stop)) {
        return StreamEnd::Stopped;
      }
      continue;
    }
    if (take != Take::Frame) {
      return streamEndOf(take);
    }
    const nanoseconds at(atNs);
    if (anySent && repeats) {
      // The last frame again before this one: on change at every floor before it, at a fixed
      // rate while at least half a period is left before it.
      while (onChange ? again < at : again <= at - period / 2) {
        if (!pauseUntil(start + again, &stop)) {
          return StreamEnd::Stopped;
        }
        sink.send(sent);
        again += floor;
      }
    }
    if (onChange && anySent && sameChannels(frame, sent, channels)) {
      continue;
    }
    if (!pauseUntil(start + at, &stop)) {
      return StreamEnd::Stopped;
    }
    sink.send(frame);
    sent = frame;
    anySent = true;
    again = at + floor;
  }
}
