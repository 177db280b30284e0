/*
 * Fills a frame from one controller's inputs and returns the mask of channels that carry one. The
 * frame starts out neutral, so a channel that nothing feeds reads 1500. A gamepad is laid out by
 * its table and mapped channels; a joystick by its counts of axes and buttons, after which hats
 * may take axis channels left free.
 */
#include "frame/DefaultLayout.h"

#include <algorithm>
#include <cstddef>

#include "frame/GamepadLayout.h"

namespace joystick_udp {

namespace {

// The first axis channel that hats may take: the one after the last axis.
int firstFree(int axes) { return std::max(axes, 0); }

// Expects the frame already sized and neutral, as layOut leaves it, since unmapped channels are
// skipped. A channel's number is also its index in axes, while buttons start 8 later: channel 10
// reads buttons[2].
ChannelMask layOutGamepad(const ControllerInputs& inputs, ChannelFrame& frame) {
  for (int channel = 0; channel < kFrameChannels; ++channel) {
    if (!carries(inputs.mapped, channel)) {
      continue;
    }
    const auto at = static_cast<std::size_t>(channel);
    switch (kGamepadLayout[at].control) {
      case GamepadControl::Stick:
        frame[at] = axisToChannel(inputs.axes[at]);
        break;
      case GamepadControl::Trigger:
        frame[at] = triggerToChannel(inputs.axes[at]);
        break;
      case GamepadControl::Button:
        frame[at] = buttonToChannel(inputs.buttons[at - kAxisChannels]);
        break;
      case GamepadControl::None:
        break;
    }
  }
  return inputs.mapped & kEveryChannel;
}

}  // namespace

// Hats take pairs of channels after the last axis: with 4 axes, hat 0 gets 4 and 5, hat 1 gets 6
// and 7, and hat 2 gets -1.
int hatChannel(int axes, int hat) {
  const int channel = firstFree(axes) + 2 * hat;
  return hat >= 0 && channel + 2 <= kAxisChannels ? channel : -1;
}

// True when just the last axis channel is left for this hat, as for hat 0 with 7 axes or hat 1
// with 5; hatChannel gives -1 there, as a hat needs two.
bool hatHasOneChannel(int axes, int hat) { return firstFree(axes) + 2 * hat + 1 == kAxisChannels; }

ChannelMask layOut(const ControllerInputs& inputs, bool hats, ChannelFrame& frame) {
  frame.assign(kFrameChannels, kChannelNeutral);  // reuses the storage after the first
  if (inputs.gamepad) {
    return layOutGamepad(inputs, frame);
  }
  // The counts may exceed what the frame holds, so they are cut to 8 axes and 16 buttons; a
  // negative count reads as none.
  const int axes = std::clamp(inputs.axisCount, 0, kAxisChannels);
  const int buttons = std::clamp(inputs.buttonCount, 0, kButtonChannels);
  std::uint16_t* const channels = frame.data();
  for (int axis = 0; axis < axes; ++axis) {
    channels[axis] = axisToChannel(inputs.axes[static_cast<std::size_t>(axis)]);
  }
  for (int button = 0; button < buttons; ++button) {
    channels[kAxisChannels + button] =
        buttonToChannel(inputs.buttons[static_cast<std::size_t>(button)]);
  }
  // The first axes and the first buttons: two runs of bits.
  ChannelMask fed = firstChannels(axes) | firstChannels(buttons) << kAxisChannels;
  const int hatCount = hats ? std::min(inputs.hatCount, ControllerInputs::kMostHats) : 0;
  for (int hat = 0; hat < hatCount; ++hat) {
    const int channel = hatChannel(inputs.axisCount, hat);
    if (channel < 0) {
      // A later hat would start two channels higher still, so none after this one can fit.
      break;
    }
    const std::uint8_t position = inputs.hats[static_cast<std::size_t>(hat)];
    frame[static_cast<std::size_t>(channel)] = hatToLeftRight(position);
    frame[static_cast<std::size_t>(channel + 1)] = hatToUpDown(position);
    fed |= channelBit(channel) | channelBit(channel + 1);
  }
  return fed;
}

}  // namespace joystick_udp
