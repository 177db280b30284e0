#include "sender/CommandLine.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "console/Console.h"
#include "mavlink/MavlinkMessages.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "stop/Stop.h"
#include "wire/FrameCodec.h"

namespace {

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
  const std::string_view named(message);
  if (named == "manual") {
    choice.message = MavlinkChoice::Message::ManualControl;
  } else if (!named.empty() && named != "override") {
    printLine(ConsoleStream::Error, "Unknown MAVLink message: %s (override or manual)", message);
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
  if (argc >= 1 && argv[0] != nullptr) {
    settings.program = argv[0];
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
  static const char* const kMessages[] = {"override", "manual", nullptr};
  OptionParser options(settings.program, "[options] send.ip.addr.v4 [Frequency]");
  options.flag("--list", list);
  options.flag("--gamepad", settings.joystick.gamepad);
  options.flag("--reconnect", settings.reconnect);
  options.flag("--on-change", settings.onChange);
  options.flag("--broadcast", settings.broadcast);
  options.value("--port", port);
  options.value("--channels", channels);
  options.value("--device", settings.joystick.device);
  options.value("--mappings", settings.joystick.mappings);
  options.value("--record", settings.record);
  options.value("--replay", settings.replay);
  options.flag("--loop", settings.loop);
  options.flag("--hats", settings.joystick.hats);
  options.value("--failsafe", failsafe);
  options.value("--safe-start", safeStart);
  options.value("--profile", settings.profile);
  options.value("--log", settings.log);
  options.flag("--no-window", settings.noWindow);
  options.flag("--install-logon", settings.installLogon);
  options.flag("--remove-logon", settings.removeLogon);
  options.optional("--mavlink", kMessages, mavlink);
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
  return true;
}

void printHelp(const char* program) {
  printLine(ConsoleStream::Output, "Usage: %s [options] [address [frequency]]", program);
  printLine(ConsoleStream::Output,
            "Sends the first game controller's axes and buttons, sampled [frequency] times");
  printLine(ConsoleStream::Output,
            "a second (default %d), as %u-byte UDP datagrams to port %u of [address] (IPv4",
            static_cast<int>(kDefaultFrequency), static_cast<unsigned>(kFrameBytes),
            static_cast<unsigned>(kDestinationPort));
  printLine(ConsoleStream::Output, "number text or a name, default %s).", kDefaultAddress);
  static const char* const kLines[] = {
      "",
      "Options:",
      "  --list             list the controllers SDL sees, and end",
      "  --device <which>   open the first controller that matches: an index, a GUID",
      "                     (32 hex digits), a device path, or part of its name",
      "  --gamepad          fill the frame in SDL's standard gamepad layout",
      "  --mappings <file>  load gamepad mappings (gamecontrollerdb.txt form) first",
      "  --reconnect        wait for the controller when there is none or it is",
      "                     unplugged, and go on with the next one, instead of ending;",
      "                     wait for a name that does not resolve yet too",
      "  --on-change        look every millisecond and send as soon as a channel that",
      "                     is sent changes; [frequency] is then the least rate (above",
      "                     1000 or below 0: every millisecond)",
      "  --port <n>         send to this UDP port instead",
      "  --channels <n>     send only the first 8 or 16 channels (16 or 32 bytes)",
      "  --broadcast        allow a broadcast address, such as a subnet's x.x.x.255",
      "  --hats             send each hat (a D-pad, a POV switch) in two axis channels",
      "                     after the last axis: left 1000 .. right 2000, then",
      "                     up 1000 .. down 2000",
      "  --record <file>    write every frame sent to a new file, a recording",
      "  --replay <file>    send a recording in place of a controller, each frame once",
      "                     at its time, and end when it ends; [frequency] sends the",
      "                     last frame again where a gap lasts over 1.5 periods (with",
      "                     --on-change, it is the floor); - reads standard input as",
      "                     it comes, as a FIFO is read",
      "  --loop             with --replay, start it again from the top for ever",
      "  --failsafe <what>  what goes out while no live frame does: CHANNEL=VALUE,...",
      "                     (the last frame sent with those set, or 1500s with them",
      "                     before any: at once when the controller goes, at the rate",
      "                     while --reconnect waits or --safe-start holds, and last",
      "                     at every end), hold (the last frame sent, at the rate",
      "                     while --reconnect waits or --safe-start holds) or quiet",
      "                     (nothing); channels axis0..axis7, button0..button15. A",
      "                     throttle on an RC receiver's channel 3 to its lowest:",
      "                     axis2=1000",
      "  --safe-start <ranges>",
      "                     CHANNEL=LOW..HIGH,...: at the start and after every replug,",
      "                     no live frame until those channels read inside their",
      "                     ranges; meanwhile what --failsafe sends, or nothing. A",
      "                     throttle low first: axis2=1000..1100",
      "  --profile <file>   shape the frame by a profile: which input of which",
      "                     controller feeds each channel, and how (reverse, deadband,",
      "                     expo, weight, offset, end points, a throttle on a spring",
      "                     stick, buttons as toggles and switches); with --list, which",
      "                     controllers match it and what each channel sends, drawn",
      "  --log <file>       write every line also to this file, appended, each with its",
      "                     time (only there, without a console)",
      "  --no-window        Windows: leave the console window, which closes; the lines",
      "                     go to --log's file only",
      "  --install-logon    Windows: start at each logon of this user, with the rest of",
      "                     this command line and --no-window, --reconnect and --log",
      "                     (by default %LOCALAPPDATA%\\joystick-udp\\joystick-udp.log)",
      "  --remove-logon     Windows: start at logon no more",
      "  --mavlink [manual] send each frame as one MAVLink 2 message, to port 14550",
      "                     by default, with a ground station's heartbeat once a",
      "                     second: RC_CHANNELS_OVERRIDE of the frame's first 18",
      "                     channels, or with manual MANUAL_CONTROL as ArduCopter maps",
      "                     it back: x = (1500 - channel 2) x 2, y = (channel 1 -",
      "                     1500) x 2, z = channel 3 - 1000, r = (channel 4 - 1500) x",
      "                     2, button i as bit i; at the end --failsafe's frame, or",
      "                     the overridden channels released to the vehicle's radio",
      "  --mavlink-id <sys/comp>",
      "                     this ground station's ids (default 255/190)",
      "  --mavlink-target <sys/comp>",
      "                     the vehicle to drive (default: the first that answers,",
      "                     else 1/1)",
      "  --mavlink-listen <port>",
      "                     wait on this local port (14550, a ground station's) for a",
      "                     vehicle to speak, and answer it where it speaks from; an",
      "                     [address] names the only one taken (0.0.0.0: any)",
  };
  printLines(ConsoleStream::Output, kLines);
  OptionParser::printOwnOptions(19);
  printLine(ConsoleStream::Output, "%s", "");
  const std::string ends = std::string("An unplug, a recording's end or fault and a stop (") +
                           Stop::kNames +
                           ") end a run alike: the last frame goes out, the recording keeps "
                           "every frame sent, and the program ends with 0, with 1 after a "
                           "fault, or by the stop.";
  printParagraph(ConsoleStream::Output, ends.c_str());
  OptionParser::printWhereMore();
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
