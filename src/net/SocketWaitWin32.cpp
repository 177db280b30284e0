/*
 * Waits on two events, one tied to the socket's arrivals and one set by wake().
 */
#include <winsock2.h>

#include "net/SocketWait.h"

namespace joystick_udp {

// The socket's event is signalled while datagrams wait (WSAEventSelect keeps it so after each
// receive that leaves one); the wake's until the wait takes it.
struct SocketWait::Platform {
  SOCKET socket = INVALID_SOCKET;
  WSAEVENT readable = WSA_INVALID_EVENT;
  HANDLE wake = nullptr;
};

SocketWait::SocketWait(SocketHandle socket) : platform_(std::make_unique<Platform>()) {
  platform_->socket = socket;
  platform_->readable = WSACreateEvent();
  if (platform_->readable != WSA_INVALID_EVENT) {
    WSAEventSelect(socket, platform_->readable, FD_READ);
  }
  // Auto-reset (the first FALSE): the wait that returns it clears it, and several wakes before
  // that count as one.
  platform_->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

SocketWait::~SocketWait() {
  if (platform_->readable != WSA_INVALID_EVENT) {
    // The socket outlives this object, so its tie to the event is undone before the event is
    // closed.
    WSAEventSelect(platform_->socket, platform_->readable, 0);
    WSACloseEvent(platform_->readable);
  }
  if (platform_->wake != nullptr) {
    CloseHandle(platform_->wake);
  }
}

SocketWait::Woken SocketWait::wait(int timeoutMs) {
  const HANDLE events[2] = {platform_->readable, platform_->wake};
  // When both are signalled the lower index is returned, so the datagram comes first and the wake
  // stays set for a later wait.
  const DWORD result = WaitForMultipleObjects(
      2, events, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (result == WAIT_OBJECT_0 + 1) {
    return Woken::Wake;
  }
  if (result == WAIT_OBJECT_0) {
    WSANETWORKEVENTS happened;
    // Resets the event along with the socket's record of what happened; otherwise the next wait
    // would return at once.
    WSAEnumNetworkEvents(platform_->socket, platform_->readable, &happened);
    return Woken::Datagram;
  }
  return Woken::Time;
}

void SocketWait::wake() { SetEvent(platform_->wake); }

}  // namespace joystick_udp
