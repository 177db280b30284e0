// joystick-udp-guard [options] address port [frequency]: on the receiving side, forwards the
// frames of one sender to the receiver at address:port, and sends the failsafe frame there when
// the stream goes silent.

#include <algorithm>
#include <chrono>
#include <string>

#include "console/Console.h"
#include "guard/Guard.h"
#include "guard/GuardSettings.h"
#include "guard/Service.h"
#include "keys/Key.h"
#include "net/AddressLookup.h"
#include "net/DatagramSocket.h"
#include "net/UdpSender.h"
#include "options/Help.h"
#include "options/NameWait.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"

namespace joystick_udp {

namespace {

using Clock = Guard::Clock;

// How long a wait lasts at most, so that counts untold are told.
constexpr std::chrono::seconds kLongestWait{1};

constexpr const char* kOneReceiver =
    "The guard forwards to one receiver: a broadcast address is no destination";

// --from's address, waited for while it is a name that does not resolve yet (but where wait is
// false, as for an install, whose service will wait); false after saying why it can never be one.
bool readFrom(const char* text, std::uint32_t& from, bool wait) {
  const char* why = "";
  switch (lookUpAddress(text, from, why)) {
    case Lookup::Found:
      return true;
    case Lookup::NotFound:
      if (wait) {
        awaitName(text, why, [text, &from] {
          const char* reason = "";
          return lookUpAddress(text, from, reason) == Lookup::Found;
        });
      }
      return true;
    case Lookup::AllOnes:
    case Lookup::NotAnAddress:
      break;
  }
  sayLine(ConsoleStream::Error, "Invalid address: %s", text);
  return false;
}

// Whether what the guard sends to the destination would come back to itself: the destination is
// its listening address and port, or one of this machine's addresses on its port while it
// listens on all of them.
bool comesBack(const GuardSettings& settings, const UdpSender& destination) {
  std::uint32_t listen = 0;
  const char* why = "";
  if (settings.destinationPort != settings.port ||
      lookUpAddress(settings.listen, listen, why) != Lookup::Found) {
    return false;
  }
  return destination.address() == listen || (listen == 0 && isLocalAddress(destination.address()));
}

// What the guard checks before it listens, the same whether it runs now or is installed to run as
// a service: --from's address, and the destination, which must be one receiver that can ever be
// sent to and not the guard itself. A name that does not resolve yet is waited for (wait), or
// left for the service to wait for. false after saying why not.
bool addressesUsable(const GuardSettings& settings, UdpSender& destination, std::uint32_t& from,
                     bool wait) {
  // Names are waited for before the guard listens, so that nothing queues meanwhile to be
  // forwarded late.
  if (settings.from != nullptr && !readFrom(settings.from, from, wait)) {
    return false;
  }
  if (destination.awaitingName()) {
    if (!wait) {
      return true;
    }
    awaitName(settings.destination, destination.lookupFailure(),
              [&destination] { return destination.lookUpAgain(); });
  }
  if (!destination.usable()) {
    sayLine(ConsoleStream::Error, "%s", destination.failure().c_str());
    if (destination.needsBroadcast()) {
      sayLine(ConsoleStream::Error, "%s", kOneReceiver);
    }
    return false;
  }
  if (destination.sendsToBroadcast()) {
    sayLine(ConsoleStream::Error, "Invalid address: %s", settings.destination);
    sayLine(ConsoleStream::Error, "%s", kOneReceiver);
    return false;
  }
  if (comesBack(settings, destination)) {
    sayLine(ConsoleStream::Error,
            "Invalid address: %s: port %u there is the guard's own, so what it sends would "
            "come back to it",
            settings.destination, static_cast<unsigned>(settings.destinationPort));
    return false;
  }
  return true;
}

// The destination's sender, as the guard sends to it.
UdpSender destinationOf(const GuardSettings& settings) {
  return UdpSender(settings.destination, settings.destinationPort, false,
                   UdpSender::Unresolved::TryAgain);
}

// What the service will run, checked as the guard checks it before it is installed: its log and
// its addresses.
bool checkedForService(const GuardSettings& settings) {
  if (settings.log != nullptr && !checkLog(settings.log)) {
    return false;
  }
  Key key;
  if (!takeKey(settings.key, key)) {
    return false;
  }
  UdpSender destination = destinationOf(settings);
  std::uint32_t from = 0;
  return addressesUsable(settings, destination, from, false);
}

// The guard's run, to its end: with a stop from outside, by the stop, except under the service
// manager, which is told the status.
int guard(const GuardSettings& settings) {
  Key key;
  if (!takeKey(settings.key, key)) {
    return 1;
  }
  UdpSender destination = destinationOf(settings);
  std::uint32_t from = 0;
  if (!addressesUsable(settings, destination, from, true)) {
    return 1;
  }
  DatagramSocket socket;
  std::string why;
  if (!socket.bind(settings.listen, settings.port, why)) {
    sayLine(ConsoleStream::Error, "%s", why.c_str());
    return 1;
  }
  // From here on a stop sends the failsafe frame before the guard ends.
  Stop stop(settings.service ? Stop::Exit::WithStatus : Stop::Exit::BySignal);
  Guard guard(destination, settings, from, key.loaded() ? &key : nullptr);
  guard.start(Clock::now());
  SenderId preferred;
  while (!stop.requested()) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = std::min(guard.nextDue(), now + kLongestWait);
    if (due > now) {
      stop.sleepFor(due - now, socket.readyHandle());
    }
    // What is queued, each frame forwarded as it is taken; the sender followed comes first.
    socket.drain(
        guard.nextDue(), [&stop] { return !stop.requested(); },
        [&](std::size_t count) {
          const Clock::time_point taken = Clock::now();
          for (std::size_t i = 0; i < count; ++i) {
            guard.take(socket.datagram(i), taken);
          }
          if (guard.followed() != preferred) {
            preferred = guard.followed();
            socket.prefer(preferred);
          }
        });
    guard.tick(Clock::now());
  }
  guard.stopped(Clock::now());
  finishConsole();
  if (!settings.service) {
    stop.exitByStop();
  }
  stop.over(0);
  return 0;
}

int run(int argc, char* argv[]) {
  GuardSettings settings;
  if (!parseGuardCommandLine(argc, argv, settings)) {
    return 1;
  }
  if (settings.help) {
    return sayGuardHelp(settings.program);
  }
  if (settings.version) {
    return sayVersion("joystick-udp-guard");
  }
  if (settings.removeService) {
    return removeService();
  }
  if (settings.installService) {
    // The service runs with the rest of the command line, found good just now as the guard
    // finds it.
    return installService(settings, [&settings] { return checkedForService(settings); });
  }
  if (settings.service) {
    // The service manager is answered first, so that even a log that cannot be written ends the
    // service with its status, not with the manager's timeout.
    return runAsService(
        [&settings] { return takeLog(settings.log, "joystick-udp-guard") ? guard(settings) : 1; });
  }
  return takeLog(settings.log, "joystick-udp-guard") ? guard(settings) : 1;
}

}  // namespace

}  // namespace joystick_udp

int main(int argc, char* argv[]) {
  using namespace joystick_udp;
  prepareConsole();
  const int status = runWithProgramArguments(argc, argv, run);
  finishConsole();
  return status;
}
