#pragma once

#include <cstdint>
#include <string>

#include "console/Console.h"
#include "failsafe/Failsafe.h"
#include "failsafe/SafeStart.h"
#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"

// A source held back by --safe-start: once armed (at the start, and for each controller that
// --reconnect opens), no frame of it goes out until every channel named reads inside its range.
// Meanwhile each frame it gives is what goes out while the stream is not live (notLiveFrame: the
// failsafe frame for values, the last frame sent for hold), or is withheld (Take::Withheld) when
// that is nothing; and a controller lost meanwhile leaves no frame of SDL's. It says once what it
// waits for, and once when the frames go live. Unarmed, or without --safe-start, it passes
// everything on.
//
// The source, the choices and the last frame sent (the sink's) outlive it.
template <typename Source>
class SafeStartSource {
 public:
  SafeStartSource(Source& source, const SafeStart& safeStart, const Failsafe& failsafe,
                  const ChannelFrame& lastSent)
      : source_(source), safeStart_(safeStart), failsafe_(failsafe), lastSent_(lastSent) {}
  SafeStartSource(const SafeStartSource&) = delete;
  SafeStartSource& operator=(const SafeStartSource&) = delete;

  void arm() {
    holding_ = safeStart_.any();
    told_ = false;
  }

  // As a controller reads, and as a recording gives its next frame.
  Take read(ChannelFrame& frame) { return hold(source_.read(frame), frame); }
  Take next(ChannelFrame& frame, std::int64_t& atNs, std::int64_t nowNs) {
    return hold(source_.next(frame, atNs, nowNs), frame);
  }
  std::intptr_t readyHandle() const { return source_.readyHandle(); }

 private:
  Take hold(Take take, ChannelFrame& frame) {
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
      if (told_) {
        printLine(ConsoleStream::Output, "Sending live frames");
      }
      return take;
    }
    if (!told_) {
      printLine(ConsoleStream::Output, "Waiting for %s", safeStart_.outside(frame).c_str());
      told_ = true;
    }
    return notLiveFrame(failsafe_, lastSent_, frame) ? Take::Frame : Take::Withheld;
  }

  Source& source_;
  const SafeStart& safeStart_;
  const Failsafe& failsafe_;
  const ChannelFrame& lastSent_;
  bool holding_ = false;
  bool told_ = false;  // what it waits for has been said
};
