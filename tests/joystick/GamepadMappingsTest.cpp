/*
 * Counts how many lines of a mappings text apply to a named platform, here Linux, over texts that
 * range from empty and binary to mixed lists. The text goes in as a pointer and a size, so it may
 * hold null bytes.
 */
#include "joystick/GamepadMappings.h"

#include <gtest/gtest.h>

#include <string>

using namespace joystick_udp;

namespace {

struct TextCase {
  const char* what;
  std::string text;
  std::size_t forLinux;
};

class Mappings : public ::testing::TestWithParam<TextCase> {};

// As SDL reads the lines: each with a platform field of its own system counts.
TEST_P(Mappings, CountsTheLinesForThisSystem) {
  EXPECT_EQ(mappingsFor(GetParam().text.data(), GetParam().text.size(), "Linux"),
            GetParam().forLinux);
}

// The closing comma belongs to the platform field: the NoComma row leaves it out and counts 0.
const std::string kLinux =
    "03000000de280000ff11000001000000,Steam Virtual Gamepad,a:b0,platform:Linux,";
const std::string kWindows =
    "03000000de280000ff11000001000000,Steam Virtual Gamepad,a:b0,platform:Windows,";

// Binary gives its length because the text starts with a null byte, where a plain literal would
// end. Mixed counts 2: its Windows line is passed over, and its last line needs no line end.
INSTANTIATE_TEST_SUITE_P(
    Texts, Mappings,
    ::testing::Values(TextCase{"Empty", "", 0}, TextCase{"Prose", "# joystick-udp\nSends...\n", 0},
                      TextCase{"Binary", std::string("\0\xff\x01platform:\n", 14), 0},
                      TextCase{"OtherSystems", kWindows + "\n" + kWindows + "\n", 0},
                      TextCase{"NoPlatformField", "03000000de280000ff11000001000000,Pad,a:b0,", 0},
                      TextCase{"Mixed", "# db\n" + kLinux + "\n" + kWindows + "\r\n" + kLinux, 2},
                      TextCase{"AnyCase", "x,y,platform:LINUX,\n", 1},
                      TextCase{"LongerName", "x,y,platform:Linuxish,\n", 0},
                      TextCase{"NoComma", "x,y,platform:Linux", 0}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
