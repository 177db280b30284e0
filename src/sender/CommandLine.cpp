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

namespace joystick_udp {

namespace {

#include "sender/Help.inc"

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The texts of the options whose values are read once every option is: they are checked after
// the grammar has read them, in one place.
struct ValueTexts {
  const char* port = nullptr;
  const char* channels = nullptr;
  const char* failsafe = nullptr;
  const char* safeStart = nullptr;
  const char* mavlink = nullptr;
  const char* mavlinkId = nullptr;
  const char* mavlinkTarget = nullptr;
  const char* mavlinkListen = nullptr;
  const char* setupSigning = nullptr;
  bool list = false;
};

const char* const kSetupSigningWords[] = {"tcp", nullptr};

// The options, and how they go together, as data the grammar reads.
void declare(OptionParser& options, Settings& settings, ValueTexts& texts) {
  options.flag("--list", texts.list);
  options.flag("--gamepad", settings.joystick.gamepad);
  options.flag("--reconnect", settings.reconnect);
  options.flag("--on-change", settings.onChange);
  options.flag("--broadcast", settings.broadcast);
  options.value("--port", texts.port);
  options.value("--channels", texts.channels);
  options.value("--device", settings.joystick.device);
  options.path("--mappings", settings.joystick.mappings);
  options.path("--record", settings.record);
  options.path("--replay", settings.replay);
  options.flag("--loop", settings.loop);
  options.flag("--hats", settings.joystick.hats);
  options.value("--failsafe", texts.failsafe);
  options.value("--safe-start", texts.safeStart);
  options.path("--profile", settings.profile);
  options.path("--log", settings.log);
  options.flag("--no-window", settings.noWindow);
  options.flag("--install-logon", settings.installLogon);
  options.flag("--remove-logon", settings.removeLogon);
  options.optional("--mavlink", kFrameMessageWords, texts.mavlink);
  options.value("--mavlink-id", texts.mavlinkId);
  options.value("--mavlink-target", texts.mavlinkTarget);
  options.value("--mavlink-listen", texts.mavlinkListen);
  options.path("--key", settings.key);
  options.path("--make-key", settings.makeKey);
  options.optional("--setup-signing", kSetupSigningWords, texts.setupSigning);

  // The start at logon adds --log itself.
  options.needs("--no-window", {"--log", "--install-logon"}, "where its lines go");
  for (const char* follower : {"--mavlink-id", "--mavlink-target", "--mavlink-listen"}) {
    options.needs(follower, {"--mavlink"});
  }
  options.excludes("--port", "--mavlink-listen",
                   "which answers the vehicle at the port it speaks from");
  // The gamepad layout carries the D-pad as buttons already, and has no axis channel free.
  options.excludes("--hats", "--gamepad", "whose layout carries the D-pad as buttons");
  options.needs("--loop", {"--replay"});
  options.needs("--setup-signing", {"--mavlink"});
  options.needs("--setup-signing", {"--key"}, "whose key the vehicle is given");
  options.excludes("--setup-signing", "--mavlink-listen",
                   "which waits for a vehicle where the setting up speaks to one");
  // A recording stands in for the controller, and holds its frames as they were shaped: what
  // chooses, waits for or shapes a controller has no meaning.
  for (const char* controller :
       {"--list", "--device", "--gamepad", "--mappings", "--reconnect", "--hats", "--profile"}) {
    options.excludes(controller, "--replay");
  }
}

// --mavlink's message and the --mavlink-... options into settings, after the port; false after
// saying what is wrong.
bool readMavlink(const ValueTexts& texts, Settings& settings) {
  MavlinkChoice& choice = settings.mavlink;
  choice.on = texts.mavlink != nullptr;
  if (!choice.on) {
    return true;
  }
  const char* message = texts.mavlink;
  choice.message = *message == '\0' ? &defaultFrameMessage() : frameMessageOf(message);
  if (choice.message == nullptr) {
    sayLine(ConsoleStream::Error, "Unknown MAVLink message: %s (%s)", message, frameMessageWords());
    return false;
  }
  if (texts.mavlinkId != nullptr && !readMavlinkIds(texts.mavlinkId, 1, choice.own)) {
    sayLine(ConsoleStream::Error, "Invalid MAVLink id: %s (SYS/COMP, each 1 to 255)",
            texts.mavlinkId);
    return false;
  }
  if (texts.mavlinkTarget != nullptr && !readMavlinkIds(texts.mavlinkTarget, 0, choice.target)) {
    sayLine(ConsoleStream::Error, "Invalid MAVLink target: %s (SYS/COMP, each 0 to 255)",
            texts.mavlinkTarget);
    return false;
  }
  choice.targetGiven = texts.mavlinkTarget != nullptr;
  if (!takePort(texts.mavlinkListen, choice.listen)) {
    return false;
  }
  if (texts.port == nullptr) {
    settings.port = kMavlinkPort;
  }
  return true;
}

// The values of the options read once all are, each checked; false after saying what is wrong.
bool readValues(const ValueTexts& texts, Settings& settings) {
  if (!takePort(texts.port, settings.port) ||
      !takeChannelCount(texts.channels, settings.channels)) {
    return false;
  }
  std::string why;
  if (texts.failsafe != nullptr &&
      !readFailsafe(texts.failsafe, settings.channels, settings.failsafe, why)) {
    sayLine(ConsoleStream::Error, "Invalid failsafe: %s (%s)", texts.failsafe, why.c_str());
    return false;
  }
  if (texts.safeStart != nullptr &&
      !readSafeStart(texts.safeStart, settings.channels, settings.safeStart, why)) {
    sayLine(ConsoleStream::Error, "Invalid safe start: %s (%s)", texts.safeStart, why.c_str());
    return false;
  }
  if (!readMavlink(texts, settings)) {
    return false;
  }
  if (settings.failsafe.mode == Failsafe::Mode::Hold && !settings.reconnect) {
    sayLine(ConsoleStream::Error, "Option --failsafe hold goes with --reconnect");
    return false;
  }
  return true;
}

// The address and the frequency after the options, read exactly as the plain command line reads
// them; false after the usage line.
bool readPlain(const OptionParser& options, int argc, char* argv[], Settings& settings) {
  const int first = options.firstPlain();
  const int plain = argc < 1 ? 3 : argc - first;
  settings.misplacedOption = options.misplacedOption(argc, argv);
  settings.addressWasWord = options.noValueLine(argc, argv, "the address");
  if (plain > 2) {
    sayLine(ConsoleStream::Error, "Usage: %s send.ip.addr.v4 [Frequency]", settings.program);
    if (!settings.addressWasWord.empty()) {
      sayLine(ConsoleStream::Error, "%s", settings.addressWasWord.c_str());
    }
    OptionParser::sayMisplaced(settings.misplacedOption);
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
  ValueTexts texts;
  OptionParser options(settings.program, kHelp.usage);
  declare(options, settings, texts);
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
  settings.action = settings.removeLogon            ? Action::RemoveLogon
                    : settings.installLogon         ? Action::InstallLogon
                    : settings.makeKey != nullptr   ? Action::MakeKey
                    : texts.setupSigning != nullptr ? Action::SetupSigning
                    : texts.list                    ? Action::List
                                                    : Action::Stream;
  settings.setupSigningByTcp = texts.setupSigning != nullptr && *texts.setupSigning != '\0';
  if (!readValues(texts, settings) || !readPlain(options, argc, argv, settings)) {
    return false;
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

int sayHelp(const char* program) { return sayHelp(kHelp, program, Stop::kNames); }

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

}  // namespace joystick_udp
