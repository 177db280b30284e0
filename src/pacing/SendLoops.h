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
      break;
  }
  return StreamEnd::Ended;
}

// One datagram per pass, then a pause of the period.
template <typename Source, typename Sink>
StreamEnd sendEveryPeriod(Source& source, Sink& sink, ChannelFrame& frame, std::int64_t periodMs,
                          const Stop& stop) {
  if (stop.requested()) {
    return StreamEnd::Stopped;
  }
  for (;;) {
    const Take take = source.read(frame);
    if (!gaveFrame(take)) {
      return streamEndOf(take);
    }
    sink.send(frame);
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
    if (!gaveFrame(take)) {
      return streamEndOf(take);
    }
    if (looks.due(!sameChannels(frame, sent, channels))) {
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
