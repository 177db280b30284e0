/*
 * Converts between channel frames and the payloads of the MAVLink messages in kForms. For output,
 * a FrameMessage from kFrameMessages is chosen by its word, and its functions build an Override or
 * ManualControl and write it to bytes; a second function writes the release that gives control
 * back. The caller keeps the taken mask between calls, since it records which channels have been
 * given and must later be released. Reading relies on decoded payloads being filled with zeros, so
 * fields that a sender left out read as 0.
 */
#include "mavlink/MavlinkMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace joystick_udp {

namespace {

// Each row pairs an id with its CRC_EXTRA, a number MAVLink derives from the message's definition.
// A wrong one makes peers reject every frame of that kind as damaged.
constexpr MessageForm kForms[] = {
    {kHeartbeatId, 50, kHeartbeatLength, "HEARTBEAT"},
    {kManualControlId, 243, kManualControlLength, "MANUAL_CONTROL"},
    {kOverrideId, 124, kOverrideLength, "RC_CHANNELS_OVERRIDE"},
    {kSetupSigningId, 71, kSetupSigningLength, "SETUP_SIGNING"},
};

// MAVLink sends its integers least significant byte first, so 1500 (0x05DC) is written as DC 05.
// Writing bytes singly also works at odd offsets and on a machine of either byte order.
void put16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>(value >> 8);
}
void put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
  }
}
std::uint16_t get16(const MavlinkMessage& message, std::size_t at) {
  return static_cast<std::uint16_t>(message.payload[at] | message.payload[at + 1] << 8);
}

// A channel's value as a signed axis of -1000..1000 around 1500, twice its distance from it.
std::int16_t axisOf(std::uint16_t channel, bool reversed) {
  // 1750 gives 500 and 1400 gives -200, or 200 when reversed. Channels more than 500 away from
  // neutral are held at the ends: 2100 gives 1000, not 1200.
  const int value = std::clamp((static_cast<int>(channel) - kChannelNeutral) * 2, -1000, 1000);
  return static_cast<std::int16_t>(reversed ? -value : value);
}

}  // namespace

const MessageForm* messageForm(std::uint32_t id) {
  for (const MessageForm& form : kForms) {
    if (form.id == id) {
      return &form;
    }
  }
  return nullptr;
}

// Lays out 8 bytes of time, the two target ids and the key, 42 bytes together. key must point to
// 32 readable bytes.
void writeSetupSigning(std::uint64_t timestamp, MavlinkIds target, const unsigned char* key,
                       unsigned char (&payload)[kSetupSigningLength]) {
  for (int i = 0; i < 8; ++i) {
    payload[i] = static_cast<unsigned char>(timestamp >> (8 * i));
  }
  payload[8] = target.system;
  payload[9] = target.component;
  std::copy(key, key + 32, payload + 10);
}

// The widest field comes first, as MAVLink orders fields on the wire by size and not by their
// order in the definition.
void writeHeartbeat(const Heartbeat& heartbeat, unsigned char (&payload)[kHeartbeatLength]) {
  put32(payload, heartbeat.customMode);
  payload[4] = heartbeat.type;
  payload[5] = heartbeat.autopilot;
  payload[6] = heartbeat.baseMode;
  payload[7] = heartbeat.systemStatus;
  payload[8] = heartbeat.version;
}

Heartbeat readHeartbeat(const MavlinkMessage& message) {
  const auto& p = message.payload;
  Heartbeat heartbeat;
  // The top byte is widened before its shift, because a byte of 128 or more shifted by 24 would
  // not fit in a signed int.
  heartbeat.customMode = static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
                         static_cast<std::uint32_t>(p[3]) << 24;
  heartbeat.type = p[4];
  heartbeat.autopilot = p[5];
  heartbeat.baseMode = p[6];
  heartbeat.systemStatus = p[7];
  heartbeat.version = p[8];
  return heartbeat;
}

