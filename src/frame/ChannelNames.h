#pragma once

#include <string>
#include <string_view>

namespace joystick_udp {

// The channels' names, which a recording's header, --failsafe and the monitor's screen share:
// "axis0" to "axis7", then "button0" to "button15", which are channels 0 to 23 of the datagram.
// Neither an RC receiver's counting from 1 nor the datagram's from 0 can be misread in them.

std::string channelName(int channel);

// The channel a name stands for, or -1: exactly the names above, without leading zeros.
int channelNamed(std::string_view name);

// How the names run, for a line that says which there are: "axis0..axis7, button0..button15".
inline constexpr const char* kChannelNamesRange = "axis0..axis7, button0..button15";

}  // namespace joystick_udp
