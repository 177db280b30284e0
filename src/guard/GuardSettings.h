#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "failsafe/Failsafe.h"
#include "frame/ChannelFrame.h"

namespace joystick_udp {

// What joystick-udp-guard's command line asks for: "[options] address port [frequency]". The
// texts point into the caller's argument strings.
struct GuardSettings {
  static constexpr const char* kDefaultListen = "0.0.0.0";
  static constexpr int kDefaultTimeoutMs = 500;
  static constexpr int kShortestTimeoutMs = 20;
  static constexpr int kLongestTimeoutMs = 60000;
  // The fastest stream the guard follows, frames a second: a sender's at 1000 Hz and
  // --on-change's at most; a sender whose frames come faster is flooding, and never followed. It
  // is the highest failsafe rate that may be asked for too.
  static constexpr int kFastestStream = 1000;

  const char* program = "joystick-udp-guard";  // argument 0, for the usage and help lines
  bool help = false;
  bool version = false;
  const char* listen = kDefaultListen;  // --listen: the local address it takes frames on
  std::uint16_t port = 0;               // --port: its port; set to the sender's by default
  int channels = kFrameChannels;        // --channels: in each datagram it forwards
  const char* from = nullptr;           // --from: the only sender's address it follows, or null
  int timeoutMs = kDefaultTimeoutMs;    // --timeout
  Failsafe failsafe;                    // --failsafe
  const char* log = nullptr;            // --log: a file every line goes to also
  const char* key = nullptr;            // --key: forward only the frames this key proves
  bool service = false;                 // --service: run under Windows' service manager
  bool installService = false;          // --install-service: install it with the rest, and end
  bool removeService = false;           // --remove-service: remove it, and end
  const char* destination = nullptr;    // where the frames go, as typed
  std::uint16_t destinationPort = 0;
  int frequency = 0;  // the failsafe frame's rate in Hz; 0: the stream's own at rest, or 50
  // With --install-service: the rest of the command line again, the log named whole.
  std::vector<std::string> restated;
};

// Reads the command line in the option grammar the programs share; prints why and returns false
// for anything it cannot take.
bool parseGuardCommandLine(int argc, char* argv[], GuardSettings& settings);

// What --help says; the status.
int sayGuardHelp(const char* program);

}  // namespace joystick_udp
