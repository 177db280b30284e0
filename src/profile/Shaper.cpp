/*
 * Turns controller readings into channel values by the rules of a profile. The constructor copies
 * the rules, pairs each with a latch at the same index, and works out how far into each controller
 * a pass has to read. shape() then walks the rules: it restarts a latch whose controller was
 * opened or exchanged, has value() compute the channel, and asks lineFed() whether to mark it as
 * carried. Presses are found by comparing a button with its state at the pass before, so a restart
 * has to come ahead of value().
 */
#include "profile/Shaper.h"

#include <algorithm>

namespace joystick_udp {

namespace {

// Brings all kinds of input to one scale of travel, so that curves and press detection need not
// tell them apart. A hat's axis comes as a channel value and is scaled back: 500 above
// kChannelNeutral gives 1.
double travelOf(const ProfileInput& input, const ControllerInputs& inputs) {
  const auto index = static_cast<std::size_t>(input.index);
  switch (input.kind) {
    case ProfileInput::Kind::Axis:
      return axisTravel(inputs.axes[index]);
    case ProfileInput::Kind::Trigger:
      return triggerTravel(inputs.axes[index]);
    case ProfileInput::Kind::Button:
      return inputs.buttons[index] ? 1.0 : -1.0;
    case ProfileInput::Kind::HatDirection:
      return (inputs.hats[index] & input.direction) != 0 ? 1.0 : -1.0;
    case ProfileInput::Kind::HatX:
      return (hatToLeftRight(inputs.hats[index]) - kChannelNeutral) / 500.0;
    case ProfileInput::Kind::HatY:
      return (hatToUpDown(inputs.hats[index]) - kChannelNeutral) / 500.0;
  }
  return 0;
}

// Strictly above zero, so an input resting at exactly 0 counts as released.
bool pressedNow(const ProfileInput& input, const ControllerInputs& inputs) {
  return travelOf(input, inputs) > 0;
}

}  // namespace

namespace {

// A constant is an input of its own; a select is fed by any of its buttons (all on one
// controller), any other line by its input.
bool lineFed(const ChannelRule& rule, const ControllerInputs& inputs) {
  switch (rule.kind) {
    case ChannelRule::Kind::Constant:
      return true;
    case ChannelRule::Kind::Select:
      return std::any_of(rule.buttons.begin(), rule.buttons.end(),
                         [&inputs](const ProfileInput& button) { return fed(inputs, button); });
    case ChannelRule::Kind::Shaped:
    case ChannelRule::Kind::Toggle:
    case ChannelRule::Kind::Step:
      break;
  }
  return fed(inputs, rule.input);
}

}  // namespace

bool fed(const ControllerInputs& inputs, const ProfileInput& input) {
  switch (input.kind) {
    case ProfileInput::Kind::Axis:
    case ProfileInput::Kind::Trigger:
      return inputs.gamepad ? carries(inputs.mapped, input.index) : input.index < inputs.axisCount;
    case ProfileInput::Kind::Button:
      // In the mask the buttons follow the axes. The range is tested first, so an index past the
      // button channels never reaches carries().
      return inputs.gamepad ? input.index < kButtonChannels &&
                                  carries(inputs.mapped, kAxisChannels + input.index)
                            : input.index < inputs.buttonCount;
    case ProfileInput::Kind::HatDirection:
    case ProfileInput::Kind::HatX:
    case ProfileInput::Kind::HatY:
      return !inputs.gamepad && input.index < inputs.hatCount;
  }
  return false;
}

// The cap on an accumulator's step is fixed here: a period of 4 ms gives 8 ms, and a period of 0
// gives 2 ms.
Shaper::Shaper(const Profile& profile, std::int64_t periodNs)
    : rules_(profile.rules),
      latches_(profile.rules.size()),
      reach_(profile.controllers.size()),
      longestStepNs_(2 * std::max<std::int64_t>(periodNs, 1000000)) {
  const auto reaches = [this](const ProfileInput& input) {
    Reach& reach = reach_[static_cast<std::size_t>(input.controller)];
    // Triggers count as axes because travelOf() reads them from the same array. The count is one
    // more than the highest index: axis 3 needs four axes.
    int& count = input.kind == ProfileInput::Kind::Axis || input.kind == ProfileInput::Kind::Trigger
                     ? reach.axes
                 : input.kind == ProfileInput::Kind::Button ? reach.buttons
                                                            : reach.hats;
    count = std::max(count, input.index + 1);
  };
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const ChannelRule& rule = rules_[i];
    given_ |= channelBit(rule.channel);
    // A constant's input is only the default, and would otherwise make a pass read axis 0 of
    // controller 0.
    if (rule.kind == ChannelRule::Kind::Constant) {
      continue;
    }
    reaches(rule.input);
    if (rule.curve.radial) {
      reaches(rule.partner);
    }
    // Taken before this rule's buttons are added: after a select of two buttons, the next one
    // starts at 2.
    latches_[i].firstButton = pressed_.size();
    for (const ProfileInput& button : rule.buttons) {
      reaches(button);
      pressed_.push_back(false);
    }
    timed_ = timed_ || rule.curve.throttle == Curve::Throttle::Accumulator;
  }
}

