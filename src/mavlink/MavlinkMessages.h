#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/ChannelFrame.h"
#include "mavlink/MavlinkCodec.h"

namespace joystick_udp {

// The three messages this program speaks, their payloads in MAVLink's wire order (the largest
// fields first, extensions last), and how a frame's channels become each, as a ground station's
// joystick sends them.

// Where vehicles and their routers send to a ground station, and take its messages.
inline constexpr std::uint16_t kMavlinkPort = 14550;

// A message's id, its CRC_EXTRA, its payload's full length and its name.
struct MessageForm {
  std::uint32_t id;
  std::uint8_t crcExtra;
  std::size_t length;
  const char* name;
};
inline constexpr std::uint32_t kHeartbeatId = 0;
inline constexpr std::uint32_t kManualControlId = 69;
inline constexpr std::uint32_t kOverrideId = 70;
inline constexpr std::uint32_t kSetupSigningId = 256;
inline constexpr std::size_t kHeartbeatLength = 9;
inline constexpr std::size_t kManualControlLength = 30;
inline constexpr std::size_t kOverrideLength = 38;
inline constexpr std::size_t kSetupSigningLength = 42;
// The form of a message this program knows; null for any other.
const MessageForm* messageForm(std::uint32_t id);

// HEARTBEAT. A ground station's is of type GCS, autopilot INVALID, state ACTIVE.
inline constexpr std::uint8_t kTypeGcs = 6;
inline constexpr std::uint8_t kAutopilotInvalid = 8;
struct Heartbeat {
  std::uint32_t customMode = 0;
  std::uint8_t type = kTypeGcs;
  std::uint8_t autopilot = kAutopilotInvalid;
  std::uint8_t baseMode = 0;
  std::uint8_t systemStatus = 4;  // MAV_STATE_ACTIVE
  std::uint8_t version = 3;
};
void writeHeartbeat(const Heartbeat& heartbeat, unsigned char (&payload)[kHeartbeatLength]);
Heartbeat readHeartbeat(const MavlinkMessage& message);
// The words for a vehicle's type and autopilot ("quadrotor", "ArduPilot"); "type <n>" and
// "autopilot <n>" for those without, in text of at least 16 bytes.
void typeName(std::uint8_t type, char* text, std::size_t size);
void autopilotName(std::uint8_t autopilot, char* text, std::size_t size);

// SETUP_SIGNING: the key a vehicle signs with from now on, and the timestamp it starts above, for
// the target; an all-zero key and timestamp end its signing.
void writeSetupSigning(std::uint64_t timestamp, MavlinkIds target, const unsigned char* key,
                       unsigned char (&payload)[kSetupSigningLength]);

// RC_CHANNELS_OVERRIDE: chan1..chan18 and the target. Channels 1-8 take 65535 to leave a channel
// alone and 0 to release it to the vehicle's own radio; channels 9-18 take 0 (or 65535) to leave
// it alone and 65534 to release it.
inline constexpr int kOverrideChannels = 18;
inline constexpr std::uint16_t kIgnoreLow = 65535;  // channels 1-8
inline constexpr std::uint16_t kIgnoreHigh = 0;     // channels 9-18
inline constexpr std::uint16_t kReleaseLow = 0;
inline constexpr std::uint16_t kReleaseHigh = 65534;
struct Override {
  std::array<std::uint16_t, kOverrideChannels> channels{};  // chan1 first
  MavlinkIds target;
};
// Of the frame's first min(18, channels) channels, each that carries an input (fed) at its value;
// one that carries none released where it was overridden before (taken), else left alone, as are
// the channels past them: a channel is overridden only with what the pilot gives. taken gains the
// channels overridden.
Override overrideOf(const ChannelFrame& frame, int channels, ChannelMask fed, ChannelMask& taken,
                    MavlinkIds target);
// The channels taken released, the others left alone.
Override releaseOf(ChannelMask taken, MavlinkIds target);
// Into kOverrideLength bytes.
void writeOverride(const Override& override, unsigned char* payload);
Override readOverride(const MavlinkMessage& message);
// How many of the channels sent the message carries.
inline int overriddenChannels(int channels) {
  return channels < kOverrideChannels ? channels : kOverrideChannels;
}

// MANUAL_CONTROL: x (pitch, forward +1000), y (roll, right +1000), z (thrust, 0..1000), r (yaw,
// right +1000), buttons as bits, and the target system. A frame's channels 1-4 (roll, pitch,
// throttle, yaw, as ArduPilot maps RC channels by default) become y, x, z and r as the inverse of
// what ArduCopter makes of them: roll = 1500 + y/2, pitch = 1500 - x/2, throttle = 1000 + z, yaw =
// 1500 + r/2; so a copter flies the same under either message. An axis whose channel carries no
// input is kManualNoAxis, which a vehicle takes for none and ArduPilot releases to its radio at
// once. Button i is pressed when its channel (8 + i) carries an input and reads above 1500.
inline constexpr std::int16_t kManualNoAxis = 32767;  // INT16_MAX
struct ManualControl {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t z = 0;
  std::int16_t r = 0;
  std::uint16_t buttons = 0;
  std::uint16_t buttons2 = 0;
  std::uint8_t target = 0;
};
ManualControl manualControlOf(const ChannelFrame& frame, int channels, ChannelMask fed,
                              std::uint8_t target);
// Every axis kManualNoAxis and no button: ArduPilot's release of what MANUAL_CONTROL took.
ManualControl manualReleaseOf(std::uint8_t target);
// Into kManualControlLength bytes.
void writeManualControl(const ManualControl& control, unsigned char* payload);
ManualControl readManualControl(const MavlinkMessage& message);
// The frame a copter makes of it: channels 0-3 from the axes (a negative z, which it ignores, as
// its lowest; kManualNoAxis as 1500, no input), the buttons at 1000 or 2000 in channels 8-23, the
// rest at 1500.
std::array<std::uint16_t, kFrameChannels> channelsOf(const ManualControl& control);

// What a frame of the channels sent leaves out of a message, as channel names ("button10 to
// button15"); empty when it leaves nothing out.
const char* leftOutOfOverride(int channels);
const char* leftOutOfManualControl(int channels);

// The messages a frame goes out as (--mavlink's words), as data: each is its word, its id, how a
// frame becomes its payload, its release, and what of the frame it has no room for.
struct FrameMessage {
  const char* word;  // as --mavlink takes it
  std::uint32_t id;  // whose form (messageForm()) names it
  // The frame's payload, of its first channels (--channels), those that carry an input (fed)
  // given; taken holds the channels given before, and gains those given now. Its full length.
  std::size_t (*encode)(const ChannelFrame& frame, int channels, ChannelMask fed,
                        ChannelMask& taken, MavlinkIds target, unsigned char* payload);
  // The payload that gives back what was taken; its full length.
  std::size_t (*release)(ChannelMask taken, MavlinkIds target, unsigned char* payload);
  const char* (*leftOut)(int channels);
};

// The messages, the default first: RC_CHANNELS_OVERRIDE ("override"), MANUAL_CONTROL ("manual").
extern const FrameMessage kFrameMessages[2];
inline const FrameMessage& defaultFrameMessage() { return kFrameMessages[0]; }
// The message of a word; null for one that is none.
const FrameMessage* frameMessageOf(const char* word);
// The words, as a line says them: "override or manual"; and as the option grammar takes them,
// null-terminated.
const char* frameMessageWords();
extern const char* const kFrameMessageWords[3];
// The payload's room every message needs.
inline constexpr std::size_t kLongestFramePayload = kOverrideLength;

}  // namespace joystick_udp
