// MAVLink 2 signing against node-mavlink, an implementation that is not the program's own: the
// signed messages below are the library's (node tests/mavlink/peer.mjs encode-signed ..., with
// a key file of the passphrase "correct horse battery staple" and the signing time given), and
// the program's signer makes the same bytes; its check takes the library's messages as MAVLink's
// rule says.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keys/Key.h"
#include "keys/KeyFile.h"
#include "mavlink/MavlinkClock.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkMessages.h"
#include "mavlink/MavlinkSignatures.h"
#include "mavlink/MavlinkSigner.h"
#include "support/Environment.h"
#include "support/Hex.h"
#include "support/TestKey.h"

using namespace joystick_udp;

namespace {

constexpr std::uint64_t kTime = 200000000000000;  // in 2078: above any clock the tests run by

// encode-signed RC_CHANNELS_OVERRIDE 255/190 7 KEY-FILE 0 200000000000000 targetSystem=1
//   targetComponent=1 chan1Raw=1500 chan2Raw=1000 chan3Raw=2000 chan4Raw=65535
const char* const kOverride =
    "fd12010007ffbe460000dc05e803d007ffff000000000000000001011bba000080f420e6b59239d7a82e7a";
// encode-signed HEARTBEAT 1/1 SEQ KEY-FILE LINK TIME type=2 autopilot=3 baseMode=0 customMode=0
//   systemStatus=4 mavlinkVersion=3, at 3/0/kTime, 4/1/kTime - 2 min, 5/2/kTime - 30 s
const char* const kBeat = "fd0901000301010000000000000002030004038cb5000080f420e6b5553792bbba60";
const char* const kTwoMinutesBehind =
    "fd090100040101000000000000000203000403cf070100653d20e6b527fa8852ca8e";
const char* const kHalfAMinuteBehind =
    "fd090100050101000000000000000203000403df890240b9c620e6b55888f7b86572";
// The same heartbeat signed with "another passphrase" at kTime + 5; and unsigned (encode).
const char* const kOtherKey =
    "fd0901000301010000000000000002030004038cb5000580f420e6b5b8bd97edab97";
const char* const kUnsigned = "fd09000006010100000000000000020300040319eb";

TEST(MavlinkSigning, SignsAsTheLibrarySigns) {
  Key key;
  loadKey(key, "correct horse battery staple");
  MavlinkClock clock;
  clock.heard(kTime - 1);  // the next signing time is kTime
  MavlinkSigner signer(key, clock, 0);
  const std::vector<unsigned char> wanted = bytesOfHex(kOverride);
  unsigned char payload[kOverrideLength] = {};
  std::copy(wanted.begin() + 10, wanted.begin() + 10 + wanted[1], payload);
  unsigned char message[kMavlinkLongestFrame];
  const std::size_t size =
      encodeMessage(kOverrideId, payload, sizeof payload, {255, 190}, 7, message, &signer);
  EXPECT_EQ(std::vector<unsigned char>(message, message + size), wanted);
  // The next message is signed later, even within the same tick of the clock.
  EXPECT_GT(clock.next(), kTime);
}

struct CheckCase {
  const char* label;
  const char* message;
  std::size_t flipped;  // the byte whose lowest bit is flipped; past the end for none
  Signature signature;
};

class SignatureCheck : public ::testing::TestWithParam<CheckCase> {};

// Each row comes after the library's heartbeat at kTime has been taken from link 0.
TEST_P(SignatureCheck, TakesOnlyWhatTheKeySignedAndNothingTwice) {
  const CheckCase& c = GetParam();
  Key key;
  loadKey(key, "correct horse battery staple");
  MavlinkClock clock;
  MavlinkSignatures signatures(key, clock);
  const std::vector<unsigned char> first = bytesOfHex(kBeat);
  ASSERT_EQ(signatures.check(first.data(), first.size()), Signature::Good);
  std::vector<unsigned char> message = bytesOfHex(c.message);
  if (c.flipped < message.size()) {
    message[c.flipped] ^= 1;
  }
  EXPECT_EQ(signatures.check(message.data(), message.size()), c.signature);
}

constexpr std::size_t kNone = 1000;
// Where a signed heartbeat's parts are: header 0-9, payload 10-18, checksum 19-20, link 21,
// timestamp 22-27, signature 28-33.
INSTANTIATE_TEST_SUITE_P(
    Messages, SignatureCheck,
    ::testing::Values(CheckCase{"Replayed", kBeat, kNone, Signature::Replayed},
                      CheckCase{"HeaderChanged", kBeat, 5, Signature::Forged},
                      CheckCase{"PayloadChanged", kBeat, 12, Signature::Forged},
                      CheckCase{"ChecksumChanged", kBeat, 19, Signature::Forged},
                      CheckCase{"LinkChanged", kBeat, 21, Signature::Forged},
                      CheckCase{"TimeChanged", kBeat, 22, Signature::Forged},
                      CheckCase{"SignatureChanged", kBeat, 33, Signature::Forged},
                      CheckCase{"OtherKey", kOtherKey, kNone, Signature::Forged},
                      CheckCase{"Unsigned", kUnsigned, kNone, Signature::Unsigned},
                      // New streams (links 1 and 2): a minute behind the receiver's time at most.
                      CheckCase{"NewStreamTwoMinutesOld", kTwoMinutesBehind, kNone, Signature::Old},
                      CheckCase{"NewStreamHalfAMinuteOld", kHalfAMinuteBehind, kNone,
                                Signature::Good}),
    [](const auto& test) { return std::string(test.param.label); });

// Two runs back to back, and a run after the clock was set back: each signs above every time an
// earlier one used, from what the key's state file keeps.
TEST(MavlinkClock, ARunStartsAboveEveryTimeAnEarlierOneUsed) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("joystick-udp state " + std::to_string(std::rand()));
  std::filesystem::create_directories(folder);
  // The user's state folder, as each system names it.
  const ScopedVariable state(kPathSeparator == '\\' ? "LOCALAPPDATA" : "XDG_STATE_HOME",
                             folder.u8string());
  Key key;
  loadKey(key, "correct horse battery staple");
  std::string why;
  std::uint64_t last = 0;
  {
    MavlinkClock first;
    ASSERT_TRUE(first.start(key, why)) << why;
    for (int i = 0; i < 1000; ++i) {
      last = first.next();
    }
  }
  {
    MavlinkClock second;
    ASSERT_TRUE(second.start(key, why)) << why;
    EXPECT_GT(second.next(), last);
  }
  // A clock set back an hour is a state file an hour ahead of it.
  const std::filesystem::path file = folder / "joystick-udp" / (key.stateName() + ".mavlink-time");
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::uint64_t ahead = mavlinkTimeNow() + 60 * kMavlinkMinute;
  std::ofstream(file) << ahead << "\n";
  {
    MavlinkClock third;
    ASSERT_TRUE(third.start(key, why)) << why;
    EXPECT_GT(third.next(), ahead);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
