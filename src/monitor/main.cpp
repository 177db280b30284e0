// joystick-udp-monitor [address]: shows what arrives on UDP port 1066 of a local address, as a
// screen redrawn in place on a terminal, or as one line per datagram anywhere else.

#include <cstdint>
#include <string>

#include "console/Console.h"
#include "keys/Key.h"
#include "monitor/MavlinkReader.h"
#include "monitor/MonitorSettings.h"
#include "monitor/PlainView.h"
#include "monitor/Proofs.h"
#include "monitor/Requests.h"
#include "monitor/ScreenView.h"
#include "monitor/SenderRecording.h"
#include "monitor/Terminal.h"
#include "net/DatagramSocket.h"
#include "options/Help.h"
#include "options/OptionValues.h"
#include "options/ProgramArguments.h"
#include "record/Recorder.h"

namespace joystick_udp {

namespace {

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
  Key key;
  if (!takeKey(settings.key, key)) {
    return 1;
  }
  Proofs proofs(key.loaded() ? &key : nullptr);
  const char* const address = settings.address;
  const std::uint16_t port = settings.port;
  const int channels = settings.channels;
  const char* const recordPath = settings.record;
  const bool gamepadLayout = settings.gamepadLayout;
  const bool mavlinkOn = settings.mavlink;

  DatagramSocket socket;
  std::string why;
  if (!socket.bind(address, port, why)) {
    sayLine(ConsoleStream::Error, "%s", why.c_str());
    return 1;
  }
  std::string reason;
  const Terminal::Screen screen = Terminal::available(reason);
  // On a screen, a cut recording is said once the screen is given back.
  Recorder recorder;
  if (recordPath != nullptr && !recorder.open(recordPath, channels, why)) {
    sayLine(ConsoleStream::Error, "Cannot record to %s: %s", recordPath, why.c_str());
    return 1;
  }
  SenderRecording recording(recordPath != nullptr ? &recorder : nullptr, recordPath, channels,
                            screen != Terminal::Screen::Yes);
  static MavlinkReader mavlinkReader;  // its room, made once
  MavlinkReader* const mavlink = mavlinkOn ? &mavlinkReader : nullptr;
  switch (screen) {
    case Terminal::Screen::NotATerminal:
      PlainView(socket, channels, requests, recording, mavlink, proofs).run();
      break;
    case Terminal::Screen::Unable:
      sayLine(ConsoleStream::Error, "No screen on this terminal (%s): one line per datagram",
              reason.c_str());
      PlainView(socket, channels, requests, recording, mavlink, proofs).run();
      break;
    case Terminal::Screen::Yes:
      ScreenView(socket, address, port, channels, gamepadLayout, requests, recording, mavlink,
                 proofs)
          .run();
      break;
  }
  return recording.finish() ? 0 : 1;
}

}  // namespace

}  // namespace joystick_udp

int main(int argc, char* argv[]) {
  using namespace joystick_udp;
  Requests requests;  // a stop request is taken from the first moment
  prepareConsole();   // a reader that goes away costs lines, not the monitor
  const int status = runWithProgramArguments(argc, argv, [&requests](int count, char* arguments[]) {
    return run(count, arguments, requests);
  });
  finishConsole();  // lines to a terminal are still on their way
  requests.over(status);
  return status;
}
