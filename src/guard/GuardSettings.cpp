#include "guard/GuardSettings.h"

#include <string>

#include "console/Console.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "stop/Stop.h"
#include "wire/FrameCodec.h"

namespace {

constexpr const char* kUsage = "[options] address port [frequency]";

}  // namespace

bool parseGuardCommandLine(int argc, char* argv[], GuardSettings& settings) {
  if (argc >= 1 && argv[0] != nullptr) {
    settings.program = argv[0];
  }
  const char* port = nullptr;
  const char* channels = nullptr;
  const char* timeout = nullptr;
  const char* failsafe = nullptr;
  OptionParser options(settings.program, kUsage);
  options.value("--listen", settings.listen);
  options.value("--port", port);
  options.value("--channels", channels);
  options.value("--from", settings.from);
  options.value("--timeout", timeout);
  options.value("--failsafe", failsafe);
  options.value("--log", settings.log);
  options.flag("--service", settings.service);
  options.flag("--install-service", settings.installService);
  options.flag("--remove-service", settings.removeService);
  switch (options.parse(argc, argv)) {
    case OptionParser::Outcome::Help:
      settings.help = true;
      return true;
    case OptionParser::Outcome::Version:
      settings.version = true;
      return true;
    case OptionParser::Outcome::Refused:
      return false;
    case OptionParser::Outcome::Proceed:
      break;
  }
  if (settings.removeService) {
    return true;  // the service goes, whatever it ran with
  }
  settings.port = kDestinationPort;
  if (!takePort(port, settings.port) || !takeChannelCount(channels, settings.channels)) {
    return false;
  }
  long value = 0;
  if (timeout != nullptr) {
    if (!readWholeNumber(timeout, GuardSettings::kShortestTimeoutMs,
                         GuardSettings::kLongestTimeoutMs, value)) {
      printLine(ConsoleStream::Error, "Invalid timeout: %s (%d to %d milliseconds)", timeout,
                GuardSettings::kShortestTimeoutMs, GuardSettings::kLongestTimeoutMs);
      return false;
    }
    settings.timeoutMs = static_cast<int>(value);
  }
  std::string why;
  if (failsafe != nullptr && !readFailsafe(failsafe, settings.channels, settings.failsafe, why)) {
    printLine(ConsoleStream::Error, "Invalid failsafe: %s (%s)", failsafe, why.c_str());
    return false;
  }
  const int first = options.firstPlain();
  const int plain = argc - first;
  if (plain < 2 || plain > 3) {
    printLine(ConsoleStream::Error, "Usage: %s %s", settings.program, kUsage);
    OptionParser::tellMisplaced(options.misplacedOption(argc, argv));
    return false;
  }
  settings.destination = argv[first];
  if (!takePort(argv[first + 1], settings.destinationPort)) {
    return false;
  }
  if (plain == 3) {
    // A new command line, so read strictly: unlike the sender's, whose frequency is read as atol
    // reads it for the command lines it always took, "10Hz" here is refused, not 10.
    if (!readWholeNumber(argv[first + 2], 1, GuardSettings::kFastestStream, value)) {
      printLine(ConsoleStream::Error, "Invalid frequency: %s (1 to %d)", argv[first + 2],
                GuardSettings::kFastestStream);
      return false;
    }
    settings.frequency = static_cast<int>(value);
  }
  return true;
}

void printGuardHelp(const char* program) {
  printLine(ConsoleStream::Output, "Usage: %s %s", program, kUsage);
  static const char* const kLines[] = {
      "Takes joystick-udp's frames on UDP port 1066 of every local address, and forwards",
      "each frame of the sender it follows at once to port <port> of <address> (IPv4",
      "number text or a name, waited for until it resolves), as a frame of the channels",
      "the receiver there takes. It follows the first sender, by address and port, whose",
      "frames come as a stream does (at most 1000 a second); another takes over only",
      "after that one has been silent for the timeout. When no frame has come for the",
      "timeout, it sends what --failsafe says there, [frequency] times a second",
      "(default: the rate the stream had at rest, at most 100, or 50), until frames",
      "come again.",
  };
  printLines(ConsoleStream::Output, kLines);
  const std::string ends = std::string(Stop::kNames) +
                           " end it; with --failsafe's values, the failsafe frame goes out once "
                           "first.";
  printParagraph(ConsoleStream::Output, ends.c_str());
  static const char* const kOptions[] = {
      "",
      "Options:",
      "  --listen <address>  take frames on this local address only (default 0.0.0.0)",
      "  --port <n>          take frames on this UDP port instead of 1066",
      "  --channels <n>      forward frames of 8, 16 or 24 channels (default 24)",
      "  --from <address>    follow only senders on this address (a port of it takes",
      "                      over as any other sender does); by default any",
      "  --timeout <ms>      the silence after which the failsafe begins, 20 to 60000",
      "                      (default 500)",
      "  --failsafe <what>   what goes out while the stream is silent: CHANNEL=VALUE,...",
      "                      (the last frame forwarded with those set; before the first,",
      "                      a frame of 1500s with them), hold (the last frame again) or",
      "                      quiet (nothing, the default); channels axis0..axis7,",
      "                      button0..button15",
      "  --log <file>        write every line also to this file, appended, each with",
      "                      its time (only there, without a console)",
      "  --install-service   Windows: install the guard as the service",
      "                      joystick-udp-guard with the rest of this command line (its",
      "                      options, address, port and frequency), starting with",
      "                      Windows and again 2 s after a failure, its lines in --log's",
      "                      file (by default",
      "                      %ProgramData%\\joystick-udp\\joystick-udp-guard.log), and",
      "                      start it; run from an administrator's command prompt",
      "  --remove-service    Windows: stop the service and remove it",
      "  --service           what the service manager runs the guard with",
  };
  printLines(ConsoleStream::Output, kOptions);
  OptionParser::printOwnHelp(20);
}
