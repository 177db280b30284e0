#include "sender/CommandLine.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "console/Console.h"
#include "mavlink/MavlinkMessages.h"
#include "options/Help.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"
#include "wire/FrameCodec.h"

namespace {

#include "sender/Help.inc"

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// --mavlink's message and the --mavlink-... options into settings, after the port; false after
// saying what is wrong.
bool readMavlink(const char* message, const char* id, const char* target, const char* listen,
                 bool portGiven, Settings& settings) {
  MavlinkChoice& choice = settings.mavlink;
  choice.on = message != nullptr;
  const std::pair<const char*, const char*> followers[] = {
      {"--mavlink-id", id}, {"--mavlink-target", target}, {"--mavlink-listen", listen}};
  for (const auto& [name, text] : followers) {
    if (text != nullptr && !choice.on) {
      printLine(ConsoleStream::Error, "Option %s goes with --mavlink", name);
      return false;
    }
  }
  if (!choice.on) {
    return true;
  }
  choice.message = *message == '\0' ? &defaultFrameMessage() : frameMessageOf(message);
  if (choice.message == nullptr) {
    printLine(ConsoleStream::Error, "Unknown MAVLink message: %s (%s)", message,
              frameMessageWords());
    return false;
  }
  if (id != nullptr && !readMavlinkIds(id, 1, choice.own)) {
    printLine(ConsoleStream::Error, "Invalid MAVLink id: %s (SYS/COMP, each 1 to 255)", id);
    return false;
  }
  if (target != nullptr && !readMavlinkIds(target, 0, choice.target)) {
    printLine(ConsoleStream::Error, "Invalid MAVLink target: %s (SYS/COMP, each 0 to 255)", target);
    return false;
  }
  choice.targetGiven = target != nullptr;
  if (listen != nullptr && (!takePort(listen, choice.listen))) {
    return false;
  }
  if (listen != nullptr && portGiven) {
    printLine(ConsoleStream::Error,
              "Option --port does not go with --mavlink-listen, which answers the vehicle at the "
              "port it speaks from");
    return false;
  }
  if (!portGiven) {
    settings.port = kMavlinkPort;
  }
  return true;
}

}  // namespace

bool readMavlinkIds(const char* text, int lowest, MavlinkIds& ids) {
  const char* slash = std::strchr(text, '/');
  if (slash == nullptr) {
    return false;
  }
  const std::string system(text, static_cast<std::size_t>(slash - text));
  long first = 0;
  long second = 0;
  if (!readWholeNumber(system.c_str(), lowest, 255, first) ||
      !readWholeNumber(slash + 1, lowest, 255, second)) {
    return false;
  }
  ids = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
  return true;
}

