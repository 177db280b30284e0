#include "sender/Run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <string>

#include "sender/CommandLine.h"
#include "sender/SafeStartSource.h"
#include "sender/StreamSink.h"
#include "console/Console.h"
#include "failsafe/Failsafe.h"
#include "joystick/JoystickReader.h"
#include "net/UdpSender.h"
#include "options/OptionParser.h"
#include "pacing/Pause.h"
#include "pacing/PausePlatform.h"
#include "pacing/SendLoops.h"
#include "record/Recorder.h"
#include "record/RecordingPlayer.h"
#include "stop/Stop.h"

namespace {

// How often a name that has not resolved is looked up again.
constexpr std::int64_t kLookUpAgainMs = 2000;

// How a run ended: as its stream did, or before a stream began.
struct RunEnd {
  StreamEnd stream = StreamEnd::Ended;
  bool started = true;       // false: the source could not be opened (it said why)
  std::string failure = "";  // with StreamEnd::Failed, what went wrong
};

// The parts of a run, made in order and given back in reverse by the destructors.
struct Run {
  const Settings& settings;
  std::int64_t periodMs;
  Stop& stop;
  StreamSink& sink;
  Recorder& recorder;
  ChannelFrame frame{};          // the pass's; after a Recentred end, SDL's frame of the lost pad
  ChannelFrame failsafeFrame{};  // what --failsafe sends, made when it is sent
  bool failsafeTold = false;     // since the controller went, its line has been said
};

void sayFailsafe(Run& run) {
  if (run.failsafeTold) {
    return;
  }
  run.failsafeTold = true;
  if (run.settings.failsafe.mode == Failsafe::Mode::Values) {
    printLine(ConsoleStream::Output,
              "Sending the failsafe frame: %s, the other channels as last sent",
              run.settings.failsafe.text);
  } else {
    printLine(ConsoleStream::Output, "Sending the last frame again while it waits");
  }
}

// The source is gone: --failsafe's frame goes out in place of anything SDL made of the lost
// controller, at once; without one that frame goes out as it always did. false when the last
// frame was meant to go out and did not.
bool sendWhenGone(Run& run, StreamEnd end, bool waiting) {
  const Failsafe& failsafe = run.settings.failsafe;
  const bool values = failsafe.mode == Failsafe::Mode::Values;
  if ((values || (waiting && failsafe.mode == Failsafe::Mode::Hold)) &&
      makeFailsafeFrame(failsafe, run.sink.last(), run.failsafeFrame)) {
    sayFailsafe(run);
    if (waiting) {
      run.sink.send(run.failsafeFrame);
      return true;
    }
    if (!run.sink.sendLast(run.failsafeFrame)) {
      const int code = run.sink.lastError();
      if (code != 0) {
        printLine(ConsoleStream::Error, "Failed to send the failsafe frame (Send failed: %d)",
                  code);
      } else {
        printLine(ConsoleStream::Error, "Failed to send the failsafe frame");
      }
      return false;
    }
    return true;
  }
  if (end == StreamEnd::Recentred) {
    run.sink.send(run.frame);
  }
  return true;
}

// Every end of a run comes here: what goes out last, what the recording holds last, what is
// said, and the status; a stop from outside then ends the program by the stop.
int endRun(Run& run, const RunEnd& end) {
  bool failed = !end.started;
  if (end.started && !sendWhenGone(run, end.stream, false)) {
    failed = true;
  }
  if (end.started && end.stream == StreamEnd::Failed) {
    printLine(ConsoleStream::Error, "Cannot replay %s: %s", run.settings.replay,
              end.failure.c_str());
    failed = true;
  }
  const bool recorded = run.recorder.finish();
  if (run.settings.record != nullptr && !run.recorder.kept()) {
    printLine(ConsoleStream::Output, "Recording %s holds no frame, and is not kept",
              run.settings.record);
  }
  run.sink.finish();
  if (!recorded) {
    failed = true;
  }
  if (end.stream == StreamEnd::Stopped && end.started) {
    finishConsole();
    run.stop.end();
  }
  if (end.started && end.stream != StreamEnd::Failed) {
    printLine(ConsoleStream::Output, "Exiting...");
  }
  finishConsole();
  return failed ? 1 : 0;
}

template <typename Source>
StreamEnd stream(Run& run, Source& source) {
  if (run.settings.onChange) {
    return sendOnChange(source, run.sink, run.frame, run.periodMs, run.settings.channels, run.stop);
  }
  return sendEveryPeriod(source, run.sink, run.frame, run.periodMs, run.stop);
}

void sayDestination(const Settings& settings) {
  printLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
            static_cast<unsigned>(settings.port));
}

