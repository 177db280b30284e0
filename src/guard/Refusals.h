#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// Says the datagrams the guard does not forward, so that a flood from anywhere costs a few lines
// a second: the first from each sender in full, as "Not forwarded from <sender>: <why>", at most
// kMostFull such lines a second; the rest are counted, and told at most once a second as "Not
// forwarded: <n> more datagram(s)". It knows the kTracked senders it told last. Its memory is
// fixed when it is made.
class Refusals {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kTracked = 16;
  static constexpr int kMostFull = 3;
  static constexpr std::chrono::seconds kInterval{1};

  enum class Why { NotFollowed, NotFrom, NoFrame, OutOfRange };

  // One datagram not forwarded, from address:port (network byte order); size is its own, and
  // followed the sender followed, for NotFollowed (its text, as sourceText() writes it).
  void refused(std::uint32_t address, std::uint16_t port, Why why, std::size_t size,
               const char* followed, Clock::time_point now);

  // Tells the count still untold, once an interval has passed since the last line; or now.
  void tellDue(Clock::time_point now);
  void finish();

 private:
  struct Sender {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    Clock::time_point told{};
    bool used = false;
  };
  bool told(std::uint32_t address, std::uint16_t port, Clock::time_point now);
  void tellUntold();

  std::array<Sender, kTracked> senders_{};
  std::uint64_t untold_ = 0;
  Clock::time_point lastCount_{};  // when a count was last told
  Clock::time_point window_{};     // when the interval that counts full lines began
  int fullInWindow_ = 0;
};
