// joystick-udp-monitor [address]: shows what arrives on UDP port 1066 of a local address, as a
// screen redrawn in place on a terminal, or as one line per datagram anywhere else.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "monitor/DatagramSocket.h"
#include "monitor/Display.h"
#include "monitor/LinkStats.h"
#include "monitor/Sources.h"
#include "monitor/Terminal.h"
#include "options/OptionParser.h"
#include "wire/FrameCodec.h"

namespace {

using Clock = LinkStats::Clock;

constexpr const char* kDefaultListenAddress = "127.0.0.1";
// How often the screen is redrawn.
constexpr std::chrono::milliseconds kRedraw(50);
constexpr int kRedrawMs = static_cast<int>(kRedraw.count());

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t redrawRequested = 0;
volatile std::sig_atomic_t resized = 0;

void onSignal(int signal) {
  switch (signal) {
    case SIGTSTP:
      suspendRequested = 1;
      break;
    case SIGCONT:
      redrawRequested = 1;
      break;
    case SIGWINCH:
      resized = 1;
      break;
    default:
      stopRequested = 1;
  }
}

// No SA_RESTART: a signal cuts a wait or a blocked write short, so a stop request is seen at
// once however busy the socket or however stuck the output.
void handle(int signal) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void printHelp(const char* program) {
  printLine(ConsoleStream::Output, "Usage: %s [options] [address]", program);
  printLine(ConsoleStream::Output,
            "Shows what arrives on UDP port %u of a local IPv4 address (default %s; 0.0.0.0 for",
            static_cast<unsigned>(kDestinationPort), kDefaultListenAddress);
  static const char* const kLines[] = {
      "every one): on a terminal a screen of the latest frame, the rate, the gaps and the",
      "senders, redrawn in place; anywhere else one line per datagram. Ctrl+C ends it.",
      "  --gamepad   label the channels as joystick-udp --gamepad fills them",
      "  --help, -h  show this, and end",
      "  --version   show the version, and end",
      "README.md (in /usr/share/doc/joystick-udp, or beside the program) tells the rest.",
  };
  for (const char* line : kLines) {
    printLine(ConsoleStream::Output, "%s", line);
  }
}

DecodedDatagram decode(const DatagramBatch::Datagram& datagram) {
  return decodeDatagram(datagram.bytes, std::min(datagram.size, sizeof datagram.bytes));
}

// One line per datagram, a batch of them per write.
int runPlain(DatagramSocket& socket) {
  static DatagramBatch batch;
  static char lines[DatagramBatch::kDatagrams * kPlainLineCapacity];
  const Clock::time_point started = Clock::now();
  char source[kSourceTextSize];
  while (stopRequested == 0) {
    if (!socket.wait(kRedrawMs)) {
      continue;
    }
    while (stopRequested == 0 && socket.receive(batch)) {
      std::size_t used = 0;
      for (std::size_t i = 0; i < batch.count; ++i) {
        const DatagramBatch::Datagram& datagram = batch.datagrams[i];
        sourceText(datagram.source.sin_addr.s_addr, datagram.source.sin_port, source);
        const double seconds = std::chrono::duration<double>(datagram.arrival - started).count();
        used += plainLine(lines + used, std::max(seconds, 0.0), source, datagram.size,
                          decode(datagram));
      }
      if (!writeOut(lines, used)) {
        break;  // a signal: the loop looks at the stop request
      }
    }
  }
  return 0;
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
      sourceText(recent[i]->address, recent[i]->port, text);
      facts.otherSenders += (shown++ > 0 ? ", " : "") + std::string(text);
    }
  }
  if (latest == nullptr) {
    return;
  }
  sourceText(latest->address, latest->port, text);
  facts.source = text;
  facts.silent = latest->stats.silent(now);
  facts.rateHz = latest->stats.rate(now);
  facts.medianGapMs = milliseconds(latest->stats.medianGap(now));
  facts.worstGapMs = milliseconds(latest->stats.worstGap(now));
}

// Gives the shell its screen back, stops, and takes the screen again when continued.
void suspend(Terminal& terminal) {
  terminal.leave();
  std::signal(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
  handle(SIGTSTP);
  terminal.enter();
}

int runScreen(DatagramSocket& socket, const char* address, bool gamepadLayout) {
  handle(SIGTSTP);
  handle(SIGCONT);
  handle(SIGWINCH);
  static DatagramBatch batch;
  static Sources sources;
  Sources::Source* latest = nullptr;
  ScreenFacts facts;
  facts.listening = std::string(address) + ":" + std::to_string(kDestinationPort);
  facts.gamepadLayout = gamepadLayout;
  Terminal::size(facts.columns, facts.rows);
  Terminal terminal;
  Clock::time_point nextDraw = Clock::now();
  while (stopRequested == 0) {
    if (suspendRequested != 0) {
      suspendRequested = 0;
      suspend(terminal);
      redrawRequested = 1;
    }
    if (resized != 0) {
      resized = 0;
      Terminal::size(facts.columns, facts.rows);
      redrawRequested = 1;
    }
    const auto untilDraw = std::chrono::ceil<std::chrono::milliseconds>(nextDraw - Clock::now());
    if (redrawRequested == 0 && untilDraw.count() > 0) {
      socket.wait(static_cast<int>(std::min<std::int64_t>(untilDraw.count(), kRedrawMs)));
    }
    // Batches until the queue is empty or the screen is due, so a flood never stops redraws.
    while (stopRequested == 0 && Clock::now() < nextDraw && socket.receive(batch)) {
      for (std::size_t i = 0; i < batch.count; ++i) {
        const DatagramBatch::Datagram& datagram = batch.datagrams[i];
        const DecodedDatagram decoded = decode(datagram);
        ++facts.datagrams;
        facts.malformed += decoded.frame ? 0 : 1;
        facts.outOfRange += decoded.outOfRange ? 1 : 0;
        latest = &sources.heard(datagram.source, datagram.arrival);
        if (decoded.frame) {
          facts.channels = decoded.channels;
          facts.haveFrame = true;
        }
      }
    }
    const Clock::time_point now = Clock::now();
    if (now < nextDraw && redrawRequested == 0) {
      continue;
    }
    redrawRequested = 0;
    facts.dropped = socket.dropped();
    describeSenders(sources, latest, now, facts);
    terminal.show(screenText(facts));
    nextDraw = now + kRedraw;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* const program = argc >= 1 && argv[0] != nullptr ? argv[0] : "joystick-udp-monitor";
  bool gamepadLayout = false;
  OptionParser options(program, "[options] [address]");
  options.flag("--gamepad", gamepadLayout);
  switch (options.parse(argc, argv)) {
    case OptionParser::Outcome::Help:
      printHelp(program);
      return 0;
    case OptionParser::Outcome::Version:
      printLine(ConsoleStream::Output, "joystick-udp-monitor %s", JOYSTICK_UDP_VERSION);
      return 0;
    case OptionParser::Outcome::Refused:
      return 1;
    case OptionParser::Outcome::Proceed:
      break;
  }
  const int first = options.firstPlain();
  if (argc - first > 1) {
    printLine(ConsoleStream::Error, "Usage: %s [options] [address]", program);
    return 1;
  }
  const char* address = argc - first == 1 ? argv[first] : kDefaultListenAddress;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    handle(signal);
  }

  DatagramSocket socket;
  if (!socket.bind(address, kDestinationPort)) {
    return 1;
  }
  return isatty(STDOUT_FILENO) == 0 ? runPlain(socket) : runScreen(socket, address, gamepadLayout);
}