// The type is the index into the table, so the names must keep their order and have no gaps: 2
// gives "quadrotor". A value past the end is shown as its number, such as "type 200". Text longer
// than size is cut.
void typeName(std::uint8_t type, char* text, std::size_t size) {
  // MAV_TYPE, as the common set names them.
  static constexpr const char* kNames[] = {"generic",
                                           "fixed wing",
                                           "quadrotor",
                                           "coaxial helicopter",
                                           "helicopter",
                                           "antenna tracker",
                                           "ground station",
                                           "airship",
                                           "free balloon",
                                           "rocket",
                                           "ground rover",
                                           "surface boat",
                                           "submarine",
                                           "hexarotor",
                                           "octorotor",
                                           "tricopter",
                                           "flapping wing",
                                           "kite",
                                           "onboard controller",
                                           "VTOL tailsitter duorotor",
                                           "VTOL tailsitter quadrotor",
                                           "VTOL tiltrotor",
                                           "VTOL fixed rotor",
                                           "VTOL tailsitter",
                                           "VTOL tiltwing",
                                           "VTOL",
                                           "gimbal",
                                           "ADS-B",
                                           "parafoil",
                                           "dodecarotor",
                                           "camera",
                                           "charging station",
                                           "FLARM",
                                           "servo",
                                           "ODID",
                                           "decarotor",
                                           "battery",
                                           "parachute",
                                           "log",
                                           "OSD",
                                           "IMU",
                                           "GPS",
                                           "winch",
                                           "generic multirotor"};
  if (type < sizeof kNames / sizeof kNames[0]) {
    std::snprintf(text, size, "%s", kNames[type]);
  } else {
    std::snprintf(text, size, "type %u", static_cast<unsigned>(type));
  }
}

void autopilotName(std::uint8_t autopilot, char* text, std::size_t size) {
  switch (autopilot) {
    case 3:
      std::snprintf(text, size, "ArduPilot");
      break;
    case 12:
      std::snprintf(text, size, "PX4");
      break;
    case 0:
      std::snprintf(text, size, "a generic autopilot");
      break;
    case kAutopilotInvalid:
      std::snprintf(text, size, "no autopilot");
      break;
    // Numbers without a name here are still shown, so an unfamiliar autopilot can be told apart
    // from another.
    default:
      std::snprintf(text, size, "autopilot %u", static_cast<unsigned>(autopilot));
  }
}

// Builds the next override and updates taken. If channels 0 and 1 were taken and only 0 is fed
// now, channel 0 gets its frame value, channel 1 the release value and the others the ignore
// value.
Override overrideOf(const ChannelFrame& frame, int channels, ChannelMask fed, ChannelMask& taken,
                    MavlinkIds target) {
  const auto carried = static_cast<std::size_t>(overriddenChannels(channels));
  ChannelMask given = kNoChannels;
  // Only channels that the message carries and the frame holds can count as given. A fed channel
  // outside that range is not marked as taken either, so nothing is later released that was never
  // sent.
  for (std::size_t i = 0; i < carried && i < frame.size(); ++i) {
    given |= fed & channelBit(static_cast<int>(i));
  }
  // What was taken and has no input now is released; what is given now is taken.
  Override override = releaseOf(taken & ~given, target);
  for (std::size_t i = 0; i < carried && i < frame.size(); ++i) {
    if (carries(given, static_cast<int>(i))) {
      override.channels[i] = frame[i];
    }
  }
  // Bits are added and never removed here, so a channel that lost its input is released in every
  // following message too, and one lost datagram does not leave it held.
  taken |= given;
  return override;
}

// Fills every channel with release or ignore, so the caller need only write the values it has. An
// ignored channel is left as it is by the vehicle; a released one goes back to the vehicle's own
// radio input.
Override releaseOf(ChannelMask taken, MavlinkIds target) {
  Override override;
  override.target = target;
  for (std::size_t i = 0; i < override.channels.size(); ++i) {
    // RC_CHANNELS_OVERRIDE gives its first eight channels other release and ignore values than the
    // later ones. Mixing them up could turn a release into a channel value or leave a channel
    // held.
    const bool low = i < 8;
    override.channels[i] = carries(taken, static_cast<int>(i)) ? (low ? kReleaseLow : kReleaseHigh)
                                                               : (low ? kIgnoreLow : kIgnoreHigh);
  }
  return override;
}

// The target ids sit between the eighth and ninth channels, because the later channels are
// extension fields that MAVLink 2 puts after the original message. The ninth (index 8) starts at
// byte 18 and the tenth at byte 20.
void writeOverride(const Override& override, unsigned char* payload) {
  for (std::size_t i = 0; i < 8; ++i) {
    put16(payload + 2 * i, override.channels[i]);
  }
  payload[16] = override.target.system;
  payload[17] = override.target.component;
  for (std::size_t i = 8; i < override.channels.size(); ++i) {
    put16(payload + 18 + 2 * (i - 8), override.channels[i]);
  }
}

