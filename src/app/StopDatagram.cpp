#include "app/StopDatagram.h"

#include <atomic>
#include <cstring>

#include "wire/FrameCodec.h"

namespace {

// Two slots, written in turn: publish k writes slot (k - 1) % 2 and then counts it, so the slot
// of the latest is never the one being written. A reader on another thread that sees the count
// move on by two meanwhile reads again.
struct Slot {
  unsigned char bytes[kFrameBytes];
  std::size_t size;
};
Slot slots[2];
std::atomic<unsigned> published{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "read from a signal handler");

SocketHandle stopSocket = kInvalidSocket;
SocketAddress stopDestination{};

// A stop has come; and the program's own thread is in a send. Each side sets its own first and
// then reads the other's, in one order for both, so that no own send starts after the stop's
// datagram once the handler has waited for one that had begun.
std::atomic<bool> stopping{false};
std::atomic<bool> ownSending{false};

}  // namespace

void publishStopDatagram(const unsigned char* data, std::size_t size) {
  const unsigned count = published.load(std::memory_order_relaxed);
  Slot& slot = slots[count % 2];
  std::memcpy(slot.bytes, data, size);
  slot.size = size;
  published.store(count + 1, std::memory_order_release);
}

bool beginOwnSend() {
  ownSending.store(true);
  if (stopping.load()) {
    ownSending.store(false);
    return false;
  }
  return true;
}

void endOwnSend() { ownSending.store(false); }

void sendStopDatagram(bool ownSendsRunMeanwhile) {
  stopping.store(true);
  while (ownSendsRunMeanwhile && ownSending.load()) {
    // An own send that has begun takes microseconds; the socket never waits.
  }
  unsigned char bytes[kFrameBytes];
  std::size_t size = 0;
  for (;;) {
    const unsigned count = published.load(std::memory_order_acquire);
    if (count == 0 || stopSocket == kInvalidSocket) {
      return;
    }
    const Slot& slot = slots[(count - 1) % 2];
    size = slot.size;
    std::memcpy(bytes, slot.bytes, size);
    if (published.load(std::memory_order_acquire) - count < 2) {
      break;
    }
  }
  sendDatagram(stopSocket, bytes, size, stopDestination);
}

void rememberStopDestination(SocketHandle socket, const SocketAddress& destination) {
  stopDestination = destination;
  stopSocket = socket;
}
