#include "app/Run.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Pause.h"
#include "app/PausePlatform.h"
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
  std::printf("Starting joystick reader with frequency: %" PRId32 " Hz\n", settings.frequency);
  if (settings.frequency == 0) {
    // 1000 / 0 has no period; this is also what text without digits parses to.
    std::fprintf(stderr, "Invalid frequency: %s\n", settings.frequencyText);
    return 1;
  }
  const std::int64_t periodMs = periodMilliseconds(settings.frequency);

  JoystickReader reader;
  if (!reader.open()) {
    return 1;
  }
  // The driver does not ask whether set-up worked: a failed sender has said why, and each of
  // its sends fails until the joystick goes.
  UdpSender sender(settings.address, kDestinationPort);
  std::printf("Sending data to %s:1066\n", settings.address);

  preparePauses();
  ChannelFrame frame;
  std::int64_t passes = 0;  // 64 bits: never wraps, whatever the frequency and run time
  while (reader.read(frame)) {
    if (!sender.send(frame)) {
      std::fputs("Failed to send UDP packet\n", stderr);
    }
    ++passes;
    if (passes % kProgressInterval == 0) {
      std::printf("Sent %" PRId64 " packets\n", passes);
    }
    pauseFor(periodMs);
  }
  std::puts("Exiting...");
  return 0;
}
