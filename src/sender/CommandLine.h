#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "failsafe/Failsafe.h"
#include "failsafe/SafeStart.h"
#include "joystick/DeviceChoice.h"
#include "mavlink/MavlinkChoice.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

inline constexpr const char* kDefaultAddress = "127.0.0.1";
inline constexpr std::int32_t kDefaultFrequency = 5;

// What the program is asked to do: stream (the default), or say something and end.
enum class Action { Stream, Help, Version, List, InstallLogon, RemoveLogon, MakeKey, SetupSigning };

// What the command line asks for. The texts point into the caller's argument strings.
struct Settings {
  const char* program = "joystick-udp";  // argument 0, for the usage and help lines
  Action action = Action::Stream;
  JoystickChoice joystick;                // --device, --gamepad and --mappings
  bool reconnect = false;                 // wait for the controller rather than end
  bool onChange = false;                  // send on change, with the period as the floor
  std::uint16_t port = kDestinationPort;  // --port
  int channels = kFrameChannels;          // --channels: in each datagram
  bool broadcast = false;                 // --broadcast: the socket may send to a broadcast address
  const char* record = nullptr;           // --record: a file to write the frames sent to
  const char* replay = nullptr;           // --replay: a recording that stands in for the controller
  bool loop = false;                      // --loop: the recording starts again at its end
  Failsafe failsafe;                      // --failsafe: what goes out when the controller goes
  SafeStart safeStart;                    // --safe-start: the ranges before frames go live
  MavlinkChoice mavlink;                  // --mavlink and its --mavlink-... options
  const char* key = nullptr;       // --key: the file of the passphrase that proves the stream
  const char* makeKey = nullptr;   // --make-key: the new key file to make
  bool setupSigningByTcp = false;  // --setup-signing tcp: over a TCP connection
  const char* profile = nullptr;   // --profile: a file that shapes the frame
  const char* log = nullptr;       // --log: a file every line goes to also
  bool noWindow = false;           // --no-window: its lines go to the log only
  bool installLogon = false;       // --install-logon: register the start at logon
  bool removeLogon = false;        // --remove-logon
  const char* address = kDefaultAddress;  // as typed; checked only by the sender
  bool addressGiven = false;
  std::int32_t frequency = kDefaultFrequency;
  const char* frequencyText = nullptr;  // as typed; null when the default is used
  // An argument after the address that reads as an option, put there by mistake; or null.
  const char* misplacedOption = nullptr;
  // Where the address may be the word of an option given alone before it ("--mavlink bogus
  // 127.0.0.1"), the line that says so, for when the address is refused; else empty.
  std::string addressWasWord;
  // With --install-logon: the rest of the command line again, every file named whole.
  std::vector<std::string> restated;
};

// Reads "[options] [address [frequency]]" from the arguments (argv[0] is the program path), the
// options in the grammar the programs share (OptionParser); the rest follow the plain command
// line exactly. Prints why and returns false on an unknown option, a missing or unusable option
// value or more than two other arguments.
bool parseCommandLine(int argc, char* argv[], Settings& settings);

// A MAVLink system and component, "SYS/COMP", each lowest..255; false for anything else.
bool readMavlinkIds(const char* text, int lowest, MavlinkIds& ids);

// What --help says; the status.
int sayHelp(const char* program);

// Decimal integer text read as atol reads it (leading white space, one sign, digits up to the
// first non-digit; no digit gives 0), clamped to the 32-bit range instead of overflowing.
std::int32_t parseFrequency(const char* text);

// The pause after each pass: 1000 / frequency milliseconds, truncated toward zero, so a
// frequency above 1000 or below -1000 gives 0 and a negative one a negative period.
// frequency must not be 0.
std::int64_t periodMilliseconds(std::int32_t frequency);

}  // namespace joystick_udp
