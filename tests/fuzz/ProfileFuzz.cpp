// libFuzzer target: any text given as a profile, read; one that reads is drawn and shaped, and
// every value it shapes lies within its end points.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "profile/CurvePlot.h"
#include "profile/Profile.h"
#include "profile/Shaper.h"

using namespace joystick_udp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Profile profile;
  ProfileFault fault;
  if (!readProfile(text, {size % 2 == 0, kFrameChannels}, profile, fault)) {
    if (fault.line < 1 || fault.why.empty()) {
      __builtin_trap();
    }
    return 0;
  }
  for (const ChannelRule& rule : profile.rules) {
    plotChannel(profile, rule);
  }
  Shaper shaper(profile, 20000000);
  std::vector<ControllerInputs> inputs(profile.controllers.size());
  ChannelFrame frame(kFrameChannels, kChannelNeutral);
  // Every input at each end and at rest, one pass each, a tenth of a second apart.
  for (int pass = 0; pass < 6; ++pass) {
    for (ControllerInputs& each : inputs) {
      each.axes.fill(pass % 3 == 0 ? -32768 : pass % 3 == 1 ? 0 : 32767);
      each.buttons.fill(pass % 2 == 0);
      each.hats.fill(static_cast<std::uint8_t>(pass * 3));
    }
    shaper.shape(inputs.data(), frame, pass * 100000000LL);
    for (const std::uint16_t value : frame) {
      if (value < kChannelMin || value > kChannelMax) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
