// A wait that starts SDL afresh (as on Windows), with a controller that keeps failing to open: a
// fresh start gives every device a new instance, and the failure is still said once. The
// virtual-joystick library is linked in, so that the open fails as a real one can.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "joystick/JoystickReader.h"
#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

TEST(FreshStart, SaysAFailureToOpenOnce) {
  setenv("VJOY_DEVICES", "2,2,0,Pad", 1);
  setenv("VJOY_FAIL_OPENS", "1000", 1);
  CapturedOutput output;
  {
    JoystickReader reader(1);  // afresh at nearly every look
    ASSERT_TRUE(reader.start(JoystickChoice{}));
    for (int look = 0; look < 20; ++look) {
      ASSERT_FALSE(reader.look());
      // The next look is a fresh start once SDL's clock has passed the millisecond.
      const Uint64 looked = SDL_GetTicks64();
      while (SDL_GetTicks64() <= looked + 1) {
        SDL_Delay(1);
      }
    }
  }
  EXPECT_EQ(output.out(), "Trying again to open joystick: Pad\n");
  EXPECT_EQ(output.err(), "Failed to open joystick: injected open failure\n");
}

}  // namespace
