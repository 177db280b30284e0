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

}  // namespace

void publishStopDatagram(const unsigned char* data, std::size_t size) {
  const unsigned count = published.load(std::memory_order_relaxed);
  Slot& slot = slots[count % 2];
  std::memcpy(slot.bytes, data, size);
  slot.size = size;
  published.store(count + 1, std::memory_order_release);
}

void sendStopDatagram() {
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
