#pragma once

#include <cstdint>
#include <vector>

#include "frame/ChannelFrame.h"
#include "frame/ControllerInputs.h"
#include "profile/Profile.h"

namespace joystick_udp {

// Shapes the frame by a profile, pass after pass: each channel that a line gives is made from the
// controllers' inputs; the others are left as the frame holds them. It keeps what toggles,
// switches and accumulators hold between passes. Whenever a controller is opened (the same one
// plugged in again too, ControllerInputs::opened) its accumulators start at their lowest and a
// button held as it comes is no press; a controller other than the last one in its place
// (ControllerInputs::device) also starts its toggles released and its switches at their first
// value, while the same one keeps them, so that a dropout changes no flight mode. Allocates only
// when it is made; the profile may go once it is.
class Shaper {
 public:
  // periodNs: the run's period; an accumulator moves no further in one pass than two periods
  // (or two milliseconds) allow, so that a pass after a stall makes no jump.
  Shaper(const Profile& profile, std::int64_t periodNs);
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  // How far a pass must read into a controller: its first axes, buttons and hats.
  struct Reach {
    int axes = 0;
    int buttons = 0;
    int hats = 0;
  };
  Reach reach(int controller) const;

  // Whether shape() needs the time: some channel is an accumulator's.
  bool timed() const { return timed_; }

  // Shapes the frame (kFrameChannels long) from the inputs of each controller of the profile, in
  // its order. nowNs: a steady clock's time, read only where timed(). Returns the channels given
  // that carry an input: a constant's always, another's while its controller is open and has the
  // input (fed()).
  ChannelMask shape(const ControllerInputs* inputs, ChannelFrame& frame, std::int64_t nowNs);

  // The channels that the profile's lines give, fed or not.
  ChannelMask given() const { return given_; }

 private:
  struct Latch {
    bool started = false;
    std::uint32_t opened = 0;     // the controller's, when this last started
    std::uint32_t device = 0;     // the controller's, when what it latches started
    bool on = false;              // a toggle's
    bool pressed = false;         // a toggle's or a step's button, at the last pass
    std::size_t position = 0;     // a switch's
    double held = -1;             // an accumulator's travel
    std::int64_t atNs = 0;        // when the accumulator last moved
    std::size_t firstButton = 0;  // where a select's buttons start in pressed_
  };

  // A controller opened: afresh keeps nothing, else what it latches is kept.
  void start(const ChannelRule& rule, Latch& latch, const ControllerInputs& inputs,
             std::int64_t nowNs, bool afresh);
  std::uint16_t value(const ChannelRule& rule, Latch& latch, const ControllerInputs& inputs,
                      std::int64_t nowNs);

  std::vector<ChannelRule> rules_;
  std::vector<Latch> latches_;  // one per rule
  std::vector<bool> pressed_;   // the select switches' buttons at the last pass
  std::vector<Reach> reach_;    // one per controller
  std::int64_t longestStepNs_;
  ChannelMask given_ = kNoChannels;
  bool timed_ = false;
};

// Whether the controller has the input: an axis, a button or a hat it has (on a gamepad, one its
// mapping has); none while it is not open.
bool fed(const ControllerInputs& inputs, const ProfileInput& input);

}  // namespace joystick_udp
