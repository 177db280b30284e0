#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// What the receiver gets when the controller goes away (--failsafe), as a radio transmitter lets
// its user choose: nothing more (quiet, as without the option), the last frame again while the
// program waits for the controller (hold), or the last frame with some channels set to values of
// the user's (a list of CHANNEL=VALUE, such as axis2=1000), sent at the rate while the stream is
// not live and as the last frame when the program ends, however it ends. Channels are named by
// their names (ChannelNames.h).
struct Failsafe {
  enum class Mode { Quiet, Hold, Values };
  Mode mode = Mode::Quiet;
  const char* text = "";                   // as the command line gave it
  std::array<bool, kFrameChannels> set{};  // the channels the values replace
  std::array<std::uint16_t, kFrameChannels> values{};

  // The last frame sent, with the values in place.
  void apply(ChannelFrame& frame) const {
    for (std::size_t channel = 0; channel < set.size() && channel < frame.size(); ++channel) {
      if (set[channel]) {
        frame[channel] = values[channel];
      }
    }
  }
};

// Reads --failsafe's text: "quiet", "hold", or CHANNEL=VALUE[,CHANNEL=VALUE...] with values
// 1000..2000, each channel once, each among the first channels that a datagram carries. false
// with why not, in words ("axis9 is no channel", "button0 is not sent with --channels 8").
bool readFailsafe(const char* text, int channels, Failsafe& failsafe, std::string& why);

// What goes out while the stream is not live, for the sender and the guard alike: before the
// first frame, while the controller or the sender is away, during a safe start. For values, the
// last frame sent with the values in place, or before any was sent a frame of 1500s (no input)
// with them; for hold, the last frame sent itself; nothing (false) for quiet, and for hold before
// any frame was sent. fed says which of its channels carry an input: for values only theirs (no
// input feeds the others while the stream is not live), for hold those of the last frame
// (lastFed).
bool notLiveFrame(const Failsafe& failsafe, const ChannelFrame& last, ChannelMask lastFed,
                  ChannelFrame& frame, ChannelMask& fed);
// The same where the frame's channels are not told apart (the guard's).
bool notLiveFrame(const Failsafe& failsafe, const ChannelFrame& last, ChannelFrame& frame);

// Says the values' frame going out, for the sender and the guard alike: "Sending the failsafe
// frame<when>: <values>, the other channels <others>", where when is "" or says until what, and
// others is "at 1500" before any frame, else as the last one had them.
void sayFailsafeFrame(const Failsafe& failsafe, const char* when, const char* others);

// What a run's end sends last, once: the values' frame (notLiveFrame), and nothing for hold and
// quiet, which have no frame of their own to end with.
inline bool sentAtTheEnd(const Failsafe& failsafe) {
  return failsafe.mode == Failsafe::Mode::Values;
}

}  // namespace joystick_udp