Override readOverride(const MavlinkMessage& message) {
  Override override;
  for (std::size_t i = 0; i < 8; ++i) {
    override.channels[i] = get16(message, 2 * i);
  }
  override.target = {message.payload[16], message.payload[17]};
  // A sender that knows only the first eight channels sends none of these bytes, and they read as
  // 0.
  for (std::size_t i = 8; i < override.channels.size(); ++i) {
    override.channels[i] = get16(message, 18 + 2 * (i - 8));
  }
  return override;
}

ManualControl manualControlOf(const ChannelFrame& frame, int channels, ChannelMask fed,
                              std::uint8_t target) {
  // Starts with no axis claimed, so an axis without input stays given back instead of being sent
  // as centred.
  ManualControl control = manualReleaseOf(target);
  // The size test comes first and guards the frame accesses that follow a true result. A channel
  // must also be within the count in use and have an input.
  const auto given = [&frame, channels, fed](std::size_t channel) {
    return channel < frame.size() && static_cast<int>(channel) < channels &&
           carries(fed, static_cast<int>(channel));
  };
  if (given(0)) {
    control.y = axisOf(frame[0], false);  // roll, RC1
  }
  if (given(1)) {
    control.x = axisOf(frame[1], true);  // pitch, RC2, reversed
  }
  if (given(2)) {
    // This axis runs from 0 to 1000 and not around a centre, so it counts up from kChannelMin:
    // that value gives 0, and 250 above it gives 250.
    control.z = static_cast<std::int16_t>(
        std::clamp(static_cast<int>(frame[2]) - static_cast<int>(kChannelMin), 0, 1000));
  }
  if (given(3)) {
    control.r = axisOf(frame[3], false);  // yaw, RC4
  }
  for (int button = 0; button < kButtonChannels; ++button) {
    const auto channel = static_cast<std::size_t>(kAxisChannels + button);
    // A channel exactly at neutral counts as not pressed. A button without input has its bit clear
    // too, since the bits have no value that means "not given".
    if (given(channel) && frame[channel] > kChannelNeutral) {
      control.buttons = static_cast<std::uint16_t>(control.buttons | 1u << button);
    }
  }
  return control;
}

ManualControl manualReleaseOf(std::uint8_t target) {
  ManualControl control;
  // The value that MAVLink defines as an axis not in use. Zero would not do, as it is a real stick
  // position.
  control.x = control.y = control.z = control.r = kManualNoAxis;
  control.target = target;
  return control;
}

void writeManualControl(const ManualControl& control, unsigned char* payload) {
  // Clears the whole payload first, so bytes behind buttons2, which ends at byte 12, go out as
  // zero and not as whatever the buffer held.
  std::fill(payload, payload + kManualControlLength, static_cast<unsigned char>(0));
  put16(payload + 0, static_cast<std::uint16_t>(control.x));
  put16(payload + 2, static_cast<std::uint16_t>(control.y));
  put16(payload + 4, static_cast<std::uint16_t>(control.z));
  put16(payload + 6, static_cast<std::uint16_t>(control.r));
  put16(payload + 8, control.buttons);
  payload[10] = control.target;
  // An extension field that follows the one-byte target, hence the odd offset.
  put16(payload + 11, control.buttons2);
}

ManualControl readManualControl(const MavlinkMessage& message) {
  ManualControl control;
  // The cast brings back the sign: the bytes 38 FF read as 0xFF38, which is -200.
  control.x = static_cast<std::int16_t>(get16(message, 0));
  control.y = static_cast<std::int16_t>(get16(message, 2));
  control.z = static_cast<std::int16_t>(get16(message, 4));
  control.r = static_cast<std::int16_t>(get16(message, 6));
  control.buttons = get16(message, 8);
  control.target = message.payload[10];
  control.buttons2 = get16(message, 11);
  return control;
}

