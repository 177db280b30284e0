// The whole program in this process, on a virtual joystick that a second thread moves and
// unplugs once datagrams have arrived. Runs wherever the program does, Windows included.

#include "sender/Run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VirtualJoystick.h"
#include "support/CapturedOutput.h"
#include "support/TestPad.h"
#include "support/UdpReceiver.h"

using namespace joystick_udp;

namespace {

constexpr std::size_t kDatagramsBeforeUnplug = 3;

TEST(Run, StreamsFramesUntilTheJoystickIsUnplugged) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int index =
      attachVirtualPad({TestPad::kAxes, TestPad::kButtons, TestPad::kHats, TestPad::kName});
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  for (int axis = 0; axis < TestPad::kAxes; ++axis) {
    SDL_JoystickSetVirtualAxis(pad, axis, TestPad::kPositions[static_cast<std::size_t>(axis)]);
  }
  for (int button = 0; button < TestPad::kButtons; ++button) {
    SDL_JoystickSetVirtualButton(pad, button, TestPad::kPressed[static_cast<std::size_t>(button)]);
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(pad);

  UdpReceiver receiver("127.30.0.1");
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  std::vector<Datagram> received;
  std::thread unplugger([&] {
    while (received.size() < kDatagramsBeforeUnplug) {
      auto datagram = receiver.receive(std::chrono::seconds(10));
      if (!datagram) {
        break;
      }
      received.push_back(std::move(*datagram));
    }
    detachVirtualInstance(id);
  });

  CapturedOutput output;
  std::string arguments[] = {"joystick-udp", "127.30.0.1", "100"};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
  const int status = run(3, argv);
  unplugger.join();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(output.out(),
            "Starting joystick reader with frequency: 100 Hz\n"
            "Found 1 joystick(s)\n"
            "Opened joystick: Pad\n"
            "Axes: 3, Buttons: 5, Balls: 0, Hats: 1\n"
            "Sending data to 127.30.0.1:1066\n"
            "Exiting...\n");
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(SDL_WasInit(0), 0u);
  ASSERT_EQ(received.size(), kDatagramsBeforeUnplug);
  for (const Datagram& datagram : received) {
    EXPECT_EQ(datagram.bytes, wireBytes(kTestPadFrame));
  }
}

// Drives a run of --on-change from a second thread: plugs a pad in with its second button held,
// presses and releases its first, and collects what arrives, until it unplugs the pad, which ends
// the run.
class OnChangeDriver {
 public:
  explicit OnChangeDriver(const char* address) : receiver_(address) {}

  bool ready() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_JOYSTICK) != 0 || !receiver_.bound()) {
      return false;
    }
    const int index = attachVirtualPad({2, 2, 0, "Pad"});
    pad_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    return pad_ != nullptr && SDL_JoystickSetVirtualButton(pad_, 1, 1) == 0;
  }
  void press(bool pressed) { SDL_JoystickSetVirtualButton(pad_, 0, pressed ? 1 : 0); }
  // Waits (10 s at most) until a datagram with button 0 so has arrived since the last wait.
  bool waitFor(bool pressed) {
    for (auto datagram = next(); datagram; datagram = next()) {
      if (isPressed(*datagram) == pressed) {
        return true;
      }
    }
    return false;
  }
  // Waits (10 s at most) for more datagrams.
  bool waitForMore(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!next()) {
        return false;
      }
    }
    return true;
  }
  void unplug() {
    detachVirtualInstance(SDL_JoystickInstanceID(pad_));
    SDL_JoystickClose(pad_);
  }
  // What arrived, less SDL's frame of the lost pad (its second button released too).
  std::vector<Datagram> received() {
    for (auto datagram = receiver_.receive(std::chrono::milliseconds(200)); datagram;
         datagram = receiver_.receive(std::chrono::milliseconds(200))) {
      received_.push_back(*datagram);
    }
    std::vector<Datagram> kept;
    for (const Datagram& datagram : received_) {
      if (datagram.bytes[18] == 0xD0) {
        kept.push_back(datagram);
      }
    }
    return kept;
  }
  static bool isPressed(const Datagram& datagram) { return datagram.bytes[16] == 0xD0; }

 private:
  std::optional<Datagram> next() {
    auto datagram = receiver_.receive(std::chrono::seconds(10));
    if (datagram) {
      received_.push_back(*datagram);
    }
    return datagram;
  }

  UdpReceiver receiver_;
  SDL_Joystick* pad_ = nullptr;
  std::vector<Datagram> received_;
};

