#include "app/Run.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>

#include "app/CommandLine.h"
#include "app/FailureReport.h"
#include "app/LookSchedule.h"
#include "app/Pause.h"
#include "app/PausePlatform.h"
#include "console/Console.h"
#include "joystick/JoystickReader.h"
#include "net/UdpSender.h"
#include "options/OptionParser.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kProgressInterval = 100;
// How often a name that has not resolved is looked up again.
constexpr std::int64_t kLookUpAgainMs = 2000;

// The datagrams of a run: each sent, its failure reported and counted, a progress line every
// kProgressInterval. It lives for the whole run, across controllers.
class Passes {
 public:
  Passes(UdpSender& sender, bool broadcast) : sender_(sender), hinted_(broadcast) {}
  Passes(const Passes&) = delete;
  Passes& operator=(const Passes&) = delete;

  void send(const ChannelFrame& frame) {
    if (sender_.send(frame)) {
      failures_.passed();
    } else {
      failures_.failed(sender_.lastError());
      if (!hinted_ && sender_.refusedAsBroadcast()) {
        printLine(ConsoleStream::Error, "A broadcast address needs --broadcast");
        hinted_ = true;
      }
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
  bool hinted_;             // that a broadcast address needs --broadcast, or it was given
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

// Whether the channels a datagram carries are the same in both frames.
bool sameChannels(const ChannelFrame& a, const ChannelFrame& b, int channels) {
  const auto count = static_cast<std::size_t>(channels);
  return a.size() >= count && b.size() >= count &&
         std::equal(a.begin(), a.begin() + channels, b.begin());
}

// A look every LookSchedule::kLook, until the controller goes: a frame whose sent channels differ
// from the last one sent goes out at once, and the last one again once the floor has passed. The
// first look always sends.
void sendOnChange(JoystickReader& reader, Passes& passes, ChannelFrame& frame,
                  std::int64_t periodMs, int channels) {
  ChannelFrame sent;  // empty until the first send; its storage is reused after that
  LookSchedule looks(Clock::now(), std::chrono::milliseconds(periodMs));
  while (reader.read(frame)) {
    if (looks.due(!sameChannels(frame, sent, channels))) {
      passes.send(frame);
      sent = frame;
      looks.sent();
    }
    looks.next(Clock::now());
    pauseUntil(looks.at());
  }
}

// Looks for the controller every JoystickReader::kLookMs until one is open.
void awaitController(JoystickReader& reader) {
  Clock::time_point next = Clock::now();
  while (!reader.look()) {
    next += std::chrono::milliseconds(JoystickReader::kLookMs);
    pauseUntil(next);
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
    OptionParser::tellMisplaced(settings.misplacedOption);
    return 1;
  }
  const std::int64_t periodMs = periodMilliseconds(settings.frequency);

  // A destination that can never be sent to ends the run before the controller is opened. With
  // --reconnect a name that does not resolve yet is waited for, as a controller is.
  UdpSender sender(
      settings.address, settings.port, settings.broadcast, settings.channels,
      settings.reconnect ? UdpSender::Unresolved::TryAgain : UdpSender::Unresolved::Invalid);
  if (sender.awaitingName()) {
    printLine(ConsoleStream::Output, "Waiting for %s to resolve (%s)", settings.address,
              sender.lookupFailure());
    while (!sender.lookUpAgain()) {
      pauseFor(kLookUpAgainMs);
    }
  }
  if (!sender.usable()) {
    return 1;
  }
  JoystickReader reader;
  if (settings.reconnect) {
    if (!reader.start(settings.joystick)) {
      return 1;
    }
    awaitController(reader);
  } else if (!reader.open(settings.joystick)) {
    return 1;
  }
  printLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
            static_cast<unsigned>(settings.port));

  preparePauses();
  Passes passes(sender, settings.broadcast);
  ChannelFrame frame;
  for (;;) {
    if (settings.onChange) {
      sendOnChange(reader, passes, frame, periodMs, settings.channels);
    } else {
      sendEveryPeriod(reader, passes, frame, periodMs);
    }
    if (!settings.reconnect) {
      break;
    }
    // The socket and the count go on; nothing is sent until a controller is back.
    reader.close();
    awaitController(reader);
  }
  passes.finish();
  printLine(ConsoleStream::Output, "Exiting...");
  return 0;
}
