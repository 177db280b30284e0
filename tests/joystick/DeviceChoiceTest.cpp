/*
 * Checks how the text a user gives for a device is sorted into index, GUID, path or name, and then
 * how it is compared with one device's index, name, GUID and path. Tables of texts drive both
 * functions directly, with literals standing for the device, so no SDL call is made and no
 * controller is needed. A separate table covers letter case beyond ASCII, and a last test covers
 * properties passed as null.
 */
#include "joystick/DeviceChoice.h"

#include <gtest/gtest.h>

using namespace joystick_udp;

namespace {

struct KindCase {
  const char* which;
  DeviceKind kind;
};

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, TellIndexGuidPathAndName) {
  EXPECT_EQ(deviceKind(GetParam().which), GetParam().kind);
}

// Length decides between the forms: 32 hexadecimal digits are a GUID even when they are all
// decimal, while 31 digits make a name. An index is digits alone, so -1 and 1a are names too.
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

// Indices compare as numbers, so 02 is 2, and twenty nines, too large even for 64 bits, must match
// nothing rather than wrap round to some index. A GUID matches in either case but in full, and a
// path must be whole: /dev/input/event does not match event3.
INSTANTIATE_TEST_SUITE_P(
    Texts, Matches,
    ::testing::Values(MatchCase{"2", true}, MatchCase{"02", true}, MatchCase{"1", false},
                      MatchCase{"99999999999999999999", false},
                      MatchCase{"030000005E0400008E02000014010000", true},
                      MatchCase{"030000005e0400008e02000014010001", false},
                      MatchCase{"/dev/input/event3", true}, MatchCase{"/dev/input/event", false},
                      MatchCase{"xbox 360", true}, MatchCase{"CONTROLLER", true},
                      MatchCase{"PlayStation", false}));

struct CaseCase {
  const char* which;
  const char* name;
  bool matches;
};

class AnyCase : public ::testing::TestWithParam<CaseCase> {};

// A part of the name in any case, for every letter: Latin with marks, Greek, Cyrillic, Armenian,
// full-width; a letter without case, a symbol and bytes that are no UTF-8 only as themselves.
TEST_P(AnyCase, MatchesANameInAnyCase) {
  EXPECT_EQ(deviceMatches(GetParam().which, 0, GetParam().name, nullptr, nullptr),
            GetParam().matches);
}

// Case is folded but marks are kept: a plain E does not match an e with an acute accent, and Greek
// eta matches its accented form only when the accent is given. The last row gives the first byte
// of a two-byte letter, which must not match half of that letter.
INSTANTIATE_TEST_SUITE_P(
    Letters, AnyCase,
    ::testing::Values(
        CaseCase{"MANETTE \xC3\x89",
                 "Manette \xC3\xA9 \xC3\xB1 \xC3\xBC \xC2\xAE \xE6\x97\xA5\xE6\x9C\xAC", true},
        CaseCase{"\xC3\x91 \xC3\x9C \xC2\xAE \xE6\x97\xA5",
                 "Manette \xC3\xA9 \xC3\xB1 \xC3\xBC \xC2\xAE \xE6\x97\xA5\xE6\x9C\xAC", true},
        CaseCase{"MANETTE E", "Manette \xC3\xA9", false},
        CaseCase{"\xCE\x9B\xCE\x91\xCE\x92\xCE\x97", "\xCE\xBB\xCE\xB1\xCE\xB2\xCE\xAE pad", false},
        CaseCase{"\xCE\x9B\xCE\x91\xCE\x92\xCE\x89", "\xCE\xBB\xCE\xB1\xCE\xB2\xCE\xAE pad", true},
        CaseCase{"\xD0\x94\xD0\x96\xD0\x9E\xD0\x99",
                 "\xD0\xB4\xD0\xB6\xD0\xBE\xD0\xB9\xD1\x81\xD1\x82\xD0\xB8\xD0\xBA", true},
        CaseCase{"\xD4\xB1", "\xD5\xA1", true},
        CaseCase{"\xEF\xBC\xB0\xEF\xBC\xA1\xEF\xBC\xA4", "\xEF\xBD\x90\xEF\xBD\x81\xEF\xBD\x84",
                 true},
        CaseCase{"\xC4\x80\xC4\x82", "\xC4\x81\xC4\x83", true},
        CaseCase{"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC pad", true},
        CaseCase{"\xFF", "pad \xFF", true}, CaseCase{"\xFE", "pad \xFF", false},
        CaseCase{"\xC3", "\xC3\xA9", false}));

// The null pointers stand for a name, GUID or path that isn't known. A path is not tried against
// the name or the GUID instead, so the second call is false although both of those are given.
TEST(Matches, NeverMatchWhatSdlDoesNotKnow) {
  EXPECT_FALSE(deviceMatches("pad", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(deviceMatches("/dev/input/event0", 0, "pad", "00", nullptr));
}

}  // namespace
