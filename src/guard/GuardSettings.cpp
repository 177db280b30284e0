/*
 * Reads the guard's command line into GuardSettings, from option texts to checked numbers. The
 * parser first gathers the raw texts; they are then converted in an order where later values rest
 * on earlier ones, and the plain arguments (address, port, frequency) come last. A false return
 * can leave the settings half filled, so they are of use after true alone.
 */
#include "guard/GuardSettings.h"

#include <string>

#include "console/Console.h"
#include "options/Help.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

namespace {

#include "guard/Help.inc"

}  // namespace

bool parseGuardCommandLine(int argc, char* argv[], GuardSettings& settings) {
  if (argc >= 1) {
    settings.program = programName(argv[0], settings.program);
  }
  // Kept as text until parsing is over; null means the option was not given, and the default of
  // timeout or failsafe stays.
  const char* port = nullptr;
  const char* channels = nullptr;
  const char* timeout = nullptr;
  const char* failsafe = nullptr;
  OptionParser options(settings.program, kHelp.usage);
  options.value("--listen", settings.listen);
  options.value("--port", port);
  options.value("--channels", channels);
  options.value("--from", settings.from);
  options.value("--timeout", timeout);
  options.value("--failsafe", failsafe);
  options.path("--log", settings.log);
  options.path("--key", settings.key);
  options.flag("--service", settings.service);
  options.flag("--install-service", settings.installService);
  options.flag("--remove-service", settings.removeService);
  // Help, version or an error in the options ends the reading here, before a missing address could
  // be refused.
  if (bool read = false;
      OptionParser::ended(options.parse(argc, argv), settings.help, settings.version, read)) {
    return read;
  }
  // Returns before the plain arguments are counted, so removal needs no address or port.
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
      sayLine(ConsoleStream::Error, "Invalid timeout: %s (%d to %d milliseconds)", timeout,
              GuardSettings::kShortestTimeoutMs, GuardSettings::kLongestTimeoutMs);
      return false;
    }
    settings.timeoutMs = static_cast<int>(value);
  }
  std::string why;
  // Comes after the channel count is read, because the failsafe is checked against it.
  if (failsafe != nullptr && !readFailsafe(failsafe, settings.channels, settings.failsafe, why)) {
    sayLine(ConsoleStream::Error, "Invalid failsafe: %s (%s)", failsafe, why.c_str());
    return false;
  }
  const int first = options.firstPlain();
  const int plain = argc - first;
  // Address and port are required and the frequency is optional; options that ended up among the
  // plain arguments are pointed out after the usage line.
  if (plain < 2 || plain > 3) {
    sayLine(ConsoleStream::Error, "Usage: %s %s", settings.program, kHelp.usage);
    OptionParser::sayMisplaced(options.misplacedOption(argc, argv));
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
      sayLine(ConsoleStream::Error, "Invalid frequency: %s (1 to %d)", argv[first + 2],
              GuardSettings::kFastestStream);
      return false;
    }
    settings.frequency = static_cast<int>(value);
  }
  // The option itself is left out, so that the installed service does not try to install again
  // when it starts.
  if (settings.installService) {
    // The service starts in the system's folder: the log is named whole.
    settings.restated = options.restated(argc, argv, {"--install-service"}, wholePath);
  }
  return true;
}

int sayGuardHelp(const char* program) { return sayHelp(kHelp, program, Stop::kNames); }

}  // namespace joystick_udp