bool parseCommandLine(int argc, char* argv[], Settings& settings) {
  // A process started without a program path keeps the default name.
  if (argc >= 1) {
    settings.program = programName(argv[0], settings.program);
  }
  bool list = false;
  const char* port = nullptr;
  const char* channels = nullptr;
  const char* failsafe = nullptr;
  const char* safeStart = nullptr;
  const char* mavlink = nullptr;
  const char* mavlinkId = nullptr;
  const char* mavlinkTarget = nullptr;
  const char* mavlinkListen = nullptr;
  OptionParser options(settings.program, "[options] send.ip.addr.v4 [Frequency]");
  options.flag("--list", list);
  options.flag("--gamepad", settings.joystick.gamepad);
  options.flag("--reconnect", settings.reconnect);
  options.flag("--on-change", settings.onChange);
  options.flag("--broadcast", settings.broadcast);
  options.value("--port", port);
  options.value("--channels", channels);
  options.value("--device", settings.joystick.device);
  options.path("--mappings", settings.joystick.mappings);
  options.path("--record", settings.record);
  options.path("--replay", settings.replay);
  options.flag("--loop", settings.loop);
  options.flag("--hats", settings.joystick.hats);
  options.value("--failsafe", failsafe);
  options.value("--safe-start", safeStart);
  options.path("--profile", settings.profile);
  options.path("--log", settings.log);
  options.flag("--no-window", settings.noWindow);
  options.flag("--install-logon", settings.installLogon);
  options.flag("--remove-logon", settings.removeLogon);
  options.optional("--mavlink", kFrameMessageWords, mavlink);
  options.value("--mavlink-id", mavlinkId);
  options.value("--mavlink-target", mavlinkTarget);
  options.value("--mavlink-listen", mavlinkListen);
  switch (options.parse(argc, argv)) {
    case OptionParser::Outcome::Help:
      settings.action = Action::Help;
      return true;
    case OptionParser::Outcome::Version:
      settings.action = Action::Version;
      return true;
    case OptionParser::Outcome::Refused:
      return false;
    case OptionParser::Outcome::Proceed:
      break;
  }
  if (list) {
    settings.action = Action::List;
  }
  if (settings.installLogon) {
    settings.action = Action::InstallLogon;
  }
  if (settings.removeLogon) {
    settings.action = Action::RemoveLogon;
  }
  if (settings.noWindow && settings.log == nullptr && !settings.installLogon) {
    printLine(ConsoleStream::Error, "Option --no-window goes with --log, where its lines go");
    return false;
  }
  if (!takePort(port, settings.port) || !takeChannelCount(channels, settings.channels)) {
    return false;
  }
  std::string why;
  if (failsafe != nullptr && !readFailsafe(failsafe, settings.channels, settings.failsafe, why)) {
    printLine(ConsoleStream::Error, "Invalid failsafe: %s (%s)", failsafe, why.c_str());
    return false;
  }
  if (safeStart != nullptr &&
      !readSafeStart(safeStart, settings.channels, settings.safeStart, why)) {
    printLine(ConsoleStream::Error, "Invalid safe start: %s (%s)", safeStart, why.c_str());
    return false;
  }
  if (!readMavlink(mavlink, mavlinkId, mavlinkTarget, mavlinkListen, port != nullptr, settings)) {
    return false;
  }
  if (settings.failsafe.mode == Failsafe::Mode::Hold && !settings.reconnect) {
    printLine(ConsoleStream::Error, "Option --failsafe hold goes with --reconnect");
    return false;
  }
  if (settings.joystick.hats && settings.joystick.gamepad) {
    // The gamepad layout carries the D-pad as buttons already, and has no axis channel free.
    printLine(ConsoleStream::Error,
              "Option --hats does not go with --gamepad, whose layout "
              "carries the D-pad as buttons");
    return false;
  }
  if (settings.loop && settings.replay == nullptr) {
    printLine(ConsoleStream::Error, "Option --loop goes with --replay");
    return false;
  }
  // A recording stands in for the controller, and holds its frames as they were shaped: what
  // chooses, waits for or shapes a controller has no meaning.
  const std::pair<const char*, bool> controllerOptions[] = {
      {"--list", list},
      {"--device", settings.joystick.device != nullptr},
      {"--gamepad", settings.joystick.gamepad},
      {"--mappings", settings.joystick.mappings != nullptr},
      {"--reconnect", settings.reconnect},
      {"--hats", settings.joystick.hats},
      {"--profile", settings.profile != nullptr}};
  for (const auto& [name, given] : controllerOptions) {
    if (settings.replay != nullptr && given) {
      printLine(ConsoleStream::Error, "Option %s does not go with --replay", name);
      return false;
    }
  }
  const int first = options.firstPlain();
  const int plain = argc < 1 ? 3 : argc - first;
  settings.misplacedOption = options.misplacedOption(argc, argv);
  if (plain > 2) {
    printLine(ConsoleStream::Error, "Usage: %s send.ip.addr.v4 [Frequency]", settings.program);
    options.tellNoValue(argc, argv, "the address");
    OptionParser::tellMisplaced(settings.misplacedOption);
    return false;
  }
  if (plain >= 1) {
    settings.address = argv[first];
    settings.addressGiven = true;
  }
  if (plain == 2) {
    settings.frequencyText = argv[first + 1];
    settings.frequency = parseFrequency(argv[first + 1]);
  }
  if (settings.installLogon) {
    // The start at logon has a folder of Windows' choosing: the files are named whole. Standard
    // input is none.
    settings.restated = options.restated(argc, argv, {"--install-logon"}, [](const char* path) {
      return std::strcmp(path, "-") == 0 ? std::string(path) : wholePath(path);
    });
  }
  return true;
}

void printHelp(const char* program) { printHelp(kHelp, program, Stop::kNames); }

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
