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
#include "keys/Key.h"
#include "mavlink/MavlinkClock.h"
#include "mavlink/MavlinkSignatures.h"
#include "mavlink/MavlinkSigner.h"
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
#include "sender/SigningSetup.h"
#include "sender/StreamSink.h"
#include "stop/Stop.h"
#include "wire/FrameTrailer.h"

namespace joystick_udp {

namespace {

// The link id of the sender's signatures: it speaks on one link.
constexpr std::uint8_t kSigningLink = 0;

// The parts of a run, made in order and given back in reverse by the destructors.
struct RunParts {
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
  bool failsafeSaid = false;  // since the stream stopped being live, its line has been said
  std::string failure{};      // with End::Failed, what went wrong
};

// Says once, while the stream is not live, what goes out in its place.
void sayFailsafe(RunParts& parts) {
  if (parts.failsafeSaid) {
    return;
  }
  parts.failsafeSaid = true;
  if (parts.settings.failsafe.mode == Failsafe::Mode::Values) {
    sayFailsafeFrame(parts.settings.failsafe, "",
                     parts.sink.last().empty() ? "at 1500" : "as last sent");
  } else {
    sayLine(ConsoleStream::Output, "Sending the last frame again while it waits");
  }
}

// Says that the run's last message did not go out, with the system's code where there is one.
void sayLastFailed(const RunParts& parts, const char* what) {
  const int code = parts.sink.lastError();
  if (code != 0) {
    sayLine(ConsoleStream::Error, "Failed to send %s (Send failed: %d)", what, code);
  } else {
    sayLine(ConsoleStream::Error, "Failed to send %s", what);
  }
}

// What goes out while the stream is not live (notLiveFrame), into the run's failsafe frame.
bool makeNotLive(RunParts& parts) {
  return notLiveFrame(parts.settings.failsafe, parts.sink.last(), parts.sink.lastFed(),
                      parts.failsafeFrame, parts.failsafeFed);
}

// The source is gone: what goes out while the stream is not live (notLiveFrame) takes the place
// of anything SDL made of the lost controller, at once; without one that frame goes out as it
// always did, but for MAVLink, where the pilot's channels are released to the vehicle's own radio
// instead (at the run's end the release comes after this). At the run's end (not waiting) only
// the failsafe's values are sent, as the last datagram. false when the last frame was meant to go
// out and did not.
bool sendWhenGone(RunParts& parts, End end, bool waiting) {
  const Failsafe& failsafe = parts.settings.failsafe;
  if ((waiting || sentAtTheEnd(failsafe)) && makeNotLive(parts)) {
    sayFailsafe(parts);
    if (waiting) {
      parts.sink.send(parts.failsafeFrame, parts.failsafeFed);
      return true;
    }
    if (!parts.sink.sendLast(parts.failsafeFrame, parts.failsafeFed)) {
      sayLastFailed(parts, "the failsafe frame");
      return false;
    }
    return true;
  }
  if (!parts.sink.takesSdlsLostFrame()) {
    if (waiting) {
      parts.sink.sendRelease();  // a failure leaves the override to lapse on the vehicle
    }
  } else if (end == End::Recentred) {
    parts.sink.send(parts.frame, kEveryChannel);
  }
  return true;
}

// Every end of a run comes here: what goes out last, what the recording holds last, what is
// said, and the status; a stop from outside then ends the program by the stop.
int endRun(RunParts& parts, End end) {
  const bool opened = end != End::NotOpened;
  bool failed = !opened;
  if (parts.link != nullptr) {
    parts.link->stop();  // the heartbeats end before the last message
  }
  if (opened && !sendWhenGone(parts, end, false)) {
    failed = true;
  }
  if (!sentAtTheEnd(parts.settings.failsafe) && !parts.sink.sendRelease()) {
    // Without a failsafe frame to end on, a vehicle's own radio (or its RC failsafe) takes over
    // at once, not after its override's timeout: a release that did not go out is a fault.
    sayLastFailed(parts, "the release of the overridden channels");
    failed = true;
  }
  if (end == End::Failed) {
    sayLine(ConsoleStream::Error, "Cannot replay %s: %s", parts.settings.replay,
            parts.failure.c_str());
    failed = true;
  }
  const bool recorded = parts.recorder.finish();
  if (parts.settings.record != nullptr && !parts.recorder.kept()) {
    sayLine(ConsoleStream::Output, "Recording %s holds no frame, and is not kept",
            parts.settings.record);
  }
  parts.sink.finish();
  if (!recorded) {
    failed = true;
  }
  if (end == End::Stopped) {
    finishConsole();
    parts.stop.exitByStop();
  }
  if (opened && end != End::Failed) {
    sayLine(ConsoleStream::Output, "Exiting...");
  }
  finishConsole();
  return failed ? 1 : 0;
}

template <typename Source>
End stream(RunParts& parts, Source& source) {
  if (parts.settings.onChange) {
    return sendOnChange(source, parts.sink, parts.frame, parts.periodMs, parts.settings.channels,
                        parts.stop);
  }
  return sendEveryPeriod(source, parts.sink, parts.frame, parts.periodMs, parts.stop);
}

// Says where the stream goes once it starts; listening, that was said at the start.
void sayDestination(const RunParts& parts) {
  const Settings& settings = parts.settings;
  if (settings.mavlink.listen == 0) {
    sayLine(ConsoleStream::Output, "Sending data to %s:%u", settings.address,
            static_cast<unsigned>(settings.port));
  }
  if (parts.link != nullptr) {
    parts.link->sayWhatGoesOut();
  }
  if (settings.key == nullptr) {
    return;
  }
  if (parts.link != nullptr) {
    sayLine(ConsoleStream::Output,
            "Every MAVLink message signed with the key in %s; what comes "
            "back taken only signed with it",
            settings.key);
  } else {
    sayLine(ConsoleStream::Output,
            "Every frame proven with the key in %s: %u-byte datagrams, which "
            "joystick-udp-guard --key checks",
            settings.key,
            static_cast<unsigned>(static_cast<std::size_t>(settings.channels) * kBytesPerChannel +
                                  kTrailerBytes));
  }
}

// Listening, what it waits for and whom it takes it from, at once, controller or not.
void sayListening(const MavlinkChoice& mavlink) {
  char from[kSourceTextSize] = "any address";
  if (mavlink.vehicle != 0) {
    addressText(mavlink.vehicle, from);
  }
  sayLine(ConsoleStream::Output, "Waiting for a MAVLink vehicle on port %u, from %s",
          static_cast<unsigned>(mavlink.listen), from);
}

void sayTornLine(const char* path, const RecordingPlayer& player) {
  if (player.tornLine() != 0) {
    sayLine(ConsoleStream::Error, "Left out of %s: line %llu, its last, which was cut short", path,
            static_cast<unsigned long long>(player.tornLine()));
  }
}

End replay(RunParts& parts) {
  const Settings& settings = parts.settings;
  RecordingPlayer player;
  std::string why;
  // A loop's round lasts a period at least, so that a short one never floods.
  const std::int64_t shortestRoundNs = std::max<std::int64_t>(parts.periodMs, 1) * 1000000;
  if (!player.open(settings.replay, settings.loop, shortestRoundNs, why)) {
    sayLine(ConsoleStream::Error, "Cannot replay %s: %s", settings.replay, why.c_str());
    return End::NotOpened;
  }
  if (player.stream()) {
    sayLine(ConsoleStream::Output, "Replaying %s as it comes", settings.replay);
  } else {
    const std::int64_t milliseconds = player.lastNanoseconds() / 1000000;
    sayLine(ConsoleStream::Output,
            "Replaying %s%s: %llu frame(s) of %d channels over %" PRId64 ".%03" PRId64 " s",
            settings.replay, settings.loop ? " in a loop" : "",
            static_cast<unsigned long long>(player.frames()), player.channels(),
            milliseconds / 1000, milliseconds % 1000);
    sayTornLine(settings.replay, player);
  }
  sayDestination(parts);
  preparePauses();
  SafeStartSource<RecordingPlayer> held(player, settings.safeStart, settings.failsafe,
                                        parts.sink.last(), parts.sink.lastFed());
  held.arm();
  const End end = sendRecording(held, parts.sink, parts.frame, parts.periodMs, settings.onChange,
                                settings.channels, parts.stop);
  if (player.stream() && end == End::Finished) {
    sayTornLine(settings.replay, player);
  }
  if (end == End::Failed) {
    parts.failure = player.failure();
  }
  return end;
}

// Looks for the controller until one is open; meanwhile what goes out while the stream is not
// live (notLiveFrame) goes out at the rate, from a period on: before the first controller too,
// and after an unplug, whose pass sent it once already. false when a stop came first.
bool awaitController(RunParts& parts, JoystickReader& reader) {
  const bool repeating = makeNotLive(parts);
  const bool found = awaitSource([&reader] { return reader.look(); },
                                 [&parts] {
                                   sayFailsafe(parts);
                                   parts.sink.send(parts.failsafeFrame, parts.failsafeFed);
                                   return true;
                                 },
                                 repeating, std::chrono::milliseconds(JoystickReader::kLookMs),
                                 parts.periodMs, parts.stop);
  if (found) {
    parts.failsafeSaid = false;  // the next time the stream stops being live says it again
  }
  return found;
}

End control(RunParts& parts) {
  const Settings& settings = parts.settings;
  JoystickReader reader;
  reader.keepLooking(settings.reconnect);
  if (settings.reconnect) {
    if (!reader.start(parts.controllers)) {
      return End::NotOpened;
    }
    if (!awaitController(parts, reader)) {
      return End::Stopped;
    }
  } else if (!reader.open(parts.controllers)) {
    return End::NotOpened;
  }
  sayDestination(parts);
  preparePauses();
  ShapedSource shaped(reader, parts.shaper, settings.joystick.hats);
  SafeStartSource<ShapedSource> held(shaped, settings.safeStart, settings.failsafe,
                                     parts.sink.last(), parts.sink.lastFed());
  for (;;) {
    held.arm();  // each controller opened starts safely
    const End end = stream(parts, held);
    if (!settings.reconnect || end == End::Stopped) {
      return end;
    }
    // The socket and the count go on; nothing but what goes out while the stream is not live is
    // sent until a controller is back.
    sendWhenGone(parts, end, true);
    reader.closeGone();
    if (!awaitController(parts, reader)) {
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
  sayLine(ConsoleStream::Error, "Invalid frequency: %s", settings.frequencyText);
  OptionParser::sayMisplaced(settings.misplacedOption);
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
    sayLine(ConsoleStream::Error, "%s", sender.failure().c_str());
    if (sender.needsBroadcast()) {
      sayLine(ConsoleStream::Error, "A broadcast address needs --broadcast");
    } else if (!settings.addressWasWord.empty()) {
      sayLine(ConsoleStream::Error, "%s", settings.addressWasWord.c_str());
    }
    return false;
  }
  if (settings.mavlink.listen != 0 && settings.addressGiven && sender.address() != 0 &&
      !canSendFrom(sender.address())) {
    char dotted[kSourceTextSize];
    addressText(sender.address(), dotted);
    sayLine(ConsoleStream::Error,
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
  Key key;
  if (!takeKey(atLogon.key, key)) {
    return false;
  }
  UdpSender sender(destinationOf(atLogon), atLogon.port, atLogon.broadcast, unresolvedOf(atLogon));
  if (!destinationUsable(atLogon, sender, false)) {
    return false;
  }
  std::string why;
  if (atLogon.record != nullptr && !Recorder::canMake(atLogon.record, why)) {
    sayLine(ConsoleStream::Error, "Cannot record to %s: %s", atLogon.record, why.c_str());
    return false;
  }
  if (atLogon.replay != nullptr && std::strcmp(atLogon.replay, "-") == 0) {
    sayLine(ConsoleStream::Error,
            "Cannot replay -: a start at logon has no standard input to read");
    return false;
  }
  RecordingPlayer player;
  if (atLogon.replay != nullptr && !player.open(atLogon.replay, atLogon.loop, 1000000, why)) {
    sayLine(ConsoleStream::Error, "Cannot replay %s: %s", atLogon.replay, why.c_str());
    return false;
  }
  return true;
}

int makeKey(const char* path) {
  std::string why;
  if (!makeKeyFile(path, why)) {
    sayLine(ConsoleStream::Error, "Cannot make the key file %s: %s", path, why.c_str());
    return 1;
  }
  sayLine(ConsoleStream::Output,
          "Made the key file %s, its owner's alone: its first line is the passphrase, for --key "
          "and for the vehicle's ground station",
          path);
  return 0;
}

// Answers what streams nothing: help, the version, and the start at logon's install or removal;
// true with the exit status where the command line asked for one of them.
bool answered(const Settings& settings, int& status) {
  switch (settings.action) {
    case Action::Help:
      status = sayHelp(settings.program);
      return true;
    case Action::Version:
      status = sayVersion("joystick-udp");
      return true;
    case Action::RemoveLogon:
      status = removeLogon();
      return true;
    case Action::MakeKey:
      status = makeKey(settings.makeKey);
      return true;
    case Action::InstallLogon:
      // The start runs with the rest of the command line, found good just now as the run finds it.
      status = installLogon(settings, [&settings] { return checkedForLogon(settings); });
      return true;
    default:
      return false;
  }
}

// The controllers the reader opens: the profile's, with its shaper made, or --joystick's.
std::vector<JoystickChoice> controllersOf(const Settings& settings, const Profile& profile,
                                          std::optional<Shaper>& shaper) {
  if (settings.profile == nullptr) {
    return {settings.joystick};
  }
  // A frequency of 0, refused later, has no period.
  shaper.emplace(profile,
                 settings.frequency != 0 ? periodMilliseconds(settings.frequency) * 1000000 : 0);
  return controllerChoices(profile, *shaper, settings.joystick);
}

int listControllers(const Settings& settings, const Profile& profile,
                    const std::vector<JoystickChoice>& controllers) {
  const WholeAnswer whole;
  JoystickReader reader;
  std::vector<int> matched;
  const bool listed = reader.list(controllers, matched);
  if (settings.profile != nullptr) {
    sayProfileList(settings, profile, controllers, matched);
  }
  return listed ? 0 : 1;
}

// With --mavlink-listen, binds the vehicle's port and takes the vehicle's address from it; false
// after saying why it cannot.
bool listening(Settings& settings, UdpSender& sender) {
  if (settings.mavlink.listen == 0) {
    return true;
  }
  std::string why;
  if (!sender.listenOn(settings.mavlink.listen, why)) {
    sayLine(ConsoleStream::Error, "%s", why.c_str());
    return false;
  }
  settings.mavlink.vehicle = sender.address();
  sayListening(settings.mavlink);
  return true;
}

// Streams to a destination found usable, until the run ends, and says how it ended.
int streamTo(const Settings& settings, UdpSender& sender,
             const std::vector<JoystickChoice>& controllers, Shaper* shaper, const Key& key) {
  // From here the run has something to finish, so a stop is taken and the run ends itself.
  Stop stop(Stop::Exit::BySignal);
  Recorder recorder;
  if (settings.record != nullptr) {
    std::string why;
    if (!recorder.open(settings.record, settings.channels, why)) {
      sayLine(ConsoleStream::Error, "Cannot record to %s: %s", settings.record, why.c_str());
      return 1;
    }
    sayLine(ConsoleStream::Output, "Recording to %s", settings.record);
  }
  // The frames' outlet, chosen once: the frame on the wire, or a MAVLink link's message of it.
  // With a key: each message signed, or each frame proven.
  MavlinkClock clock;
  std::optional<MavlinkSigner> signer;
  std::optional<MavlinkSignatures> signatures;
  FrameCounter counter;
  std::optional<MavlinkLink> link;
  std::optional<PlainOutlet> plain;
  if (settings.mavlink.on) {
    if (key.loaded()) {
      std::string why;
      if (!clock.start(key, why)) {
        sayLine(ConsoleStream::Error, "Cannot keep the MAVLink signing time of the key: %s",
                why.c_str());
        return 1;
      }
      signer.emplace(key, clock, kSigningLink);
      signatures.emplace(key, clock);
    }
    link.emplace(sender, settings.mavlink, settings.channels, signer ? &*signer : nullptr,
                 signatures ? &*signatures : nullptr);
    link->start();  // a ground station's heartbeat from now on, whatever the frames do
  } else {
    plain.emplace(sender, settings.channels, key.loaded() ? &key : nullptr, &counter);
  }
  FrameOutlet& outlet = link ? static_cast<FrameOutlet&>(*link) : *plain;
  StreamSink sink(sender, outlet, settings.record != nullptr ? &recorder : nullptr, settings.record,
                  settings.broadcast);
  RunParts parts{settings,    periodMilliseconds(settings.frequency),
                 stop,        sink,
                 recorder,    link ? &*link : nullptr,
                 controllers, shaper};
  return endRun(parts, settings.replay != nullptr ? replay(parts) : control(parts));
}

}  // namespace

int run(int argc, char* argv[]) {
  Settings settings;
  if (!parseCommandLine(argc, argv, settings)) {
    return 1;
  }
  int status = 0;
  if (answered(settings, status)) {
    return status;
  }
  if (!takeLog(settings.log, "joystick-udp") || (settings.noWindow && !leaveConsoleWindow())) {
    return 1;
  }
  // The key is read before anything else is opened: a run never goes out unproven by mistake.
  Key key;
  if (!takeKey(settings.key, key)) {
    return 1;
  }
  if (settings.action == Action::SetupSigning) {
    return setUpSigning(settings, key);
  }
  // A profile is read first: one at fault ends the run before anything goes out.
  Profile profile;
  if (settings.profile != nullptr && !loadProfile(settings, profile)) {
    return 1;
  }
  std::optional<Shaper> shaper;
  const std::vector<JoystickChoice> controllers = controllersOf(settings, profile, shaper);
  if (settings.action == Action::List) {
    return listControllers(settings, profile, controllers);
  }
  if (settings.replay == nullptr) {
    sayLine(ConsoleStream::Output, "Starting joystick reader with frequency: %" PRId32 " Hz",
            settings.frequency);
  }
  if (settings.profile != nullptr) {
    sayShaping(settings, profile);
  }
  if (!periodGiven(settings)) {
    return 1;
  }
  // A destination that can never be sent to ends the run before the controller is opened.
  UdpSender sender(destinationOf(settings), settings.port, settings.broadcast,
                   unresolvedOf(settings));
  if (!destinationUsable(settings, sender, true) || !listening(settings, sender)) {
    return 1;
  }
  return streamTo(settings, sender, controllers, shaper ? &*shaper : nullptr, key);
}

}  // namespace joystick_udp
