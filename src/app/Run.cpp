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
#include "app/StopDatagram.h"
#include "console/Console.h"
#include "joystick/JoystickReader.h"
#include "net/UdpSender.h"
#include "options/OptionParser.h"
#include "record/Recorder.h"
#include "record/RecordingPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kProgressInterval = 100;
// How often a name that has not resolved is looked up again.
constexpr std::int64_t kLookUpAgainMs = 2000;

// The datagrams of a run: each sent, its failure reported and counted, recorded where asked, a
// progress line every kProgressInterval, and with --failsafe the last frame kept (and the stop's
// datagram published) for what goes out when the controller goes. It lives for the whole run,
// across controllers.
class Passes {
 public:
  Passes(UdpSender& sender, const Settings& settings, Recorder* recorder)
      : sender_(sender),
        recorder_(recorder),
        failsafe_(settings.failsafe),
        channels_(settings.channels),
        hinted_(settings.broadcast) {}
  Passes(const Passes&) = delete;
  Passes& operator=(const Passes&) = delete;

  void send(const ChannelFrame& frame) {
    // With a stop's datagram armed, nothing goes out after it.
    const bool guarded = failsafe_.mode == Failsafe::Mode::Values;
    if (guarded && !beginOwnSend()) {
      return;
    }
    const bool sent = sender_.send(frame);
    if (guarded) {
      endOwnSend();
    }
    if (sent) {
      failures_.passed();
    } else {
      failures_.failed(sender_.lastError());
      if (!hinted_ && sender_.refusedAsBroadcast()) {
        printLine(ConsoleStream::Error, "A broadcast address needs --broadcast");
        hinted_ = true;
      }
    }
    if (recorder_ != nullptr) {
      recorder_->record(Clock::now(), frame.data());  // sent or not, the frame the controller gave
    }
    if (failsafe_.mode != Failsafe::Mode::Quiet) {
      keep(frame);
    }
    ++count_;
    if (count_ % kProgressInterval == 0) {
      printLine(ConsoleStream::Output, "Sent %" PRId64 " packets", count_);
    }
  }
  void finish() { failures_.finish(); }

  // What --failsafe sends now that the controller is gone: the last frame (hold) or the last
  // frame with its values (a list). false, sending nothing, for quiet and before any frame.
  bool sendFailsafe() {
    if (failsafe_.mode == Failsafe::Mode::Quiet || last_.empty()) {
      return false;
    }
    send(failsafe_.mode == Failsafe::Mode::Values ? failsafeFrame_ : last_);
    return true;
  }
  // Says once what it is about to send.
  void sayFailsafe() const {
    if (failsafe_.mode == Failsafe::Mode::Values && !last_.empty()) {
      printLine(ConsoleStream::Output,
                "Sending the failsafe frame: %s, the other channels as last sent", failsafe_.text);
    } else if (failsafe_.mode == Failsafe::Mode::Hold && !last_.empty()) {
      printLine(ConsoleStream::Output, "Sending the last frame again while it waits");
    }
  }

 private:
  void keep(const ChannelFrame& frame) {
    if (&frame == &last_ || &frame == &failsafeFrame_) {
      return;  // a failsafe frame sent again changes nothing
    }
    last_ = frame;  // the storage is reused after the first pass
    if (failsafe_.mode == Failsafe::Mode::Values) {
      failsafeFrame_ = frame;
      failsafe_.apply(failsafeFrame_);
      unsigned char datagram[kFrameBytes];
      publishStopDatagram(datagram, encodeFrame(failsafeFrame_, channels_, datagram));
    }
  }

  UdpSender& sender_;
  Recorder* const recorder_;  // null without --record
  const Failsafe& failsafe_;
  const int channels_;          // in each datagram
  ChannelFrame last_;           // the last frame sent, with --failsafe; empty before the first
  ChannelFrame failsafeFrame_;  // last_ with the failsafe's values, with a list of them
  FailureReport failures_;
  bool hinted_;             // that a broadcast address needs --broadcast, or it was given
  std::int64_t count_ = 0;  // 64 bits: never wraps, whatever the frequency and run time
};