void sayTornLine(const char* path, const RecordingPlayer& player) {
  if (player.tornLine() != 0) {
    printLine(ConsoleStream::Error, "Left out of %s: line %llu, its last, which was cut short",
              path, static_cast<unsigned long long>(player.tornLine()));
  }
}

RunEnd replay(Run& run) {
  const Settings& settings = run.settings;
  RecordingPlayer player;
  std::string why;
  // A loop's round lasts a period at least, so that a short one never floods.
  const std::int64_t shortestRoundNs = std::max<std::int64_t>(run.periodMs, 1) * 1000000;
  if (!player.open(settings.replay, settings.loop, shortestRoundNs, why)) {
    printLine(ConsoleStream::Error, "Cannot replay %s: %s", settings.replay, why.c_str());
    return {StreamEnd::Failed, false};
  }
  if (player.stream()) {
    printLine(ConsoleStream::Output, "Replaying %s as it comes", settings.replay);
  } else {
    const std::int64_t milliseconds = player.lastNanoseconds() / 1000000;
    printLine(ConsoleStream::Output,
              "Replaying %s%s: %llu frame(s) of %d channels over %" PRId64 ".%03" PRId64 " s",
              settings.replay, settings.loop ? " in a loop" : "",
              static_cast<unsigned long long>(player.frames()), player.channels(),
              milliseconds / 1000, milliseconds % 1000);
    sayTornLine(settings.replay, player);
  }
  sayDestination(settings);
  preparePauses();
  SafeStartSource<RecordingPlayer> held(player, settings.safeStart, settings.failsafe,
                                        run.sink.last());
  held.arm();
  const StreamEnd end = sendRecording(held, run.sink, run.frame, run.periodMs, settings.onChange,
                                      settings.channels, run.stop);
  if (player.stream() && end == StreamEnd::Ended) {
    sayTornLine(settings.replay, player);
  }
  return {end, true, end == StreamEnd::Failed ? player.failure() : std::string()};
}

// Looks for the controller until one is open; meanwhile, after an unplug, --failsafe's frame (or
// hold's) goes out at the rate. false when a stop came first.
bool awaitController(Run& run, JoystickReader& reader, bool unplugged) {
  const Failsafe::Mode mode = run.settings.failsafe.mode;
  const bool repeating = unplugged && mode != Failsafe::Mode::Quiet && !run.sink.last().empty();
  const bool found = awaitSource([&reader] { return reader.look(); },
                                 [&run] {
                                   run.sink.send(run.failsafeFrame);
                                   return true;
                                 },
                                 repeating, std::chrono::milliseconds(JoystickReader::kLookMs),
                                 run.periodMs, run.stop);
  if (found) {
    run.failsafeTold = false;  // the next controller that goes says it again
  }
  return found;
}

RunEnd control(Run& run) {
  const Settings& settings = run.settings;
  JoystickReader reader;
  if (settings.reconnect) {
    if (!reader.start(settings.joystick)) {
      return {StreamEnd::Failed, false};
    }
    if (!awaitController(run, reader, false)) {
      return {StreamEnd::Stopped, true};
    }
  } else if (!reader.open(settings.joystick)) {
    return {StreamEnd::Failed, false};
  }
  sayDestination(settings);
  preparePauses();
  SafeStartSource<JoystickReader> held(reader, settings.safeStart, settings.failsafe,
                                       run.sink.last());
  for (;;) {
    held.arm();  // each controller opened starts safely
    const StreamEnd end = stream(run, held);
    if (!settings.reconnect || end == StreamEnd::Stopped) {
      return {end, true};
    }
    // The socket and the count go on; nothing but --failsafe's frame is sent until a controller
    // is back.
    sendWhenGone(run, end, true);
    reader.close();
    if (!awaitController(run, reader, true)) {
      return {StreamEnd::Stopped, true};
    }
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
  // From here the run has something to finish, so a stop is taken and the run ends itself.
  Stop stop(Stop::Ending::BySignal);
  Recorder recorder;
  if (settings.record != nullptr) {
    std::string why;
    if (!recorder.open(settings.record, settings.channels, why)) {
      printLine(ConsoleStream::Error, "Cannot record to %s: %s", settings.record, why.c_str());
      return 1;
    }
    printLine(ConsoleStream::Output, "Recording to %s", settings.record);
  }
  StreamSink sink(sender, settings.record != nullptr ? &recorder : nullptr, settings.record,
                  settings.broadcast);
  Run run{settings, periodMs, stop, sink, recorder};
  return endRun(run, settings.replay != nullptr ? replay(run) : control(run));
}
