// joystick-udp-monitor [address]: shows what arrives on UDP port 1066 of a local address, as a
// screen redrawn in place on a terminal, or as one line per datagram anywhere else.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/Console.h"
#include "monitor/Display.h"
#include "monitor/LinkStats.h"
#include "monitor/MavlinkReader.h"
#include "monitor/MonitorSettings.h"
#include "monitor/Output.h"
#include "monitor/Requests.h"
#include "monitor/SenderRecording.h"
#include "monitor/Sources.h"
#include "monitor/Terminal.h"
#include "net/DatagramSocket.h"
#include "options/Help.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"
#include "wire/FrameCodec.h"

namespace {

using Clock = LinkStats::Clock;

// How often the screen is redrawn.
constexpr std::chrono::milliseconds kRedraw(50);
constexpr int kRedrawMs = static_cast<int>(kRedraw.count());

// Waits up to timeoutMs for a datagram or a request; false on time-out or a request.
bool waitForDatagram(DatagramSocket& socket, const Requests& requests, int timeoutMs) {
  switch (socket.wait(requests.wakeUp(), timeoutMs)) {
    case DatagramSocket::Woken::Datagram:
      return true;
    case DatagramSocket::Woken::Wake:
      requests.clearWakeUp();
      break;
    case DatagramSocket::Woken::Time:
      break;
  }
  return false;
}

DecodedDatagram decode(const ReceivedDatagram& datagram, int channels) {
  return decodeDatagram(datagram.bytes, std::min(datagram.size, sizeof datagram.bytes), channels);
}

// Says once per size that datagrams of another frame size arrive, and how to read them.
class SizeHints {
 public:
  explicit SizeHints(int channels) : channels_(channels) {}

  // The channels of a frame of that size, where it is a frame of another count than asked for;
  // 0 otherwise.
  int otherFrame(std::size_t size) const {
    const int channels = channelsOfSize(size);
    return channels != channels_ ? channels : 0;
  }
  void tell(std::size_t size) {
    const int channels = otherFrame(size);
    const std::size_t at = static_cast<std::size_t>(channels / 8);  // 1, 2 or 3
    if (channels != 0 && !told_[at]) {
      told_[at] = true;
      printLine(ConsoleStream::Error, "%s", sizeHint(channels).c_str());
    }
  }

