#include "sender/ShapedSource.h"

#include <chrono>

#include "joystick/JoystickReader.h"
#include "profile/Shaper.h"

Take ShapedSource::read(ChannelFrame& frame) {
  const Take take = reader_.read(frame);
  fed_ = reader_.fed();
  if (shaper_ != nullptr && (take == Take::Frame || take == Take::Recentred)) {
    // The clock only where an accumulator needs it.
    const std::int64_t nowNs = shaper_->timed()
                                   ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count()
                                   : 0;
    fed_ = (fed_ & ~shaper_->given()) | shaper_->shape(reader_.inputs(), frame, nowNs);
  }
  return take;
}
