// joystick-udp-monitor [address]: shows what arrives on UDP port 1066 of a local address, as a
// screen redrawn in place on a terminal, or as one line per datagram anywhere else.

#include <arpa/inet.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "monitor/DatagramSocket.h"
#include "monitor/Display.h"
#include "monitor/LinkStats.h"
#include "monitor/Terminal.h"
#include "net/UdpSender.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultListenAddress = "127.0.0.1";
// How often the screen is redrawn, and the longest a stop request can wait to be seen.
constexpr int kRedrawMs = 50;
constexpr std::size_t kLargestDatagram = 65536;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// No SA_RESTART: a signal cuts the wait short, so Ctrl+C ends the monitor at once.
void stopOn(int signal) {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

std::string describe(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Waits up to one redraw for datagrams and hands each one, decoded, to take.
template <typename Take>
void receiveFor(DatagramSocket& socket, Take take) {
  static unsigned char buffer[kLargestDatagram];
  if (!socket.wait(kRedrawMs)) {
    return;
  }
  sockaddr_in source{};
  for (long size; (size = socket.receive(buffer, sizeof buffer, source)) >= 0;) {
    const auto length = static_cast<std::size_t>(size);
    take(source, length, decodeDatagram(buffer, std::min(length, sizeof buffer)));
  }
}

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 2) {
    std::fprintf(stderr, "Usage: %s [address]\n", argv[0]);
    return 1;
  }
  const char* address = argc == 2 ? argv[1] : kDefaultListenAddress;
  stopOn(SIGINT);
  stopOn(SIGTERM);

  DatagramSocket socket;
  if (!socket.bind(address, kDestinationPort)) {
    return 1;
  }
  const auto started = Clock::now();

  if (isatty(STDOUT_FILENO) == 0) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, for pipes and logs
    while (stopRequested == 0) {
      receiveFor(
          socket, [&](const sockaddr_in& source, std::size_t size, const DecodedDatagram& decoded) {
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            std::fputs(plainLine(seconds, describe(source), size, decoded).c_str(), stdout);
          });
    }
    return 0;
  }

  Terminal terminal;
  LinkStats stats;
  ScreenFacts facts;
  facts.listening = std::string(address) + ":" + std::to_string(kDestinationPort);
  facts.channels.fill(kChannelNeutral);
  auto drawn = Clock::time_point{};
  while (stopRequested == 0) {
    receiveFor(socket, [&](const sockaddr_in& source, std::size_t /*size*/,
                           const DecodedDatagram& decoded) {
      stats.record(Clock::now(), decoded.frame, decoded.outOfRange);
      facts.source = describe(source);
      if (decoded.frame) {
        facts.channels = decoded.channels;
      }
    });
    const auto now = Clock::now();
    if (now - drawn < std::chrono::milliseconds(kRedrawMs)) {
      continue;
    }
    facts.silent = stats.silent(now);
    facts.rateHz = stats.rate(now);
    facts.medianGapMs = milliseconds(stats.medianGap(now));
    facts.worstGapMs = milliseconds(stats.worstGap(now));
    facts.datagrams = stats.datagrams();
    facts.malformed = stats.malformed();
    facts.outOfRange = stats.outOfRange();
    terminal.show(screenText(facts));
    drawn = now;
  }
  return 0;
}
