#include "app/CommandLine.h"

#include <limits>

#include "console/Console.h"

namespace {

// The name shown in the usage line when the process was started without a program path.
constexpr const char* kProgramName = "joystick-udp";

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parseCommandLine(int argc, char* argv[], Settings& settings) {
  if (argc < 1 || argc > 3) {
    const char* program = argc >= 1 && argv[0] != nullptr ? argv[0] : kProgramName;
    printLine(ConsoleStream::Error, "Usage: %s send.ip.addr.v4 [Frequency]", program);
    return false;
  }
  if (argc >= 2) {
    settings.address = argv[1];
  }
  if (argc == 3) {
    settings.frequencyText = argv[2];
    settings.frequency = parseFrequency(argv[2]);
  }
  return true;
}

std::int32_t parseFrequency(const char* text) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

  while (isSpace(*text)) {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  // Accumulates the magnitude, stopping just past the 32-bit range so that no digit count
  // can overflow.
  std::int64_t magnitude = 0;
  for (; isDigit(*text) && magnitude <= kMax + 1; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
}

std::int64_t periodMilliseconds(std::int32_t frequency) { return 1000 / frequency; }
