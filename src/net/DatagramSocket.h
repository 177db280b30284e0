#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/Senders.h"
#include "wire/FrameTrailer.h"

namespace joystick_udp {

// When a datagram arrived, on the steady clock. A kernel stamps arrivals on the system clock,
// which a correction may step, so a stamp counts by its age when it is read (realNow, steadyNow
// read together): an age that a step made negative counts as none, and one longer than
// kLongestAge, which a step forward makes, as that.
inline constexpr std::chrono::seconds kLongestAge{1};
std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow);

// A datagram's sender, address:port (network byte order), as "127.0.0.1:40000"; text must hold
// kSourceTextSize bytes.
inline constexpr std::size_t kSourceTextSize = 22;
void sourceText(std::uint32_t address, std::uint16_t port, char* text);
inline void sourceText(SenderId sender, char* text) {
  sourceText(sender.address, sender.port, text);
}
// The address alone, dotted ("192.168.1.20"), into kSourceTextSize bytes.
void addressText(std::uint32_t address, char* text);

// One datagram as the receiving side keeps it: its first bytes (enough to tell a frame from
// anything else), its real size, its sender and when it arrived.
struct ReceivedDatagram {
  // A frame is 48 bytes at most and 72 with its trailer (--key), a frame's MAVLink message 63
  // signed; more only needs its size.
  static constexpr std::size_t kKeptBytes = 80;
  static_assert(kKeptBytes >= kLongestSealed);
  unsigned char bytes[kKeptBytes];
  std::size_t size = 0;       // the real size, which may exceed kKeptBytes
  std::uint32_t address = 0;  // the sender, network byte order
  std::uint16_t port = 0;     // network byte order
  std::chrono::steady_clock::time_point arrival{};

  SenderId sender() const { return {address, port}; }
};

// Owns one UDP socket bound to a local IPv4 address and port, with a receive buffer sized for a
// sender that never pauses, and the room for one batch of what arrives, made once: the receiving
// side's, for the monitor and the guard. Call bind() first; the other calls need it to have
// succeeded. One file per system (recvmmsg with the kernel's stamps and drop count on Linux;
// Windows Sockets, which tell neither).
//
// One sender may be preferred (prefer()): on Linux its datagrams then come to a second socket of
// their own, bound to the same address and port and connected to that sender, which the system
// fills before the first and receive() empties first, so that no flood from others delays or
// drops them. Windows hands each datagram for a port to one of the sockets bound to it at random
// (Microsoft's documentation of SO_REUSEADDR), so there the preference is only kept for the
// record, and the caller's time bound (drain()) is what keeps a flood from delaying it.
class DatagramSocket {
 public:
  static constexpr std::size_t kBatch = 256;
  // A back-to-back sender fills a small buffer within tens of milliseconds while the screen is
  // drawn; a few MiB carry it through.
  static constexpr int kReceiveBufferBytes = 8 << 20;

  DatagramSocket();
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  // Takes the same text as the sender: number text (127.1 too) or a host name, looked up once. A
  // multicast group's address joins the group. false with why, the whole line to say ("Invalid
  // address: x", "Cannot listen on a:1066: Address already in use").
  bool bind(const char* address, std::uint16_t port, std::string& why);

  // Waits up to timeoutMs (negative: no limit) for a datagram, or until wake (a handle of the
  // kind Stop::wakeHandle() is) is ready: which it was, Time for neither.
  enum class Woken { Datagram, Wake, Time };
  Woken wait(std::intptr_t wake, int timeoutMs);
  // The system's handle that is ready while datagrams wait, for a wait of the caller's: on Linux
  // the socket (readable), on Windows an event (signalled) that receive() resets.
  std::intptr_t readyHandle() const;

  // Takes what is queued, up to one batch, without waiting: the preferred sender's first; how
  // many (0 when nothing was). They stay in datagram() until the next receive().
  std::size_t receive();
  const ReceivedDatagram& datagram(std::size_t index) const { return batch_[index]; }

  // The one rule for taking what is queued: a batch at a time, each given to batch(count) (the
  // datagrams in datagram()), until the queue is empty, the clock reaches until, or more() is
  // false (a stop). At least one batch is taken, and never more than one after until: a flood
  // delays a stop, a timer or a screen by one batch at most.
  template <typename More, typename Batch>
  void drain(std::chrono::steady_clock::time_point until, More more, Batch batch) {
    for (;;) {
      const std::size_t count = receive();
      if (count == 0) {
        return;
      }
      batch(count);
      if (!more() || std::chrono::steady_clock::now() >= until) {
        return;
      }
    }
  }

  // Prefers this sender's datagrams from now on, in place of the one before (none: 0:0). Does
  // nothing for a multicast group, whose datagrams every socket on the port gets.
  void prefer(SenderId sender);

  // Datagrams the system dropped because the receive buffer was full, as last reported; only
  // where knowsDrops() (not on Windows).
  std::uint32_t dropped() const { return dropped_; }
  bool knowsDrops() const;

 private:
  // The address the text names, or false with why.
  static bool localAddress(const char* text, std::uint32_t& address, std::string& why);

  struct Platform;  // the system's socket and its bookkeeping; made once, by the constructor
  std::array<ReceivedDatagram, kBatch> batch_{};
  std::unique_ptr<Platform> platform_;
  std::uint32_t dropped_ = 0;
};

}  // namespace joystick_udp
