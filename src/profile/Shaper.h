#pragma once

#include <cstdint>
#include <vector>

#include "frame/ChannelFrame.h"
#include "frame/ControllerInputs.h"
#include "profile/Profile.h"

// Shapes the frame by a profile, pass after pass: each channel that a line gives is made from the
// controllers' inputs; the others are left as the frame holds them. It keeps what toggles,
// switches and accumulators hold between passes, and starts those of a controller afresh whenever
// a new one is opened in its place (ControllerInputs::opened): a toggle released, a switch at its
// first value, an accumulator at its lowest, and a button held meanwhile no press. Allocates only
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
  // its order. nowNs: a steady clock's time, read only where timed().
  void shape(const ControllerInputs* inputs, ChannelFrame& frame, std::int64_t nowNs);

 private:
  struct Latch {
    bool started = false;
    std::uint32_t opened = 0;     // the controller's, when this started
    bool on = false;              // a toggle's
    bool pressed = false;         // a toggle's or a step's button, at the last pass
    std::size_t position = 0;     // a switch's
    double held = -1;             // an accumulator's travel
    std::int64_t atNs = 0;        // when the accumulator last moved
    std::size_t firstButton = 0;  // where a select's buttons start in pressed_
  };

  void start(const ChannelRule& rule, Latch& latch, const ControllerInputs& inputs,
             std::int64_t nowNs);
  std::uint16_t value(const ChannelRule& rule, Latch& latch, const ControllerInputs& inputs,
                      std::int64_t nowNs);

  std::vector<ChannelRule> rules_;
  std::vector<Latch> latches_;  // one per rule
  std::vector<bool> pressed_;   // the select switches' buttons at the last pass
  std::vector<Reach> reach_;    // one per controller
  std::int64_t longestStepNs_;
  bool timed_ = false;
};
