#include "app/CommandLine.h"

#include <cstring>
#include <limits>

#include "console/Console.h"

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isOption(const char* argument) {
  return std::strncmp(argument, "--", 2) == 0 || std::strcmp(argument, "-h") == 0;
}

// The option's value: what follows '=' in the same argument, else the next argument.
const char* optionValue(const char* argument, const char* name, int argc, char* argv[], int& i) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(argument, name, length) != 0) {
    return nullptr;
  }
  if (argument[length] == '=') {
    return argument + length + 1;
  }
  if (argument[length] != '\0') {
    return nullptr;
  }
  return i + 1 < argc ? argv[++i] : "";
}

}  // namespace

bool parseCommandLine(int argc, char* argv[], Settings& settings) {
  // A process started without a program path keeps the default name.
  if (argc >= 1 && argv[0] != nullptr) {
    settings.program = argv[0];
  }
  const char* const program = settings.program;
  int first = 1;  // the first plain argument
  for (; first < argc && isOption(argv[first]); ++first) {
    const char* option = argv[first];
    const char* value = nullptr;
    if (std::strcmp(option, "--") == 0) {
      ++first;
      break;
    }
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
      settings.action = Action::Help;
      return true;
    }
    if (std::strcmp(option, "--version") == 0) {
      settings.action = Action::Version;
      return true;
    }
    if (std::strcmp(option, "--list") == 0) {
      settings.action = Action::List;
    } else if (std::strcmp(option, "--gamepad") == 0) {
      settings.joystick.gamepad = true;
    } else if ((value = optionValue(option, "--device", argc, argv, first)) != nullptr) {
      settings.joystick.device = value;
    } else if ((value = optionValue(option, "--mappings", argc, argv, first)) != nullptr) {
      settings.joystick.mappings = value;
    } else {
      printLine(ConsoleStream::Error, "Unknown option: %s", option);
      printLine(ConsoleStream::Error, "Usage: %s [options] send.ip.addr.v4 [Frequency]", program);
      return false;
    }
    if (value != nullptr && *value == '\0') {
      printLine(ConsoleStream::Error, "Option %s needs a value", option);
      return false;
    }
  }
  const int plain = argc < 1 ? 3 : argc - first;
  if (plain > 2) {
    printLine(ConsoleStream::Error, "Usage: %s send.ip.addr.v4 [Frequency]", program);
    return false;
  }
  if (plain >= 1) {
    settings.address = argv[first];
  }
  if (plain == 2) {
    settings.frequencyText = argv[first + 1];
    settings.frequency = parseFrequency(argv[first + 1]);
  }
  return true;
}

void printHelp(const char* program) {
  static const char* const kLines[] = {
      "Sends the first game controller's axes and buttons, sampled [frequency] times a second",
      "(default 5), as 48-byte UDP datagrams to [address] (IPv4, default 127.0.0.1), port 1066.",
      "",
      "Options:",
      "  --list             list the controllers SDL sees, and end",
      "  --device <which>   open the first controller that matches: an index, a GUID (32 hex",
      "                     digits), a device path, or any other text as part of its name",
      "  --gamepad          fill the frame in SDL's standard gamepad layout",
      "  --mappings <file>  load gamepad mappings (gamecontrollerdb.txt form) for --gamepad",
      "  --help, -h         show this, and end",
      "  --version          show the version, and end",
      "  --                 end of options",
      "",
      "README.md (in /usr/share/doc/joystick-udp, or beside the program) tells the rest.",
  };
  printLine(ConsoleStream::Output, "Usage: %s [options] [address [frequency]]", program);
  for (const char* line : kLines) {
    printLine(ConsoleStream::Output, "%s", line);
  }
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
