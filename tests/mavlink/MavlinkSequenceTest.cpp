// The sequence numbers of two threads' messages on the wire: a message held between taking its
// number and being sent holds back the other thread's, so the numbers a peer receives rise by
// one. Real datagrams over loopback.

#include "mavlink/MavlinkSequence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/UdpSender.h"
#include "support/UdpReceiver.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

namespace {

// A flag one thread sets and another waits for, a while at most.
class Signal {
 public:
  void set() {
    const std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool waitFor(std::chrono::milliseconds longest) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, longest, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

TEST(MavlinkSequence, NumbersRiseOnTheWireWhateverThreadSends) {
  UdpReceiver receiver("127.20.14.20", 0);
  ASSERT_TRUE(receiver.bound());
  UdpSender sender("127.20.14.20", receiver.port());
  MavlinkSequence sequence;
  const auto sendNumber = [&sender](std::uint8_t number) {
    const unsigned char byte = number;
    return sender.sendAside(&byte, 1) == 0;
  };
  // The heartbeat's thread takes its number and is held before it sends.
  Signal numbered;
  Signal release;
  std::thread heartbeat([&] {
    sequence.send([&](std::uint8_t number) {
      numbered.set();
      release.waitFor(std::chrono::seconds(10));
      return sendNumber(number);
    });
  });
  ASSERT_TRUE(numbered.waitFor(std::chrono::seconds(10)));
  // The frames' thread sends meanwhile. Were the number its own to take at once, it would have
  // sent before the heartbeat goes on: it is given a while to, then the heartbeat is released.
  Signal frameNumbered;
  std::thread frame([&] {
    sequence.send([&](std::uint8_t number) {
      frameNumbered.set();
      return sendNumber(number);
    });
  });
  frameNumbered.waitFor(std::chrono::milliseconds(200));
  release.set();
  heartbeat.join();
  frame.join();
  std::vector<int> numbers;
  for (int i = 0; i < 2; ++i) {
    const std::optional<Datagram> got = receiver.receive(std::chrono::seconds(5));
    ASSERT_TRUE(got.has_value());
    numbers.push_back(got->bytes.at(0));
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 1}));
}

}  // namespace
