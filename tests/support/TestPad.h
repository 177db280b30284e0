#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace joystick_udp {

// The pad most tests plug in, and the frame it gives: "Pad", with 3 axes held at full negative,
// centre and full positive, 5 buttons of which 0 and 2 are pressed, and a hat.
struct TestPad {
  static constexpr const char* kName = "Pad";
  static constexpr int kAxes = 3;
  static constexpr int kButtons = 5;
  static constexpr int kHats = 1;
  static constexpr std::array<std::int16_t, kAxes> kPositions{-32768, 0, 32767};
  static constexpr std::array<bool, kButtons> kPressed{true, false, true, false, false};
};

inline const std::vector<std::uint16_t> kTestPadFrame{
    1000, 1500, 1999, 1500, 1500, 1500, 1500, 1500, 2000, 1000, 2000, 1000,
    1000, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

}  // namespace joystick_udp
