#include "app/Run.h"

#include <cinttypes>
#include <cstdint>

#include "app/CommandLine.h"
#include "app/FailureReport.h"
#include "app/Pause.h"
#include "app/PausePlatform.h"
#include "console/Console.h"
#include "joystick/JoystickReader.h"
#include "net/UdpSender.h"

namespace {
constexpr std::int64_t kProgressInterval = 100;
}  // namespace

int run(int argc, char* argv[]) {
  Settings settings;
  if (!parseCommandLine(argc, argv, settings)) {
    return 1;
  }
  if (settings.action == Action::Help) {
    printHelp(settings.program);
    return 0;
  }
  if (settings.action == Action::Version) {
    printLine(ConsoleStream::Output, "joystick-udp %s", JOYSTICK_UDP_VERSION);
    return 0;
  }
  if (settings.action == Action::List) {
    JoystickReader reader;
    return reader.list(settings.joystick) ? 0 : 1;
  }
  printLine(ConsoleStream::Output, "Starting joystick reader with frequency: %" PRId32 " Hz",
            settings.frequency);
  if (settings.frequency == 0) {
    // 1000 / 0 has no period; this is also what text without digits parses to.
    printLine(ConsoleStream::Error, "Invalid frequency: %s", settings.frequencyText);
    return 1;
  }
  const std::int64_t periodMs = periodMilliseconds(settings.frequency);

  // A destination that can never be sent to ends the run before the controller is opened.
  UdpSender sender(settings.address, kDestinationPort);
  if (!sender.usable()) {
    return 1;
  }
  JoystickReader reader;
  if (settings.reconnect) {
    if (!reader.start(settings.joystick)) {
      return 1;
    }
    if (!reader.openAvailable()) {
      reader.awaitController();
    }
  } else if (!reader.open(settings.joystick)) {
    return 1;
  }
  printLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
            static_cast<unsigned>(kDestinationPort));

  preparePauses();
  FailureReport failures;
  ChannelFrame frame;
  std::int64_t passes = 0;  // 64 bits: never wraps, whatever the frequency and run time
  for (;;) {
    while (reader.read(frame)) {
      if (sender.send(frame)) {
        failures.passed();
      } else {
        failures.failed(sender.lastError());
      }
      ++passes;
      if (passes % kProgressInterval == 0) {
        printLine(ConsoleStream::Output, "Sent %" PRId64 " packets", passes);
      }
      pauseFor(periodMs);
    }
    if (!settings.reconnect) {
      break;
    }
    // The socket and the count go on; nothing is sent until a controller is back.
    reader.close();
    if (!reader.openAvailable()) {
      reader.awaitController();
    }
  }
  failures.finish();
  printLine(ConsoleStream::Output, "Exiting...");
  return 0;
}
