#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Lines.h"
#include "support/TestPad.h"

namespace joystick_udp {

// What the sender prints and sends in the end-to-end tests, shared by their files.

inline std::string startLine(const std::string& frequency) {
  return "Starting joystick reader with frequency: " + frequency + " Hz\n";
}

// The start line of a run with these arguments: none for a replay, which reads no controller.
inline std::string startLineFor(const std::vector<std::string>& arguments,
                                const std::string& frequency) {
  const bool replay = std::find(arguments.begin(), arguments.end(), "--replay") != arguments.end();
  return replay ? "" : startLine(frequency);
}

// What a run with the test pad prints before the loop.
inline std::string description(const std::string& name = TestPad::kName) {
  return "Found 1 joystick(s)\nOpened joystick: " + name +
         "\nAxes: " + std::to_string(TestPad::kAxes) +
         ", Buttons: " + std::to_string(TestPad::kButtons) +
         ", Balls: 0, Hats: " + std::to_string(TestPad::kHats) + "\n";
}

// The frame of the pass during which SDL notices the removal: SDL re-centres a device it has
// lost, so every button reads released and each axis the position SDL first saw for it (a
// virtual pad starts at 0).
inline const std::vector<std::uint16_t> kUnpluggedFrame{
    1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1000, 1000, 1000, 1000,
    1000, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

// The lines a run printed on standard output, less the progress lines, whose count depends on
// how soon the signal ended it.
inline std::string withoutProgress(const std::string& out) {
  std::string kept;
  for (const std::string& line : linesOf(out)) {
    if (line.rfind("Sent ", 0) != 0) {
      kept += line + "\n";
    }
  }
  return kept;
}

}  // namespace joystick_udp
