#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/Curve.h"

namespace joystick_udp {

// A profile: which input feeds each channel of the frame, and how, read from its text. One line
// gives one channel, or names a controller; '#' starts a comment (but inside double quotes), and
// blank lines are passed over. A line ends at LF, CR LF or a CR alone.
//
//   controller NAME [optional] [gamepad] = WHICH
//       a controller the channels may name (NAME.axis0), chosen as --device chooses (an index,
//       a GUID, a device path or a part of its name), in double quotes where it holds a '#';
//       optional: the run goes on without it, its channels at rest; gamepad: read in SDL's
//       gamepad layout. The first named feeds the channels that no line gives, and the inputs
//       that name no controller; without any, that is the controller --device chooses.
//   CHANNEL = VALUE                   a constant, 1000..2000
//   CHANNEL = INPUT [CURVE...]        an input through a curve; a button or a hat's direction
//                                     reads -1 released and 1 pressed, so alone it is momentary
//   CHANNEL = toggle INPUT [CURVE...] a button latched by each press
//   CHANNEL = select INPUT INPUT... values VALUE VALUE...
//                                     a switch of several buttons: the last one pressed chooses
//   CHANNEL = step INPUT values VALUE VALUE...
//                                     a switch that one button steps through, round again
//
// CHANNEL is axis0..axis7 or button0..button15 (ChannelNames.h). INPUT is [NAME.]axisN (N below
// 16), [NAME.]buttonN (below 128), [NAME.]hatN.up, .down, .left, .right (a hat's direction, as a
// button) or .x, .y (a hat as an axis: left and up -1); on a gamepad, SDL's names too (leftx,
// lefttrigger, a, dpup, ...). CURVE is any of reverse; deadband P% [radial INPUT] (the other
// axis of the stick, on the same controller); expo P%; weight P%; offset N (the centre moved by
// N, -500..500); ends LOW..HIGH; and for an axis half (a spring stick whose centre is the lowest
// value) or accumulate S (a spring stick that moves the value from its lowest to its highest in S
// seconds at full travel, and leaves it where it is at rest; it starts at the lowest).
// Switches start at their first value, toggles released; both keep their state while their
// controller is away and when the same one comes back, and start again for another one; an
// accumulator starts again whenever its controller is opened.

// One input of one controller.
struct ProfileInput {
  enum class Kind { Axis, Trigger, Button, HatDirection, HatX, HatY };
  int controller = 0;  // in Profile::controllers; 0 also when it names none
  Kind kind = Kind::Axis;
  int index = 0;               // the axis, button or hat
  std::uint8_t direction = 0;  // HatDirection: kHatUp, kHatRight, kHatDown or kHatLeft
};

struct ProfileController {
  std::string name;   // as lines name it; empty for the one --device chooses
  std::string which;  // --device's text; empty for --device's own choice
  bool optional = false;
  bool gamepad = false;  // read in the gamepad layout (also when --gamepad is given)
};

struct ChannelRule {
  enum class Kind { Shaped, Constant, Toggle, Select, Step };
  int channel = 0;
  int line = 0;      // where the profile gives it, counted from 1
  std::string text;  // what the line gives it, as written
  Kind kind = Kind::Shaped;
  ProfileInput input;    // Shaped, Toggle, Step; Select's first button
  ProfileInput partner;  // the other axis of a radial deadband
  Curve curve;           // Shaped and Toggle
  std::uint16_t constant = kChannelNeutral;
  std::vector<ProfileInput> buttons;  // Select, one per value
  std::vector<std::uint16_t> values;  // Select and Step
};

struct Profile {
  // At least one: without a controller line, the one --device chooses.
  std::vector<ProfileController> controllers;
  std::vector<ChannelRule> rules;  // in the order the lines give them, each channel once
  bool namesControllers = false;   // controller lines were given
};

// What a profile is read against: --gamepad, which reads every controller in the gamepad layout,
// and --channels, past which no channel is sent.
struct ProfileContext {
  bool gamepad = false;
  int channels = kFrameChannels;
};

// Where a profile is at fault: its line (from 1) and what is wrong there, in words.
struct ProfileFault {
  int line = 0;
  std::string why;
};

// Reads a profile from its text, UTF-8 as TextDecoder makes it of any file (one that holds a zero
// byte is refused); false with the first fault.
bool readProfile(std::string_view text, const ProfileContext& context, Profile& profile,
                 ProfileFault& fault);

// The input as a profile writes it: "throttle.axis2", "hat0.up", "leftx".
std::string inputName(const Profile& profile, const ProfileInput& input);

}  // namespace joystick_udp