struct OnChangeCase {
  const char* what;
  const char* frequency;                       // the floor
  std::function<bool(OnChangeDriver&)> drive;  // false when something never arrived
  std::function<void(const std::vector<Datagram>&)> check;
};

class OnChange : public ::testing::TestWithParam<OnChangeCase> {};

// --on-change: a change goes out at once, the last frame again at the floor, at most one a
// millisecond.
TEST_P(OnChange, SendsChangesAtOnceAndTheFloorMeanwhile) {
  OnChangeDriver driver("127.30.0.2");
  ASSERT_TRUE(driver.ready()) << SDL_GetError();
  bool drove = false;
  std::thread driving([&] {
    drove = driver.waitForMore(1) && GetParam().drive(driver);
    driver.unplug();
  });
  CapturedOutput output;
  std::string arguments[] = {"joystick-udp", "--on-change", "127.30.0.2", GetParam().frequency};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                  arguments[3].data(), nullptr};
  const int status = run(4, argv);
  driving.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output.err(), "");
  EXPECT_TRUE(drove) << "a datagram never came";
  GetParam().check(driver.received());
}

using Received = std::vector<Datagram>;

// The stretches of a run in which button 0 stays the same: its state, and how many datagrams.
std::vector<std::pair<bool, std::size_t>> stretches(const Received& received) {
  std::vector<std::pair<bool, std::size_t>> all;
  for (const Datagram& datagram : received) {
    const bool pressed = OnChangeDriver::isPressed(datagram);
    if (all.empty() || all.back().first != pressed) {
      all.push_back({pressed, 0});
    }
    ++all.back().second;
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OnChange,
    ::testing::Values(
        // With a floor of a second, each change still comes before the floor is due.
        OnChangeCase{
            "ChangeSendsAtOnce", "1",
            [](OnChangeDriver& driver) {
              for (int change = 0; change < 6; ++change) {
                driver.press(change % 2 == 0);
                if (!driver.waitFor(change % 2 == 0)) {
                  return false;
                }
              }
              return true;
            },
            [](const Received& received) {
              const auto runs = stretches(received);
              ASSERT_EQ(runs.size(), 7u);
              for (std::size_t i = 1; i < received.size(); ++i) {
                const bool changed = OnChangeDriver::isPressed(received[i]) !=
                                     OnChangeDriver::isPressed(received[i - 1]);
                if (changed) {
                  EXPECT_LT(received[i].arrival - received[i - 1].arrival, std::chrono::seconds(1))
                      << "datagram " << i << " waited for the floor";
                }
              }
            }},
        // Nothing changes: the same frame at the floor's rate, which is kept on the looks' grid,
        // so a late wake-up shortens the gap after it but never brings a send forward: any two
        // datagrams with one between them are more than a floor apart.
        OnChangeCase{"NoChangeSendsAtTheFloor", "50",
                     [](OnChangeDriver& driver) { return driver.waitForMore(5); },
                     [](const Received& received) {
                       ASSERT_GE(received.size(), 6u);
                       EXPECT_EQ(stretches(received).size(), 1u);
                       for (std::size_t i = 2; i < received.size(); ++i) {
                         EXPECT_GE(received[i].arrival - received[i - 2].arrival,
                                   std::chrono::milliseconds(19))
                             << "datagram " << i;
                       }
                     }},
        // Thousands of changes as fast as the test can make them: at most one datagram in each
        // millisecond of the program's looks.
        OnChangeCase{"BurstIsCapped", "1",
                     [](OnChangeDriver& driver) {
                       for (int change = 0; change < 20000; ++change) {
                         driver.press(change % 2 == 0);
                       }
                       driver.press(true);
                       return driver.waitFor(true);
                     },
                     [](const Received& received) {
                       ASSERT_GE(received.size(), 2u);
                       const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(
                           received.back().arrival - received.front().arrival);
                       EXPECT_LE(received.size(), static_cast<std::size_t>(span.count()) + 2)
                           << "over " << span.count() << " ms";
                     }},
        // The floor repeats whatever was sent last, before and after a change.
        OnChangeCase{"FloorAndChangesTogether", "50",
                     [](OnChangeDriver& driver) {
                       if (!driver.waitForMore(3)) {
                         return false;
                       }
                       driver.press(true);
                       return driver.waitFor(true) && driver.waitForMore(3);
                     },
                     [](const Received& received) {
                       const auto runs = stretches(received);
                       ASSERT_EQ(runs.size(), 2u);
                       EXPECT_FALSE(runs[0].first);
                       EXPECT_GE(runs[0].second, 4u);
                       EXPECT_TRUE(runs[1].first);
                       EXPECT_GE(runs[1].second, 4u);
                     }}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
