#include "joystick/DeviceChoice.h"

#include <gtest/gtest.h>

namespace {

struct KindCase {
  const char* which;
  DeviceKind kind;
};

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, TellIndexGuidPathAndName) {
  EXPECT_EQ(deviceKind(GetParam().which), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Kinds,
    ::testing::Values(KindCase{"0", DeviceKind::Index}, KindCase{"12", DeviceKind::Index},
                      KindCase{"030000005e0400008e02000014010000", DeviceKind::Guid},
                      KindCase{"03000000000000000000000000000000", DeviceKind::Guid},
                      KindCase{"030000005e0400008e0200001401000", DeviceKind::Name},  // 31 digits
                      KindCase{"/dev/input/event3", DeviceKind::Path},
                      KindCase{"\\\\?\\HID#VID_045E", DeviceKind::Path},
                      KindCase{"Xbox", DeviceKind::Name}, KindCase{"-1", DeviceKind::Name},
                      KindCase{"1a", DeviceKind::Name}));

struct MatchCase {
  const char* which;
  bool matches;
};

class Matches : public ::testing::TestWithParam<MatchCase> {};

// Against index 2, "Xbox 360 Controller", one GUID and one path.
TEST_P(Matches, CompareLikeAUserMeansIt) {
  EXPECT_EQ(deviceMatches(GetParam().which, 2, "Xbox 360 Controller",
                          "030000005e0400008e02000014010000", "/dev/input/event3"),
            GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Matches,
    ::testing::Values(MatchCase{"2", true}, MatchCase{"02", true}, MatchCase{"1", false},
                      MatchCase{"99999999999999999999", false},
                      MatchCase{"030000005E0400008E02000014010000", true},
                      MatchCase{"030000005e0400008e02000014010001", false},
                      MatchCase{"/dev/input/event3", true}, MatchCase{"/dev/input/event", false},
                      MatchCase{"xbox 360", true}, MatchCase{"CONTROLLER", true},
                      MatchCase{"PlayStation", false}));

TEST(Matches, NeverMatchWhatSdlDoesNotKnow) {
  EXPECT_FALSE(deviceMatches("pad", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(deviceMatches("/dev/input/event0", 0, "pad", "00", nullptr));
}

}  // namespace