// One datagram per pass, then a pause of the period, until the source (a controller, or a
// recording) ends.
template <typename Source>
void sendEveryPeriod(Source& source, Passes& passes, ChannelFrame& frame, std::int64_t periodMs) {
  while (source.read(frame)) {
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

// A look every LookSchedule::kLook, until the source ends: a frame whose sent channels differ
// from the last one sent goes out at once, and the last one again once the floor has passed. The
// first look always sends.
template <typename Source>
void sendOnChange(Source& source, Passes& passes, ChannelFrame& frame, std::int64_t periodMs,
                  int channels) {
  ChannelFrame sent;  // empty until the first send; its storage is reused after that
  LookSchedule looks(Clock::now(), std::chrono::milliseconds(periodMs));
  while (source.read(frame)) {
    if (looks.due(!sameChannels(frame, sent, channels))) {
      passes.send(frame);
      sent = frame;
      looks.sent();
    }
    looks.next(Clock::now());
    pauseUntil(looks.at());
  }
}

template <typename Source>
void stream(Source& source, Passes& passes, ChannelFrame& frame, const Settings& settings,
            std::int64_t periodMs) {
  if (settings.onChange) {
    sendOnChange(source, passes, frame, periodMs, settings.channels);
  } else {
    sendEveryPeriod(source, passes, frame, periodMs);
  }
}

// Looks for the controller every JoystickReader::kLookMs until one is open; meanwhile, after an
// unplug, --failsafe's frame goes out at once and then at the floor's rate (a period of 0 or less
// at every millisecond).
void awaitController(JoystickReader& reader, Passes& passes, std::int64_t periodMs,
                     bool unplugged) {
  const auto rate = std::chrono::milliseconds(std::max<std::int64_t>(periodMs, 1));
  Clock::time_point look = Clock::now();
  Clock::time_point send = look;
  bool sending = unplugged;
  bool told = false;
  while (!reader.look()) {
    look += std::chrono::milliseconds(JoystickReader::kLookMs);
    for (Clock::time_point now = Clock::now(); now < look; now = Clock::now()) {
      if (sending && now >= send) {
        if (!told) {
          passes.sayFailsafe();
          told = true;
        }
        sending = passes.sendFailsafe();
        do {
          send += rate;
        } while (send <= now);
      }
      pauseUntil(sending ? std::min(look, send) : look);
    }
  }
}

// The controller went, or the recording ended, and the run ends: --failsafe's frame, once, as
// the last.
void endWithFailsafe(const Settings& settings, Passes& passes) {
  if (settings.failsafe.mode == Failsafe::Mode::Values) {
    passes.sayFailsafe();
    passes.sendFailsafe();
  }
}

void sayReplay(const Settings& settings, const RecordingPlayer& player) {
  const std::int64_t milliseconds = player.lastNanoseconds() / 1000000;
  printLine(ConsoleStream::Output,
            "Replaying %s%s: %llu frame(s) of %d channels over %" PRId64 ".%03" PRId64 " s",
            settings.replay, settings.loop ? " in a loop" : "",
            static_cast<unsigned long long>(player.frames()), player.channels(),
            milliseconds / 1000, milliseconds % 1000);
}

// The stream from the chosen source to its end; false when a controller could not be opened.
bool streamFromSource(const Settings& settings, std::int64_t periodMs, Passes& passes) {
  ChannelFrame frame;
  if (settings.replay != nullptr) {
    RecordingPlayer player;
    if (!player.open(settings.replay, settings.loop)) {
      return false;
    }
    sayReplay(settings, player);
    printLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
              static_cast<unsigned>(settings.port));
    preparePauses();
    stream(player, passes, frame, settings, periodMs);
    endWithFailsafe(settings, passes);
    return true;
  }
  JoystickReader reader;
  if (settings.reconnect) {
    if (!reader.start(settings.joystick)) {
      return false;
    }
    awaitController(reader, passes, periodMs, false);
  } else if (!reader.open(settings.joystick)) {
    return false;
  }
  printLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
            static_cast<unsigned>(settings.port));
  preparePauses();
  for (;;) {
    stream(reader, passes, frame, settings, periodMs);
    if (!settings.reconnect) {
      endWithFailsafe(settings, passes);
      return true;
    }
    // The socket and the count go on; nothing but --failsafe's frame is sent until a controller
    // is back.
    reader.close();
    awaitController(reader, passes, periodMs, true);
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
  Recorder recorder;
  if (settings.record != nullptr) {
    if (!recorder.open(settings.record, settings.channels)) {
      return 1;
    }
    printLine(ConsoleStream::Output, "Recording to %s", settings.record);
  }
  if (settings.failsafe.mode == Failsafe::Mode::Values) {
    armStopDatagram(sender.socket(), sender.destination());  // a stop sends the failsafe frame
  }
  Passes passes(sender, settings, settings.record != nullptr ? &recorder : nullptr);
  if (!streamFromSource(settings, periodMs, passes)) {
    return 1;
  }
  passes.finish();
  const bool recorded = recorder.finish();
  printLine(ConsoleStream::Output, "Exiting...");
  return recorded ? 0 : 1;
}
