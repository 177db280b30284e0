#pragma once

#include <cstdint>

#include "frame/ChannelFrame.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

// What joystick-udp-monitor's command line asks for: "[options] [address]". The texts point into
// the caller's argument strings.
struct MonitorSettings {
  static constexpr const char* kDefaultAddress = "127.0.0.1";

  const char* program = "joystick-udp-monitor";  // as its usage and help lines name it
  bool help = false;
  bool version = false;
  bool gamepadLayout = false;             // --gamepad: the channels labelled as its layout
  std::uint16_t port = kDestinationPort;  // --port; a ground station's with --mavlink
  int channels = kFrameChannels;          // --channels
  const char* record = nullptr;           // --record: a file for one sender's frames
  const char* log = nullptr;              // --log: a file every line goes to also
  const char* key = nullptr;              // --key: the proofs checked with this key
  bool mavlink = false;                   // --mavlink: MAVLink 2 messages, not frames
  const char* address = kDefaultAddress;  // where it listens
};

// Reads the command line in the option grammar the programs share; prints why and returns false
// for anything it cannot take.
bool parseMonitorCommandLine(int argc, char* argv[], MonitorSettings& settings);

// What --help says; the status.
int sayMonitorHelp(const char* program);

}  // namespace joystick_udp
