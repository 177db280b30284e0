#pragma once

#include <string>
#include <vector>

#include "profile/Profile.h"

namespace joystick_udp {

// What a channel of a profile sends, in lines a terminal shows, as a radio shows its curves: a
// line in words (the values at the ends and at rest, the deadband, the switch's positions), and
// for an axis a plot of the value sent (up, 1000 to 2000) over the input's travel (across, -100%
// to +100%), or, for an accumulator, of the speed at which the value moves.
std::vector<std::string> plotChannel(const Profile& profile, const ChannelRule& rule);

}  // namespace joystick_udp
