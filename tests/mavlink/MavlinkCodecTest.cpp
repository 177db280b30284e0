// MAVLink on the wire: the program's messages against bytes that node-mavlink made (each
// fixture's command is beside it: node tests/mavlink/peer.mjs encode ...), what the reader makes
// of anything a peer may send, MAVLink 1 and several messages to a datagram among it, and the
// arithmetic from a frame to each message and back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkMessages.h"
#include "support/Hex.h"

using namespace joystick_udp;

namespace {

template <std::size_t kSize>
std::vector<unsigned char> framed(std::uint32_t id, const unsigned char (&payload)[kSize],
                                  MavlinkIds from, std::uint8_t sequence) {
  unsigned char out[kMavlinkLongestFrame];
  const std::size_t size = encodeMessage(id, payload, kSize, from, sequence, out);
  return {out, out + size};
}

ChannelFrame frameWith(std::vector<std::pair<std::size_t, std::uint16_t>> set) {
  ChannelFrame frame(kFrameChannels, kChannelNeutral);
  for (const auto& [channel, value] : set) {
    frame[channel] = value;
  }
  return frame;
}

// node tests/mavlink/peer.mjs encode HEARTBEAT 1/1 0 type=2 autopilot=3 baseMode=0 customMode=0
//   systemStatus=4 mavlinkVersion=3
TEST(Mavlink, HeartbeatIsTheLibrarys) {
  Heartbeat heartbeat;
  heartbeat.type = 2;
  heartbeat.autopilot = 3;
  unsigned char payload[kHeartbeatLength];
  writeHeartbeat(heartbeat, payload);
  EXPECT_EQ(framed(kHeartbeatId, payload, {1, 1}, 0),
            bytesOfHex("fd0900000001010000000000000002030004034ad7"));
}

// node tests/mavlink/peer.mjs encode RC_CHANNELS_OVERRIDE 255/190 200 targetSystem=1
//   targetComponent=1 chan1Raw=1000 chan2Raw=2000 chan3Raw=1500 chan4Raw=1500 chan5Raw=65535
//   chan6Raw=65535 chan7Raw=65535 chan8Raw=65535
// Its channels 9-18 at 0 are cut from the payload's end, as MAVLink 2 sends it.
TEST(Mavlink, OverrideIsTheLibrarysCutOfItsTrailingZeros) {
  Override override = releaseOf(kNoChannels, {1, 1});
  override.channels[0] = 1000;
  override.channels[1] = 2000;
  override.channels[2] = 1500;
  override.channels[3] = 1500;
  unsigned char payload[kOverrideLength];
  writeOverride(override, payload);
  EXPECT_EQ(framed(kOverrideId, payload, {255, 190}, 200),
            bytesOfHex("fd120000c8ffbe460000e803d007dc05dc05ffffffffffffffff01012e8a"));
}

// node tests/mavlink/peer.mjs encode MANUAL_CONTROL 255/190 255 x=-1000 y=998 z=0 r=1000
//   buttons=32768 target=1
TEST(Mavlink, ManualControlIsTheLibrarys) {
  ManualControl control;
  control.x = -1000;
  control.y = 998;
  control.r = 1000;
  control.buttons = 32768;
  control.target = 1;
  unsigned char payload[kManualControlLength];
  writeManualControl(control, payload);
  EXPECT_EQ(framed(kManualControlId, payload, {255, 190}, 255),
            bytesOfHex("fd0b0000ffffbe45000018fce6030000e803008001f1c3"));
}

struct ReadCase {
  const char* what;
  std::string hex;
  MavlinkRead read;
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, TellsWhatADatagramIs) {
  const std::vector<unsigned char> bytes = bytesOfHex(GetParam().hex);
  MavlinkMessage message;
  EXPECT_EQ(decodeMavlink(bytes.data(), bytes.size(), message), GetParam().read);
}

const std::string kBeat = "fd0900000001010000000000000002030004034ad7";
// node tests/mavlink/peer.mjs encode-v1 HEARTBEAT 1/1 7 type=2 autopilot=3 baseMode=0
//   customMode=0 systemStatus=4 mavlinkVersion=3
const std::string kBeatOne = "fe09070101000000000002030004035764";

INSTANTIATE_TEST_SUITE_P(
    Datagrams, Reading,
    ::testing::Values(
        ReadCase{"Whole", kBeat, MavlinkRead::Message},
        ReadCase{"Empty", "", MavlinkRead::NotMavlink},
        ReadCase{"OneByte", "fd", MavlinkRead::NotMavlink},
        ReadCase{"ShorterThanItsLength", kBeat.substr(0, kBeat.size() - 2),
                 MavlinkRead::NotMavlink},
        ReadCase{"LongerThanItsLength", kBeat + "00", MavlinkRead::NotMavlink},
        ReadCase{"MavlinkOne", kBeatOne, MavlinkRead::Message},
        ReadCase{"MavlinkOneBadChecksum", kBeatOne.substr(0, kBeatOne.size() - 2) + "65",
                 MavlinkRead::BadChecksum},
        ReadCase{"MavlinkOneCutShort", kBeatOne.substr(0, kBeatOne.size() - 2),
                 MavlinkRead::NotMavlink},
        ReadCase{"TwoMessagesAreNotOne", kBeat + kBeatOne, MavlinkRead::NotMavlink},
        ReadCase{"AFlagItCannotRead", "fd0902" + kBeat.substr(6), MavlinkRead::NotMavlink},
        ReadCase{"BadChecksum", kBeat.substr(0, kBeat.size() - 2) + "d8", MavlinkRead::BadChecksum},
        ReadCase{"AChangedByte", "fd0900000001010000000000000003030004034ad7",
                 MavlinkRead::BadChecksum},
        // SYS_STATUS, which this program does not read: its checksum cannot be checked.
        ReadCase{"AnotherMessage", "fd01000000010101000000abcd", MavlinkRead::Unknown}),
    [](const auto& test) { return std::string(test.param.what); });

// Routers pack several messages into one datagram: each is read in turn, MAVLink 2 and 1 alike,
// and what is left that is no message says so.
TEST(Mavlink, ReadsPackedMessagesOneByOne) {
  // node tests/mavlink/peer.mjs encode HEARTBEAT 1/1 8 type=2 autopilot=3 baseMode=0
  //   customMode=0 systemStatus=4 mavlinkVersion=3
  const std::vector<unsigned char> bytes =
      bytesOfHex(kBeatOne + "fd0900000801010000000000000002030004038e87" + "fd01");
  std::vector<int> sequences;
  std::vector<int> versions;
  std::size_t at = 0;
  MavlinkMessage message;
  std::size_t used = 0;
  while (decodeMavlink(bytes.data() + at, bytes.size() - at, message, used) ==
         MavlinkRead::Message) {
    sequences.push_back(message.sequence);
    versions.push_back(message.version);
    EXPECT_EQ(readHeartbeat(message).autopilot, 3);
    at += used;
  }
  EXPECT_EQ(sequences, (std::vector<int>{7, 8}));
  EXPECT_EQ(versions, (std::vector<int>{1, 2}));
  EXPECT_EQ(bytes.size() - at, 2u);
  EXPECT_EQ(used, 0u) << "the rest is no message";
}

// A signed message carries 13 bytes more, which the reader takes (it checks no signature).
TEST(Mavlink, ReadsASignedMessage) {
  std::vector<unsigned char> bytes = bytesOfHex(kBeat);
  bytes[2] = kMavlinkSigned;
  std::uint16_t crc = mavlinkCrc(bytes.data() + 1, kMavlinkHeaderBytes - 1 + kHeartbeatLength);
  const std::uint8_t extra = messageForm(kHeartbeatId)->crcExtra;
  crc = mavlinkCrc(&extra, 1, crc);
  bytes[bytes.size() - 2] = static_cast<unsigned char>(crc & 0xFF);
  bytes[bytes.size() - 1] = static_cast<unsigned char>(crc >> 8);
  bytes.insert(bytes.end(), kMavlinkSignatureBytes, 0x5A);
  MavlinkMessage message;
  EXPECT_EQ(decodeMavlink(bytes.data(), bytes.size(), message), MavlinkRead::Message);
  EXPECT_EQ(readHeartbeat(message).type, 2);
}

// A payload's trailing zeros go, never its first byte; the reader fills them in again.
TEST(Mavlink, CutsTrailingZerosAndReadsThemBack) {
  const unsigned char zeros[kHeartbeatLength] = {};
  const std::vector<unsigned char> bytes = framed(kHeartbeatId, zeros, {1, 1}, 9);
  EXPECT_EQ(bytes.size(), kMavlinkHeaderBytes + 1 + kMavlinkChecksumBytes);
  EXPECT_EQ(bytes[1], 1);
  MavlinkMessage message;
  message.payload.fill(0xAA);
  ASSERT_EQ(decodeMavlink(bytes.data(), bytes.size(), message), MavlinkRead::Message);
  EXPECT_EQ(message.length, 1u);
  EXPECT_EQ(message.sequence, 9);
  for (std::size_t i = 0; i < kHeartbeatLength; ++i) {
    EXPECT_EQ(message.payload[i], 0) << i;
  }
}

struct AxisCase {
  std::uint16_t roll, pitch, throttle, yaw;
  std::int16_t y, x, z, r;
};

class ManualAxes : public ::testing::TestWithParam<AxisCase> {};

// As ArduCopter takes MANUAL_CONTROL (roll = 1500 + y/2, pitch = 1500 - x/2, throttle = 1000 + z,
// yaw = 1500 + r/2), backwards, to its ends, and back again.
TEST_P(ManualAxes, AreTheInverseOfACoptersMapping) {
  const AxisCase& c = GetParam();
  const ChannelFrame frame = frameWith({{0, c.roll}, {1, c.pitch}, {2, c.throttle}, {3, c.yaw}});
  const ManualControl control = manualControlOf(frame, kFrameChannels, kEveryChannel, 1);
  EXPECT_EQ(control.y, c.y);
  EXPECT_EQ(control.x, c.x);
  EXPECT_EQ(control.z, c.z);
  EXPECT_EQ(control.r, c.r);
  const auto back = channelsOf(control);
  EXPECT_EQ(back[0], c.roll);
  EXPECT_EQ(back[1], c.pitch);
  EXPECT_EQ(back[2], c.throttle);
  EXPECT_EQ(back[3], c.yaw);
}

INSTANTIATE_TEST_SUITE_P(Edges, ManualAxes,
                         ::testing::Values(AxisCase{1500, 1500, 1000, 1500, 0, 0, 0, 0},
                                           AxisCase{1000, 1000, 2000, 1000, -1000, 1000, 1000,
                                                    -1000},
                                           AxisCase{2000, 2000, 1500, 2000, 1000, -1000, 500, 1000},
                                           AxisCase{1999, 1001, 1999, 1501, 998, 998, 999, 2},
                                           AxisCase{1001, 1999, 1001, 1499, -998, -998, 1, -2}));

// A button is pressed above 1500, and only those the datagram carries and an input feeds count.
TEST(Mavlink, ManualControlsButtonsAreTheChannelsAbove1500) {
  const ChannelFrame frame = frameWith({{8, 2000}, {9, 1500}, {10, 1501}, {15, 2000}, {23, 2000}});
  EXPECT_EQ(manualControlOf(frame, kFrameChannels, kEveryChannel, 1).buttons, 0x8085);
  EXPECT_EQ(manualControlOf(frame, 16, kEveryChannel, 1).buttons, 0x0085);
  EXPECT_EQ(manualControlOf(frame, 8, kEveryChannel, 1).buttons, 0);
  EXPECT_EQ(manualControlOf(frame, kFrameChannels, firstChannels(12), 1).buttons, 0x0005);
}

// An axis whose channel no input feeds is INT16_MAX, which ArduPilot releases to its radio at
// once; the release is all four so, and a copter reads it as no input.
TEST(Mavlink, ManualControlSendsNoAxisWithoutAnInput) {
  const ChannelFrame frame = frameWith({{0, 2000}, {1, 1000}, {2, 1600}, {3, 1250}});
  const ManualControl some =
      manualControlOf(frame, kFrameChannels, channelBit(0) | channelBit(2), 1);
  EXPECT_EQ(some.y, 1000);
  EXPECT_EQ(some.x, kManualNoAxis);
  EXPECT_EQ(some.z, 600);
  EXPECT_EQ(some.r, kManualNoAxis);
  const ManualControl release = manualReleaseOf(3);
  EXPECT_EQ(release.x, 32767);
  EXPECT_EQ(release.y, 32767);
  EXPECT_EQ(release.z, 32767);
  EXPECT_EQ(release.r, 32767);
  EXPECT_EQ(release.buttons, 0);
  EXPECT_EQ(release.target, 3);
  const auto back = channelsOf(some);
  EXPECT_EQ(back[1], 1500);
  EXPECT_EQ(back[3], 1500);
}

struct OverrideCase {
  const char* what;
  int channels;        // --channels
  ChannelMask fed;     // of this frame
  ChannelMask before;  // taken by the frames before it
  // chan1..chan18 as they go out: 'v' the frame's value, 'r' released, '-' left alone.
  const char* sent;
};

class Overrides : public ::testing::TestWithParam<OverrideCase> {};

// Only what an input feeds is overridden: a channel overridden before and without an input now
// is released, one never taken is left alone, and so are the channels the datagram does not
// carry; the release at the end gives back what was taken, and only that.
TEST_P(Overrides, TakeOnlyWhatThePilotGives) {
  const OverrideCase& c = GetParam();
  ChannelFrame frame(kFrameChannels, 0);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<std::uint16_t>(1100 + i);
  }
  ChannelMask taken = c.before;
  const Override override = overrideOf(frame, c.channels, c.fed, taken, {1, 1});
  const Override release = releaseOf(taken, {1, 1});
  for (std::size_t i = 0; i < 18; ++i) {
    const bool low = i < 8;
    const std::uint16_t ignore = low ? 65535 : 0;
    const std::uint16_t released = low ? 0 : 65534;
    const char want = c.sent[i];
    const std::uint16_t expected = want == 'v'   ? static_cast<std::uint16_t>(1100 + i)
                                   : want == 'r' ? released
                                                 : ignore;
    EXPECT_EQ(override.channels[i], expected) << "chan" << i + 1;
    const bool wasTaken = want == 'v' || carries(c.before, static_cast<int>(i));
    EXPECT_EQ(release.channels[i], wasTaken ? released : ignore) << "release, chan" << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Overrides,
    ::testing::Values(
        OverrideCase{"EveryChannel", 24, kEveryChannel, 0, "vvvvvvvvvvvvvvvvvv"},
        OverrideCase{"EightSent", 8, kEveryChannel, 0, "vvvvvvvv----------"},
        OverrideCase{"SixteenSent", 16, kEveryChannel, 0, "vvvvvvvvvvvvvvvv--"},
        // A pad of 4 axes and 4 buttons: channels 5-8 and 13-18 stay the radio's.
        OverrideCase{"FourAxesFourButtons", 24,
                     firstChannels(4) | (firstChannels(12) & ~firstChannels(8)), 0,
                     "vvvv----vvvv------"},
        OverrideCase{"NoInput", 24, kNoChannels, 0, "------------------"},
        // The controller went: only the failsafe's channel goes on, the others are released.
        OverrideCase{"FailsafeAfterFrames", 24, channelBit(2), firstChannels(12),
                     "rrvrrrrrrrrr------"},
        OverrideCase{"FailsafeBeforeAnyFrame", 24, channelBit(2), 0, "--v---------------"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