// The reverse of manualControlOf for the fields it fills: a channel of 1750 is sent as 500 and
// comes back as 1750. Channels that the message cannot carry keep the neutral value from the fill,
// and buttons2 is not used.
std::array<std::uint16_t, kFrameChannels> channelsOf(const ManualControl& control) {
  std::array<std::uint16_t, kFrameChannels> channels{};
  channels.fill(kChannelNeutral);
  // Clamps before halving, so whatever number a peer sends stays within 500 of neutral. Halving
  // drops the odd unit: 501 gives 1750.
  const auto around = [](int value) {
    return static_cast<std::uint16_t>(kChannelNeutral + std::clamp(value, -1000, 1000) / 2);
  };
  // The channel is worked out before this test, even from kManualNoAxis; the clamps make that
  // harmless, and the result is then replaced by neutral.
  const auto axis = [](std::int16_t value, std::uint16_t channel) {
    return value == kManualNoAxis ? kChannelNeutral : channel;
  };
  channels[0] = axis(control.y, around(control.y));
  // The sign is turned back to match manualControlOf: 1600 was sent as -200 and becomes 1600
  // again. The minus works on an int, so even -32768 can be negated.
  channels[1] = axis(control.x, around(-control.x));
  channels[2] = axis(control.z,
                     static_cast<std::uint16_t>(kChannelMin + std::clamp<int>(control.z, 0, 1000)));
  channels[3] = axis(control.r, around(control.r));
  for (int button = 0; button < kButtonChannels; ++button) {
    channels[static_cast<std::size_t>(kAxisChannels + button)] =
        buttonToChannel((control.buttons >> button & 1u) != 0);
  }
  return channels;
}

// An empty text means that the message can carry all the channels in use.
const char* leftOutOfOverride(int channels) {
  return channels > kOverrideChannels ? "button10 to button15" : "";
}

// Takes a count it does not need so that it fits the same table slot as leftOutOfOverride.
const char* leftOutOfManualControl(int) { return "axis4 to axis7"; }

namespace {

// overrideOf both reads and updates taken, so the caller must pass the same mask for each frame of
// a stream.
std::size_t overridePayload(const ChannelFrame& frame, int channels, ChannelMask fed,
                            ChannelMask& taken, MavlinkIds target, unsigned char* payload) {
  writeOverride(overrideOf(frame, channels, fed, taken, target), payload);
  return kOverrideLength;
}

std::size_t overrideRelease(ChannelMask taken, MavlinkIds target, unsigned char* payload) {
  writeOverride(releaseOf(taken, target), payload);
  return kOverrideLength;
}

// MANUAL_CONTROL takes an axis until INT16_MAX gives it back: what it was given counts as taken.
std::size_t manualPayload(const ChannelFrame& frame, int channels, ChannelMask fed,
                          ChannelMask& taken, MavlinkIds target, unsigned char* payload) {
  // Cut to the channels in use, since fed may hold bits beyond them.
  taken |= fed & firstChannels(channels);
  writeManualControl(manualControlOf(frame, channels, fed, target.system), payload);
  return kManualControlLength;
}

// Ignores the mask, because one message gives back all four axes at once. Only the system id is
// used, as MANUAL_CONTROL has no target component.
std::size_t manualRelease(ChannelMask, MavlinkIds target, unsigned char* payload) {
  writeManualControl(manualReleaseOf(target.system), payload);
  return kManualControlLength;
}

}  // namespace

// The first row is the default in MavlinkChoice, so the order matters. A further row also needs
// the array sizes here and in the header and the list of words below to grow.
const FrameMessage kFrameMessages[2] = {
    {"override", kOverrideId, overridePayload, overrideRelease, leftOutOfOverride},
    {"manual", kManualControlId, manualPayload, manualRelease, leftOutOfManualControl},
};

// The null at the end marks where the list stops for a reader that is not given its length.
const char* const kFrameMessageWords[3] = {kFrameMessages[0].word, kFrameMessages[1].word, nullptr};

// The match is exact, with case counting; an unknown word gives null. The pointer returned is to
// the static table and is not to be freed.
const FrameMessage* frameMessageOf(const char* word) {
  for (const FrameMessage& message : kFrameMessages) {
    if (std::strcmp(message.word, word) == 0) {
      return &message;
    }
  }
  return nullptr;
}

const char* frameMessageWords() {
  // Made of the table once: "a or b", "a, b or c".
  static const std::string words = [] {
    std::string made;
    const std::size_t count = sizeof kFrameMessages / sizeof kFrameMessages[0];
    for (std::size_t i = 0; i < count; ++i) {
      // The separator goes before each word but the first and depends on whether the word is the
      // last: the two rows give "override or manual".
      made += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + kFrameMessages[i].word;
    }
    return made;
  }();
  // words is static, so the pointer stays valid after the return.
  return words.c_str();
}

}  // namespace joystick_udp
