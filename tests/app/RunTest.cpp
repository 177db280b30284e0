// The whole program in this process, on a virtual joystick that a second thread unplugs once a
// few datagrams have arrived. Runs wherever the program does, Windows included.

#include "app/Run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "VirtualJoystick.h"
#include "support/CapturedOutput.h"
#include "support/TestPad.h"
#include "support/UdpReceiver.h"

namespace {

constexpr std::size_t kDatagramsBeforeUnplug = 3;

// The pad is set up before run() starts, so that run() finds it already in position, and the
// unplug is what ends run().
TEST(Run, StreamsFramesUntilTheJoystickIsUnplugged) {
  // Keeps SDL from putting its own handlers on SIGINT and SIGTERM in the test's process.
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
  // Taken before the thread starts: the instance id stays with the device, while an index may
  // shift.
  const SDL_JoystickID id = SDL_JoystickInstanceID(pad);

  // Bound before run() sends, so that the first datagram finds a socket waiting.
  UdpReceiver receiver("127.30.0.1");
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  std::vector<Datagram> received;
  // Only this thread touches received until join(). If nothing comes for 10 seconds it stops
  // waiting but still unplugs the pad, so run() can end and the count below fails instead of the
  // test hanging.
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
  // No subsystem may be left running, not even the joystick one this test started itself.
  EXPECT_EQ(SDL_WasInit(0), 0u);
  ASSERT_EQ(received.size(), kDatagramsBeforeUnplug);
  // The unplug follows the last of these datagrams, so each must still show the pad as it was set.
  for (const Datagram& datagram : received) {
    EXPECT_EQ(datagram.bytes, wireBytes(kTestPadFrame));
  }
}

}  // namespace