 private:
  const int channels_;
  bool told_[4] = {};
};

// One line per datagram, a batch of them per write. A failed write is said once, on standard
// error, and the lines go on being offered.
void runPlain(DatagramSocket& socket, int channels, const Requests& requests,
              SenderRecording& recording, MavlinkReader* mavlink) {
  Output output(requests);
  SizeHints hints(channels);
  static char lines[DatagramSocket::kBatch * kPlainLineCapacity];
  const Clock::time_point started = Clock::now();
  char source[kSourceTextSize] = "";
  SenderId last;  // whose text source holds
  bool failureTold = false;
  bool readerGone = false;
  while (!requests.stop()) {
    if (!waitForDatagram(socket, requests, kRedrawMs)) {
      continue;
    }
    // Batches until the queue is empty, each written at once; a stop request is seen between
    // batches however long a flood lasts.
    socket.drain(
        Clock::time_point::max(), [&requests] { return !requests.stop(); },
        [&](std::size_t count) {
          std::size_t used = 0;
          for (std::size_t i = 0; i < count; ++i) {
            const ReceivedDatagram& datagram = socket.datagram(i);
            if (datagram.sender() != last || source[0] == '\0') {
              sourceText(datagram.sender(), source);
              last = datagram.sender();
            }
            const auto since =
                std::chrono::duration_cast<std::chrono::milliseconds>(datagram.arrival - started);
            if (mavlink != nullptr) {
              used += mavlinkLine(lines + used, since.count(), source, datagram.size,
                                  mavlink->take(datagram));
              continue;
            }
            const DecodedDatagram decoded = decode(datagram, channels);
            if (!decoded.frame) {
              hints.tell(datagram.size);
            }
            recording.take(datagram, decoded);
            used += plainLine(lines + used, since.count(), source, datagram.size, decoded);
          }
          if (!output.write(lines, used) && !requests.stop()) {
            if (errno == EPIPE) {
              readerGone = true;
              return;
            }
            if (!failureTold) {
              printLine(ConsoleStream::Error, "Cannot write to standard output: %s",
                        std::strerror(errno));
              failureTold = true;
            }
          }
        });
    if (readerGone) {
      return;  // the reader went away, as at the end of "| head": the monitor ends quietly
    }
  }
}

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Fills in what the screen shows of the senders and the latest one's stream.
void describeSenders(const Sources& sources, Sources::Source* latest, Clock::time_point now,
                     ScreenFacts& facts) {
  std::array<const Sources::Source*, Sources::kTracked> recent{};
  facts.senders = sources.recent(now, recent);
  facts.moreSenders = facts.senders == Sources::kTracked;
  facts.otherSenders.clear();
  char text[kSourceTextSize];
  std::size_t shown = 0;
  for (std::size_t i = 0; i < facts.senders && shown < 2; ++i) {
    if (recent[i] != latest) {
      sourceText(recent[i]->sender, text);
      facts.otherSenders += (shown++ > 0 ? ", " : "") + std::string(text);
    }
  }
  if (latest == nullptr) {
    return;
  }
  sourceText(latest->sender, text);
  facts.source = text;
  facts.silent = latest->entry.silent(now);
  facts.rateHz = latest->entry.rate(now);
  facts.medianGapMs = milliseconds(latest->entry.medianGap(now));
  facts.worstGapMs = milliseconds(latest->entry.worstGap(now));
}

// Gives the shell its screen back, stops, and takes the screen again when continued.
void suspend(Terminal& terminal, Requests& requests) {
  terminal.leave();
  requests.suspendNow();
  terminal.enter();
}

// The screen's line of MAVLink figures.
std::string mavlinkFigures(const MavlinkReader& mavlink, Clock::time_point now) {
  char text[128];
  char age[32] = "none";
  if (mavlink.heardHeartbeat()) {
    std::snprintf(age, sizeof age, "%.1f s ago",
                  milliseconds(now - mavlink.lastHeartbeat()) / 1000);
  }
  const MavlinkIds from = mavlink.sender();
  std::snprintf(text, sizeof text,
                "MAVLink from %u/%u   heartbeat %s   bad checksums %llu   lost %llu",
                mavlink.heard() ? static_cast<unsigned>(from.system) : 0u,
                mavlink.heard() ? static_cast<unsigned>(from.component) : 0u, age,
                static_cast<unsigned long long>(mavlink.badChecksums()),
                static_cast<unsigned long long>(mavlink.lost()));
  return text;
}

void runScreen(DatagramSocket& socket, const char* address, std::uint16_t port, int channels,
               bool gamepadLayout, Requests& requests, SenderRecording& recording,
               MavlinkReader* mavlink) {
  requests.handleScreen();
  Output output(requests);
  const SizeHints hints(channels);
  static Sources sources;
  Sources::Source* latest = nullptr;
  ScreenFacts facts;
  facts.listening = std::string(address) + ":" + std::to_string(port);
  facts.gamepadLayout = gamepadLayout;
  facts.channelCount = channels;
  facts.knowsDrops = socket.knowsDrops();
  facts.mavlink = mavlink != nullptr;
  Terminal terminal(output, requests);
  terminal.size(facts.columns, facts.rows);
  bool redraw = true;
  Clock::time_point nextDraw = Clock::now();
  while (!requests.stop()) {
    if (requests.takeSuspend()) {
      suspend(terminal, requests);
      redraw = true;
    }
    if (requests.takeResized()) {
      terminal.size(facts.columns, facts.rows);
      redraw = true;
    }
    redraw = requests.takeContinued() || redraw;
    const auto untilDraw = std::chrono::ceil<std::chrono::milliseconds>(nextDraw - Clock::now());
    if (!redraw && untilDraw.count() > 0) {
      waitForDatagram(socket, requests,
                      static_cast<int>(std::min<std::int64_t>(untilDraw.count(), kRedrawMs)));
    }
    // Batches until the queue is empty or the screen is due, so a flood never stops redraws; a
    // request is seen between batches.
    socket.drain(
        nextDraw, [&requests] { return !requests.stop(); },
        [&](std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) {
            const ReceivedDatagram& datagram = socket.datagram(i);
            ++facts.datagrams;
            latest = &sources.heard(datagram.sender(), datagram.arrival);
            if (mavlink != nullptr) {
              const MavlinkReader::Read& read = mavlink->take(datagram);
              facts.malformed += read.kind == MavlinkReader::Read::Kind::NotMavlink ? 1 : 0;
              if (read.decoded.frame) {
                facts.channels = read.decoded.channels;
                facts.channelCount = read.decoded.count;
                facts.haveFrame = true;
              }
              continue;
            }
            const DecodedDatagram decoded = decode(datagram, channels);
            recording.take(datagram, decoded);
            facts.malformed += decoded.frame ? 0 : 1;
            facts.outOfRange += decoded.outOfRange ? 1 : 0;
            if (decoded.frame) {
              facts.channels = decoded.channels;
              facts.haveFrame = true;
              facts.otherFrameChannels = 0;
            } else if (const int other = hints.otherFrame(datagram.size)) {
              facts.otherFrameChannels = other;
            }
          }
        });
    const Clock::time_point now = Clock::now();
    if (requests.stop() || (now < nextDraw && !redraw)) {
      continue;
    }
    redraw = false;
    // A size polled as well, where the system does not say when it changes (Windows).
    terminal.size(facts.columns, facts.rows);
    facts.dropped = socket.dropped();
    facts.recording = !recording.on()   ? ScreenFacts::Recording::No
                      : recording.cut() ? ScreenFacts::Recording::CutShort
                                        : ScreenFacts::Recording::On;
    describeSenders(sources, latest, now, facts);
    if (mavlink != nullptr) {
      facts.mavlinkLine = mavlinkFigures(*mavlink, now);
    }
    terminal.show(screenText(facts), facts.rows);
    nextDraw = now + kRedraw;
  }
}

