#include <windows.h>

#include "app/StopDatagram.h"

namespace {

// Runs on a thread of its own, which Windows starts for the event. FALSE hands the event on to
// Windows' own handler, which ends the process as it would have without this one.
BOOL WINAPI onStop(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      sendStopDatagram(true);
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void armStopDatagram(SocketHandle socket, const SocketAddress& destination) {
  rememberStopDestination(socket, destination);
  SetConsoleCtrlHandler(onStop, TRUE);
}
