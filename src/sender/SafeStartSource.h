#pragma once

#include <cstdint>
#include <string>

#include "console/Console.h"
#include "failsafe/Failsafe.h"
#include "failsafe/SafeStart.h"
#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"

namespace joystick_udp {

// A source held back by --safe-start: once armed (at the start, and for each controller that
// --reconnect opens), no frame of it goes out until every channel named reads inside its range.
// Meanwhile each frame it gives is what goes out while the stream is not live (notLiveFrame: the
// failsafe frame for values, the last frame sent for hold), or is withheld (Take::Withheld) when
// that is nothing; and a controller lost meanwhile leaves no frame of SDL's. It says once what it
// waits for, and once when the frames go live. Unarmed, or without --safe-start, it passes
// everything on.
//
// The source, the choices and the last frame sent with its channels that carry an input (the
// sink's) outlive it.
template <typename Source>
class SafeStartSource {
 public:
  SafeStartSource(Source& source, const SafeStart& safeStart, const Failsafe& failsafe,
                  const ChannelFrame& lastSent, const ChannelMask& lastFed)
      : source_(source),
        safeStart_(safeStart),
        failsafe_(failsafe),
        lastSent_(lastSent),
        lastFed_(lastFed) {}
  SafeStartSource(const SafeStartSource&) = delete;
  SafeStartSource& operator=(const SafeStartSource&) = delete;

  void arm() {
    holding_ = safeStart_.any();
    said_ = false;
  }

  // As a controller reads, and as a recording gives its next frame.
  Take read(ChannelFrame& frame) { return hold(source_.read(frame), frame); }
  Take next(ChannelFrame& frame, std::int64_t& atNs, std::int64_t nowNs) {
    return hold(source_.next(frame, atNs, nowNs), frame);
  }
  std::intptr_t readyHandle() const { return source_.readyHandle(); }
  // The channels of the frame last given that carry an input: the source's, or while it holds,
  // those of what goes out in its place.
  ChannelMask fed() const { return notLive_ ? notLiveFed_ : source_.fed(); }

 private:
  Take hold(Take take, ChannelFrame& frame) {
    notLive_ = false;
    if (!holding_) {
      return take;
    }
    if (take == Take::Recentred) {
      return Take::Unplugged;  // not a frame the user let go
    }
    if (take != Take::Frame) {
      return take;
    }
    if (safeStart_.inside(frame)) {
      holding_ = false;
      if (said_) {
        sayLine(ConsoleStream::Output, "Sending live frames");
      }
      return take;
    }
    if (!said_) {
      sayLine(ConsoleStream::Output, "Waiting for %s", safeStart_.outside(frame).c_str());
      said_ = true;
    }
    notLive_ = notLiveFrame(failsafe_, lastSent_, lastFed_, frame, notLiveFed_);
    return notLive_ ? Take::Frame : Take::Withheld;
  }

  Source& source_;
  const SafeStart& safeStart_;
  const Failsafe& failsafe_;
  const ChannelFrame& lastSent_;
  const ChannelMask& lastFed_;
  bool holding_ = false;
  bool notLive_ = false;  // the frame last given is what goes out in the source's place
  ChannelMask notLiveFed_ = kNoChannels;
  bool said_ = false;  // what it waits for has been said
};

}  // namespace joystick_udp
