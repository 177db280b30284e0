// joystick-udp-guard [options] address port [frequency]: on the receiving side, forwards the
// frames of one sender to the receiver at address:port, and sends the failsafe frame there when
// the stream goes silent.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/Console.h"
#include "guard/Guard.h"
#include "guard/GuardSettings.h"
#include "net/AddressLookup.h"
#include "net/DatagramSocket.h"
#include "net/UdpSender.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"

namespace {

using Clock = Guard::Clock;

// How long a wait lasts at most, so that counts untold are told.
constexpr std::chrono::seconds kLongestWait{1};

int run(int argc, char* argv[]) {
  GuardSettings settings;
  if (!parseGuardCommandLine(argc, argv, settings)) {
    return 1;
  }
  if (settings.help) {
    printGuardHelp(settings.program);
    return 0;
  }
  if (settings.version) {
    printLine(ConsoleStream::Output, "joystick-udp-guard %s", JOYSTICK_UDP_VERSION);
    return 0;
  }
  std::uint32_t from = 0;
  const char* reason = "";
  if (settings.from != nullptr && lookUpAddress(settings.from, from, reason) != Lookup::Found) {
    printLine(ConsoleStream::Error, "Invalid address: %s", settings.from);
    return 1;
  }
  DatagramSocket socket;
  std::string why;
  if (!socket.bind(settings.listen, settings.port, why)) {
    printLine(ConsoleStream::Error, "%s", why.c_str());
    return 1;
  }
  UdpSender destination(settings.destination, settings.destinationPort, false, settings.channels);
  if (!destination.usable()) {
    return 1;
  }
  // From here on a stop sends the failsafe frame before the guard ends.
  Stop stop(Stop::Ending::BySignal);
  Guard guard(destination, settings, from);
  guard.start(Clock::now());
  while (!stop.requested()) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = std::min(guard.nextDue(), now + kLongestWait);
    if (due > now) {
      stop.sleepFor(due - now, socket.readyHandle());
    }
    // Everything queued, a batch at a time, each frame forwarded as it is taken.
    std::size_t count = DatagramSocket::kBatch;
    while (count == DatagramSocket::kBatch && !stop.requested() && (count = socket.receive()) > 0) {
      for (std::size_t i = 0; i < count; ++i) {
        guard.take(socket.datagram(i), Clock::now());
      }
    }
    guard.tick(Clock::now());
  }
  guard.stopped();
  finishConsole();
  stop.end();
}

}  // namespace

int main(int argc, char* argv[]) {
  prepareConsole();
  std::vector<std::string> arguments = programArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  const int status = run(static_cast<int>(arguments.size()), pointers.data());
  finishConsole();
  return status;
}
