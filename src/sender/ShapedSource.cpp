/*
 * Turns each controller reading into the channel frame that goes out: the fixed layout first, then
 * the profile's shaping over it, with fed_ kept in step.
 */
#include "sender/ShapedSource.h"

#include <chrono>

#include "frame/DefaultLayout.h"
#include "joystick/JoystickReader.h"
#include "profile/Shaper.h"

namespace joystick_udp {

Take ShapedSource::read(ChannelFrame& frame) {
  const Take take = reader_.read();
  if (take != Take::Frame && take != Take::Recentred) {
    return take;
  }
  fed_ = layOut(reader_.inputs()[0], hats_, frame);
  if (shaper_ != nullptr) {
    // The clock only where an accumulator needs it.
    const std::int64_t nowNs = shaper_->timed()
                                   ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count()
                                   : 0;
    // The shaper decides for its own channels: if the layout feeds 1 and 2, and a line gives 2
    // without an input, only 1 stays.
    fed_ = (fed_ & ~shaper_->given()) | shaper_->shape(reader_.inputs(), frame, nowNs);
  }
  return take;
}

}  // namespace joystick_udp