int run(int argc, char* argv[], Requests& requests) {
  MonitorSettings settings;
  if (!parseMonitorCommandLine(argc, argv, settings)) {
    return 1;
  }
  if (settings.help) {
    return sayMonitorHelp(settings.program);
  }
  if (settings.version) {
    return sayVersion("joystick-udp-monitor");
  }
  if (!takeLog(settings.log, "joystick-udp-monitor")) {
    return 1;
  }
  const char* const address = settings.address;
  const std::uint16_t port = settings.port;
  const int channels = settings.channels;
  const char* const recordPath = settings.record;
  const bool gamepadLayout = settings.gamepadLayout;
  const bool mavlinkOn = settings.mavlink;

  DatagramSocket socket;
  std::string why;
  if (!socket.bind(address, port, why)) {
    printLine(ConsoleStream::Error, "%s", why.c_str());
    return 1;
  }
  std::string reason;
  const Terminal::Screen screen = Terminal::available(reason);
  // On a screen, a cut recording is said once the screen is given back.
  Recorder recorder;
  if (recordPath != nullptr && !recorder.open(recordPath, channels, why)) {
    printLine(ConsoleStream::Error, "Cannot record to %s: %s", recordPath, why.c_str());
    return 1;
  }
  SenderRecording recording(recordPath != nullptr ? &recorder : nullptr, recordPath, channels,
                            screen != Terminal::Screen::Yes);
  static MavlinkReader mavlinkReader;  // its room, made once
  MavlinkReader* const mavlink = mavlinkOn ? &mavlinkReader : nullptr;
  switch (screen) {
    case Terminal::Screen::NotATerminal:
      runPlain(socket, channels, requests, recording, mavlink);
      break;
    case Terminal::Screen::Unable:
      printLine(ConsoleStream::Error, "No screen on this terminal (%s): one line per datagram",
                reason.c_str());
      runPlain(socket, channels, requests, recording, mavlink);
      break;
    case Terminal::Screen::Yes:
      runScreen(socket, address, port, channels, gamepadLayout, requests, recording, mavlink);
      break;
  }
  return recording.finish() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  Requests requests;  // a stop request is taken from the first moment
  prepareConsole();   // a reader that goes away costs lines, not the monitor
  const int status = runWithProgramArguments(argc, argv, [&requests](int count, char* arguments[]) {
    return run(count, arguments, requests);
  });
  finishConsole();  // lines to a terminal are still on their way
  requests.over(status);
  return status;
}