Shaper::Reach Shaper::reach(int controller) const {
  return controller >= 0 && controller < static_cast<int>(reach_.size())
             ? reach_[static_cast<std::size_t>(controller)]
             : Reach{};
}

ChannelMask Shaper::shape(const ControllerInputs* inputs, ChannelFrame& frame, std::int64_t nowNs) {
  ChannelMask carried = kNoChannels;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const ChannelRule& rule = rules_[i];
    const ControllerInputs& own = inputs[rule.input.controller];
    Latch& latch = latches_[i];
    // A new device is tested first, since its start also records opened; the second branch is left
    // for the same device opened again.
    if (!latch.started || latch.device != own.device) {
      start(rule, latch, own, nowNs, true);
    } else if (latch.opened != own.opened) {
      start(rule, latch, own, nowNs, false);
    }
    // Written even when the input is absent; only the returned mask tells the difference.
    frame[static_cast<std::size_t>(rule.channel)] = value(rule, latch, own, nowNs);
    if (lineFed(rule, own)) {
      carried |= channelBit(rule.channel);
    }
  }
  return carried;
}

void Shaper::start(const ChannelRule& rule, Latch& latch, const ControllerInputs& inputs,
                   std::int64_t nowNs, bool afresh) {
  latch.started = true;
  latch.opened = inputs.opened;
  if (afresh) {
    latch.device = inputs.device;
    latch.on = false;
    latch.position = 0;
  }
  latch.held = -1;
  // Time counts from here, so the time the controller was away does not move an accumulator.
  latch.atNs = nowNs;
  // What is held as the controller comes is no press.
  latch.pressed = rule.kind != ChannelRule::Kind::Constant && pressedNow(rule.input, inputs);
  for (std::size_t k = 0; k < rule.buttons.size(); ++k) {
    pressed_[latch.firstButton + k] = pressedNow(rule.buttons[k], inputs);
  }
}

std::uint16_t Shaper::value(const ChannelRule& rule, Latch& latch, const ControllerInputs& inputs,
                            std::int64_t nowNs) {
  const Curve& curve = rule.curve;
  switch (rule.kind) {
    case ChannelRule::Kind::Constant:
      return rule.constant;
    case ChannelRule::Kind::Select:
      // If buttons 0 and 2 go down in the same pass, the later in the list wins and position
      // becomes 2.
      for (std::size_t k = 0; k < rule.buttons.size(); ++k) {
        const bool pressed = pressedNow(rule.buttons[k], inputs);
        if (pressed && !pressed_[latch.firstButton + k]) {
          latch.position = k;  // the last pressed chooses
        }
        pressed_[latch.firstButton + k] = pressed;
      }
      return rule.values[latch.position];
    case ChannelRule::Kind::Step:
    case ChannelRule::Kind::Toggle: {
      const bool pressed = pressedNow(rule.input, inputs);
      if (pressed && !latch.pressed) {
        latch.on = !latch.on;
        // Three values run 0, 1, 2, 0. A toggle without values divides by 1 instead of zero and
        // stays at 0.
        latch.position = (latch.position + 1) % std::max<std::size_t>(rule.values.size(), 1);
      }
      latch.pressed = pressed;
      if (rule.kind == ChannelRule::Kind::Step) {
        return rule.values[latch.position];
      }
      return travelToValue(shapedTravel(curve, latch.on ? 1.0 : -1.0, 0), curve.lowest,
                           curve.centre, curve.highest);
    }
    case ChannelRule::Kind::Shaped:
      break;
  }
  const double partner = curve.radial ? travelOf(rule.partner, inputs) : 0;
  double travel = shapedTravel(curve, travelOf(rule.input, inputs), partner);
  if (curve.throttle == Curve::Throttle::Accumulator) {
    // A clock that reads earlier than before counts as no time. With a cap of 8 ms, a gap of 50 ms
    // counts as 8 ms, passed on as 0.008 seconds.
    const std::int64_t stepNs = std::clamp<std::int64_t>(nowNs - latch.atNs, 0, longestStepNs_);
    latch.held = accumulated(latch.held, travel, static_cast<double>(stepNs) / 1e9, curve.seconds);
    latch.atNs = nowNs;
    travel = latch.held;
  }
  return travelToValue(travel, curve.lowest, curve.centre, curve.highest);
}

}  // namespace joystick_udp
