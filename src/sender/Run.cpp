#include "sender/Run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "failsafe/Failsafe.h"
#include "joystick/JoystickReader.h"
#include "net/AddressLookup.h"
#include "net/DatagramSocket.h"
#include "net/UdpSender.h"
#include "options/Help.h"
#include "options/NameWait.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "pacing/Pause.h"
#include "pacing/PausePlatform.h"
#include "pacing/SendLoops.h"
#include "profile/Profile.h"
#include "profile/Shaper.h"
#include "record/Recorder.h"
#include "record/RecordingPlayer.h"
#include "sender/CommandLine.h"
#include "sender/Logon.h"
#include "sender/MavlinkLink.h"
#include "sender/PlainOutlet.h"
#include "sender/ProfileSetup.h"
#include "sender/SafeStartSource.h"
#include "sender/ShapedSource.h"
#include "sender/StreamSink.h"
#include "stop/Stop.h"

namespace {

// The parts of a run, made in order and given back in reverse by the destructors.
struct Run {
  const Settings& settings;
  std::int64_t periodMs;
  Stop& stop;
  StreamSink& sink;
  Recorder& recorder;
  MavlinkLink* link;                               // with --mavlink, else null
  const std::vector<JoystickChoice>& controllers;  // what the reader opens
  Shaper* shaper;                                  // with --profile, else null
  ChannelFrame frame{};          // the pass's; after a Recentred end, SDL's frame of the lost pad
  ChannelFrame failsafeFrame{};  // what goes out while the stream is not live, made when it is
  ChannelMask failsafeFed = kNoChannels;  // its channels that carry an input
  bool failsafeTold = false;  // since the stream stopped being live, its line has been said
  std::string failure{};      // with End::Failed, what went wrong
};

// Says once, while the stream is not live, what goes out in its place.
void sayFailsafe(Run& run) {
  if (run.failsafeTold) {
    return;
  }
  run.failsafeTold = true;
  if (run.settings.failsafe.mode == Failsafe::Mode::Values) {
    printLine(ConsoleStream::Output, "Sending the failsafe frame: %s, the other channels %s",
              run.settings.failsafe.text, run.sink.last().empty() ? "at 1500" : "as last sent");
  } else {
    printLine(ConsoleStream::Output, "Sending the last frame again while it waits");
  }
}

// Says that the run's last message did not go out, with the system's code where there is one.
void sayLastFailed(const Run& run, const char* what) {
  const int code = run.sink.lastError();
  if (code != 0) {
    printLine(ConsoleStream::Error, "Failed to send %s (Send failed: %d)", what, code);
  } else {
    printLine(ConsoleStream::Error, "Failed to send %s", what);
  }
}

// What goes out while the stream is not live (notLiveFrame), into the run's failsafe frame.
bool makeNotLive(Run& run) {
  return notLiveFrame(run.settings.failsafe, run.sink.last(), run.sink.lastFed(), run.failsafeFrame,
                      run.failsafeFed);
}

// The source is gone: what goes out while the stream is not live (notLiveFrame) takes the place
// of anything SDL made of the lost controller, at once; without one that frame goes out as it
// always did, but for MAVLink, where the pilot's channels are released to the vehicle's own radio
// instead (at the run's end the release comes after this). At the run's end (not waiting) only
// the failsafe's values are sent, as the last datagram. false when the last frame was meant to go
// out and did not.
bool sendWhenGone(Run& run, End end, bool waiting) {
  const Failsafe& failsafe = run.settings.failsafe;
  if ((waiting || sentAtTheEnd(failsafe)) && makeNotLive(run)) {
    sayFailsafe(run);
    if (waiting) {
      run.sink.send(run.failsafeFrame, run.failsafeFed);
      return true;
    }
    if (!run.sink.sendLast(run.failsafeFrame, run.failsafeFed)) {
      sayLastFailed(run, "the failsafe frame");
      return false;
    }
    return true;
  }
  if (!run.sink.takesSdlsLostFrame()) {
    if (waiting) {
      run.sink.sendRelease();  // a failure leaves the override to lapse on the vehicle
    }
  } else if (end == End::Recentred) {
    run.sink.send(run.frame, kEveryChannel);
  }
  return true;
}

// Every end of a run comes here: what goes out last, what the recording holds last, what is
// said, and the status; a stop from outside then ends the program by the stop.
int endRun(Run& run, End end) {
  const bool opened = end != End::NotOpened;
  bool failed = !opened;
  if (run.link != nullptr) {
    run.link->stop();  // the heartbeats end before the last message
  }
  if (opened && !sendWhenGone(run, end, false)) {
    failed = true;
  }
  if (!sentAtTheEnd(run.settings.failsafe) && !run.sink.sendRelease()) {
    // Without a failsafe frame to end on, a vehicle's own radio (or its RC failsafe) takes over
    // at once, not after its override's timeout: a release that did not go out is a fault.
    sayLastFailed(run, "the release of the overridden channels");
    failed = true;
  }
  if (end == End::Failed) {
    printLine(ConsoleStream::Error, "Cannot replay %s: %s", run.settings.replay,
              run.failure.c_str());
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
  if (end == End::Stopped) {
    finishConsole();
    run.stop.exitByStop();
  }
  if (opened && end != End::Failed) {
    printLine(ConsoleStream::Output, "Exiting...");
  }
  finishConsole();
  return failed ? 1 : 0;
}

template <typename Source>
End stream(Run& run, Source& source) {
  if (run.settings.onChange) {
    return sendOnChange(source, run.sink, run.frame, run.periodMs, run.settings.channels, run.stop);
  }
  return sendEveryPeriod(source, run.sink, run.frame, run.periodMs, run.stop);
}

// Says where the stream goes once it starts; listening, that was said at the start.
void sayDestination(const Run& run) {
  const Settings& settings = run.settings;
  if (settings.mavlink.listen == 0) {
    printLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
              static_cast<unsigned>(settings.port));
  }
  if (run.link != nullptr) {
    run.link->sayWhatGoesOut();
  }
}

// Listening, what it waits for and whom it takes it from, at once, controller or not.
void sayListening(const MavlinkChoice& mavlink) {
  char from[kSourceTextSize] = "any address";
  if (mavlink.vehicle != 0) {
    addressText(mavlink.vehicle, from);
  }
  printLine(ConsoleStream::Output, "Waiting for a MAVLink vehicle on port %u, from %s",
            static_cast<unsigned>(mavlink.listen), from);
}

void sayTornLine(const char* path, const RecordingPlayer& player) {
  if (player.tornLine() != 0) {
    printLine(ConsoleStream::Error, "Left out of %s: line %llu, its last, which was cut short",
              path, static_cast<unsigned long long>(player.tornLine()));
  }
}

End replay(Run& run) {
  const Settings& settings = run.settings;
  RecordingPlayer player;
  std::string why;
  // A loop's round lasts a period at least, so that a short one never floods.
  const std::int64_t shortestRoundNs = std::max<std::int64_t>(run.periodMs, 1) * 1000000;
  if (!player.open(settings.replay, settings.loop, shortestRoundNs, why)) {
    printLine(ConsoleStream::Error, "Cannot replay %s: %s", settings.replay, why.c_str());
    return End::NotOpened;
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
  sayDestination(run);
  preparePauses();
  SafeStartSource<RecordingPlayer> held(player, settings.safeStart, settings.failsafe,
                                        run.sink.last(), run.sink.lastFed());
  held.arm();
  const End end = sendRecording(held, run.sink, run.frame, run.periodMs, settings.onChange,
                                settings.channels, run.stop);
  if (player.stream() && end == End::Finished) {
    sayTornLine(settings.replay, player);
  }
  if (end == End::Failed) {
    run.failure = player.failure();
  }
  return end;
}

// Looks for the controller until one is open; meanwhile what goes out while the stream is not
// live (notLiveFrame) goes out at the rate, from a period on: before the first controller too,
// and after an unplug, whose pass sent it once already. false when a stop came first.
bool awaitController(Run& run, JoystickReader& reader) {
  const bool repeating = makeNotLive(run);
  const bool found = awaitSource([&reader] { return reader.look(); },
                                 [&run] {
                                   sayFailsafe(run);
                                   run.sink.send(run.failsafeFrame, run.failsafeFed);
                                   return true;
                                 },
                                 repeating, std::chrono::milliseconds(JoystickReader::kLookMs),
                                 run.periodMs, run.stop);
  if (found) {
    run.failsafeTold = false;  // the next time the stream stops being live says it again
  }
  return found;
}

End control(Run& run) {
  const Settings& settings = run.settings;
  JoystickReader reader;
  reader.keepLooking(settings.reconnect);
  if (settings.reconnect) {
    if (!reader.start(run.controllers)) {
      return End::NotOpened;
    }
    if (!awaitController(run, reader)) {
      return End::Stopped;
    }
  } else if (!reader.open(run.controllers)) {
    return End::NotOpened;
  }
  sayDestination(run);
  preparePauses();
  ShapedSource shaped(reader, run.shaper, settings.joystick.hats);
  SafeStartSource<ShapedSource> held(shaped, settings.safeStart, settings.failsafe, run.sink.last(),
                                     run.sink.lastFed());
  for (;;) {
    held.arm();  // each controller opened starts safely
    const End end = stream(run, held);
    if (!settings.reconnect || end == End::Stopped) {
      return end;
    }
    // The socket and the count go on; nothing but what goes out while the stream is not live is
    // sent until a controller is back.
    sendWhenGone(run, end, true);
    reader.closeGone();
    if (!awaitController(run, reader)) {
      return End::Stopped;
    }
  }
}

// The frequency has a period: 1000 / 0 has none, and text without digits reads as 0. false after
// saying so.
bool periodGiven(const Settings& settings) {
  if (settings.frequency != 0) {
    return true;
  }
  printLine(ConsoleStream::Error, "Invalid frequency: %s", settings.frequencyText);
  OptionParser::tellMisplaced(settings.misplacedOption);
  return false;
}

// The sender for the destination, which must be one that can ever be sent to; with --reconnect a
// name that does not resolve yet is waited for (waitForName), as a controller is, or left for the
// start to wait for. With --mavlink-listen the address, when given, is the only one a vehicle is
// taken from, and must be one that a vehicle can speak from. false after saying why not.
bool destinationUsable(const Settings& settings, UdpSender& sender, bool waitForName) {
  if (sender.awaitingName()) {
    if (!waitForName) {
      return true;
    }
    awaitName(settings.address, sender.lookupFailure(), [&sender] { return sender.lookUpAgain(); });
  }
  if (!sender.usable()) {
    printLine(ConsoleStream::Error, "%s", sender.failure().c_str());
    if (sender.needsBroadcast()) {
      printLine(ConsoleStream::Error, "A broadcast address needs --broadcast");
    }
    return false;
  }
  if (settings.mavlink.listen != 0 && settings.addressGiven && sender.address() != 0 &&
      !canSendFrom(sender.address())) {
    char dotted[kSourceTextSize];
    addressText(sender.address(), dotted);
    printLine(ConsoleStream::Error,
              "No vehicle can speak from %s (%s): with --mavlink-listen the address is the only "
              "one a vehicle is taken from, 0.0.0.0 for any",
              settings.address, dotted);
    return false;
  }
  return true;
}

UdpSender::Unresolved unresolvedOf(const Settings& settings) {
  return settings.reconnect ? UdpSender::Unresolved::TryAgain : UdpSender::Unresolved::Invalid;
}

const char* destinationOf(const Settings& settings) {
  return settings.mavlink.listen != 0 && !settings.addressGiven ? "0.0.0.0" : settings.address;
}

// What the start at logon will run, checked as the run checks it, by the same code, before it is
// registered: its log, the profile, the frequency, the destination and the files it reads and
// makes; standard input, which a start at logon has none of, is refused. false after saying what
// is wrong, in the run's own words.
bool checkedForLogon(const Settings& settings) {
  Settings atLogon = settings;
  atLogon.reconnect = settings.reconnect || settings.replay == nullptr;
  if (atLogon.log != nullptr && !checkLog(atLogon.log)) {
    return false;
  }
  Profile profile;
  if (atLogon.profile != nullptr && !loadProfile(atLogon, profile)) {
    return false;
  }
  if (!periodGiven(atLogon)) {
    return false;
  }
  UdpSender sender(destinationOf(atLogon), atLogon.port, atLogon.broadcast, unresolvedOf(atLogon));
  if (!destinationUsable(atLogon, sender, false)) {
    return false;
  }
  std::string why;
  if (atLogon.record != nullptr && !Recorder::canMake(atLogon.record, why)) {
    printLine(ConsoleStream::Error, "Cannot record to %s: %s", atLogon.record, why.c_str());
    return false;
  }
  if (atLogon.replay != nullptr && std::strcmp(atLogon.replay, "-") == 0) {
    printLine(ConsoleStream::Error,
              "Cannot replay -: a start at logon has no standard input to read");
    return false;
  }
  RecordingPlayer player;
  if (atLogon.replay != nullptr && !player.open(atLogon.replay, atLogon.loop, 1000000, why)) {
    printLine(ConsoleStream::Error, "Cannot replay %s: %s", atLogon.replay, why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int run(int argc, char* argv[]) {
  Settings settings;
  if (!parseCommandLine(argc, argv, settings)) {
    return 1;
  }
  if (settings.action == Action::Help) {
    return sayHelp(settings.program);
  }
  if (settings.action == Action::Version) {
    return sayVersion("joystick-udp");
  }
  if (settings.action == Action::RemoveLogon) {
    return removeLogon();
  }
  if (settings.action == Action::InstallLogon) {
    // The start runs with the rest of the command line, found good just now as the run finds it.
    return installLogon(settings, [&settings] { return checkedForLogon(settings); });
  }
  if (!takeLog(settings.log, "joystick-udp") || (settings.noWindow && !leaveConsoleWindow())) {
    return 1;
  }
  // A profile is read first: one at fault ends the run before anything goes out.
  Profile profile;
  if (settings.profile != nullptr && !loadProfile(settings, profile)) {
    return 1;
  }
  std::optional<Shaper> shaper;
  std::vector<JoystickChoice> controllers{settings.joystick};
  if (settings.profile != nullptr) {
    // A frequency of 0, refused below, has no period.
    shaper.emplace(profile,
                   settings.frequency != 0 ? periodMilliseconds(settings.frequency) * 1000000 : 0);
    controllers = controllerChoices(profile, *shaper, settings.joystick);
  }
  if (settings.action == Action::List) {
    const WholeAnswer whole;
    JoystickReader reader;
    std::vector<int> matched;
    const bool listed = reader.list(controllers, matched);
    if (settings.profile != nullptr) {
      sayProfileList(settings, profile, controllers, matched);
    }
    return listed ? 0 : 1;
  }
  if (settings.replay == nullptr) {
    printLine(ConsoleStream::Output, "Starting joystick reader with frequency: %" PRId32 " Hz",
              settings.frequency);
  }
  if (settings.profile != nullptr) {
    sayShaping(settings, profile);
  }
  if (!periodGiven(settings)) {
    return 1;
  }
  const std::int64_t periodMs = periodMilliseconds(settings.frequency);

  // A destination that can never be sent to ends the run before the controller is opened.
  UdpSender sender(destinationOf(settings), settings.port, settings.broadcast,
                   unresolvedOf(settings));
  if (!destinationUsable(settings, sender, true)) {
    return 1;
  }
  if (settings.mavlink.listen != 0) {
    std::string why;
    if (!sender.listenOn(settings.mavlink.listen, why)) {
      printLine(ConsoleStream::Error, "%s", why.c_str());
      return 1;
    }
    settings.mavlink.vehicle = sender.address();
    sayListening(settings.mavlink);
  }
  // From here the run has something to finish, so a stop is taken and the run ends itself.
  Stop stop(Stop::Exit::BySignal);
  Recorder recorder;
  if (settings.record != nullptr) {
    std::string why;
    if (!recorder.open(settings.record, settings.channels, why)) {
      printLine(ConsoleStream::Error, "Cannot record to %s: %s", settings.record, why.c_str());
      return 1;
    }
    printLine(ConsoleStream::Output, "Recording to %s", settings.record);
  }
  // The frames' outlet, chosen once: the frame on the wire, or a MAVLink link's message of it.
  std::optional<MavlinkLink> link;
  std::optional<PlainOutlet> plain;
  if (settings.mavlink.on) {
    link.emplace(sender, settings.mavlink, settings.channels);
    link->start();  // a ground station's heartbeat from now on, whatever the frames do
  } else {
    plain.emplace(sender, settings.channels);
  }
  FrameOutlet& outlet = link ? static_cast<FrameOutlet&>(*link) : *plain;
  StreamSink sink(sender, outlet, settings.record != nullptr ? &recorder : nullptr, settings.record,
                  settings.broadcast);
  Run run{settings,    periodMs,
          stop,        sink,
          recorder,    link ? &*link : nullptr,
          controllers, shaper ? &*shaper : nullptr};
  return endRun(run, settings.replay != nullptr ? replay(run) : control(run));
}
