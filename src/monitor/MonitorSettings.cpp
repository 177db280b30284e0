/*
 * Fills MonitorSettings from the command line. The options are declared first, then parsed in one
 * go; the port and the channel count arrive as text and are converted afterwards, and the one
 * plain argument, if given, becomes the address.
 */
#include "monitor/MonitorSettings.h"

#include "console/Console.h"
#include "mavlink/MavlinkMessages.h"
#include "options/Help.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"

namespace joystick_udp {

namespace {

#include "monitor/Help.inc"

}  // namespace

bool parseMonitorCommandLine(int argc, char* argv[], MonitorSettings& settings) {
  if (argc >= 1) {
    // Comes before the parser is made, which is given this name.
    settings.program = programName(argv[0], settings.program);
  }
  const char* port = nullptr;
  const char* channels = nullptr;
  OptionParser options(settings.program, kHelp.usage);
  options.flag("--gamepad", settings.gamepadLayout);
  options.value("--port", port);
  options.value("--channels", channels);
  options.path("--record", settings.record);
  options.flag("--mavlink", settings.mavlink);
  options.path("--log", settings.log);
  options.path("--key", settings.key);
  // A MAVLink message carries its own channels, and a recording holds frames of this program's.
  options.excludes("--channels", "--mavlink");
  options.excludes("--record", "--mavlink");
  // Where ended() says there is nothing more to do, read is the result, and the port, channel
  // count and address keep the values they had.
  if (bool read = false;
      OptionParser::ended(options.parse(argc, argv), settings.help, settings.version, read)) {
    return read;
  }
  // The default port hangs on --mavlink, so it can be chosen only after the parse.
  settings.port = settings.mavlink ? kMavlinkPort : kDestinationPort;
  if (!takePort(port, settings.port) || !takeChannelCount(channels, settings.channels)) {
    return false;
  }
  const int first = options.firstPlain();
  // No plain argument keeps the default address; two or more are refused with the usage line.
  if (argc - first > 1) {
    sayLine(ConsoleStream::Error, "Usage: %s %s", settings.program, kHelp.usage);
    OptionParser::sayMisplaced(options.misplacedOption(argc, argv));
    return false;
  }
  if (argc - first == 1) {
    settings.address = argv[first];
  }
  return true;
}

int sayMonitorHelp(const char* program) { return sayHelp(kHelp, program, Stop::kNames); }

}  // namespace joystick_udp
