#include "app/Run.h"

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kProgressInterval = 100;
// How often --on-change looks at the controller, and so the most datagrams it sends.
constexpr std::chrono::milliseconds kLook(1);

// The datagrams of a run: each sent, its failure reported and counted, a progress line every
// kProgressInterval. It lives for the whole run, across controllers.
class Passes {
 public:
  explicit Passes(UdpSender& sender) : sender_(sender) {}
  Passes(const Passes&) = delete;
  Passes& operator=(const Passes&) = delete;

  void send(const ChannelFrame& frame) {
    if (sender_.send(frame)) {
      failures_.passed();
    } else {
      failures_.failed(sender_.lastError());
    }
    ++count_;
    if (count_ % kProgressInterval == 0) {
      printLine(ConsoleStream::Output, "Sent %" PRId64 " packets", count_);
    }
  }
  void finish() { failures_.finish(); }

 private:
  UdpSender& sender_;
  FailureReport failures_;
  std::int64_t count_ = 0;  // 64 bits: never wraps, whatever the frequency and run time
};

// One datagram per pass, then a pause of the period, until the controller goes.
void sendEveryPeriod(JoystickReader& reader, Passes& passes, ChannelFrame& frame,
                     std::int64_t periodMs) {
  while (reader.read(frame)) {
    passes.send(frame);
    pauseFor(periodMs);
  }
}

// A look every kLook, until the controller goes: a frame that differs from the last one sent
// goes out at once, and the last one again once the period (the floor) has passed since it was
// sent; a period of 0 or less sends at every look. The first look always sends. The looks keep
// to a grid of kLook, so a late wake-up delays one look only; a look that is very late skips
// the grid's points it missed rather than catching up, so no slot of kLook has two.
void sendOnChange(JoystickReader& reader, Passes& passes, ChannelFrame& frame,
                  std::int64_t periodMs) {
  const auto floor = std::chrono::milliseconds(std::max<std::int64_t>(periodMs, 0));
  ChannelFrame sent;  // empty until the first send; its storage is reused after that
  Clock::time_point sentAt{};
  Clock::time_point nextLook = Clock::now();
  while (reader.read(frame)) {
    const Clock::time_point look = Clock::now();
    if (frame != sent || look - sentAt >= floor) {
      passes.send(frame);
      sent = frame;
      sentAt = look;
    }
    do {
      nextLook += kLook;
    } while (nextLook <= look);
    pauseUntil(nextLook);
  }
}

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
  UdpSender sender(settings.address, settings.port, settings.broadcast, settings.channels);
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
            static_cast<unsigned>(settings.port));

  preparePauses();
  Passes passes(sender);
  ChannelFrame frame;
  for (;;) {
    if (settings.onChange) {
      sendOnChange(reader, passes, frame, periodMs);
    } else {
      sendEveryPeriod(reader, passes, frame, periodMs);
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
  passes.finish();
  printLine(ConsoleStream::Output, "Exiting...");
  return 0;
}
