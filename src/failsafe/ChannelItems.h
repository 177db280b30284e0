#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace joystick_udp {

// The lists that --failsafe and --safe-start take: CHANNEL=TEXT[,CHANNEL=TEXT...], each channel
// by its name (ChannelNames.h), once, and among the first channels a datagram carries.

// Calls take() with each item's channel, name and text after '='; false with why not, in words
// ("axis9 is no channel: they are ...", "button0 is not sent with --channels 8"), or take()'s.
// The item's form ("CHANNEL=VALUE") and the name of its text ("value") word the faults of its
// shape.
using ChannelItem = std::function<bool(int channel, std::string_view name, std::string_view text,
                                       std::string& why)>;
bool readChannelItems(std::string_view list, int channels, const char* form, const char* textName,
                      const ChannelItem& take, std::string& why);

// A channel's value: a whole number from 1000 to 2000, leading zeros allowed; false with why
// ("axis2's value '1000.0' is not a whole number"), what naming the value in it ("value").
bool readChannelValue(std::string_view name, std::string_view text, const char* what,
                      std::uint16_t& value, std::string& why);

}  // namespace joystick_udp
