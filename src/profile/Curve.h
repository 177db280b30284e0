#pragma once

#include <cstdint>

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// How a profile shapes one channel from one input, on the input's travel from -1 to 1 (0 at
// rest): in this order, the travel reversed, its deadband taken out, the upper half of a spring
// stick stretched over the whole (a throttle that rests low), expo, weight; then the travel sent
// as a value between the end points, or, for a throttle that an accumulator holds, the speed at
// which it moves the held value. Every step keeps the travel inside -1..1, so a channel never
// passes its end points, and each is continuous, so no input makes the value jump.
struct Curve {
  enum class Throttle { None, UpperHalf, Accumulator };

  bool reverse = false;
  double deadband = 0;  // a fraction of the travel each side of the centre, 0 <= deadband < 1
  bool radial = false;  // the deadband of a stick's two axes together (the partner's travel)
  double expo = 0;      // 0..1
  double weight = 1;    // 0..1
  std::uint16_t lowest = kChannelMin;
  std::uint16_t centre = kChannelNeutral;  // 1500 + the offset, within the end points
  std::uint16_t highest = kChannelMax;
  Throttle throttle = Throttle::None;
  double seconds = 0;  // Accumulator: from the lowest value to the highest, at full travel
};

// An axis position as travel: -32768 is -1, 0 is 0, 32767 is 1, each half in its own steps.
double axisTravel(std::int16_t position);

// A trigger, 0 (released) to 32767 (pressed), as travel: -1 to 1. A negative value, which SDL
// never gives a trigger, reads as released.
double triggerTravel(std::int16_t position);

// Inside the deadband (a fraction of the travel, 0 <= d < 1) 0; outside it, the rest of the travel
// rescaled to run on from 0 at the deadband's edge to the end, so that the edge is no step.
double deadbandTravel(double x, double d);

// The same for x and y, a stick's two axes, together: their distance from the centre decides, so
// that a diagonal keeps its direction rather than snapping to an axis. Gives x's travel, within
// -1..1 (a square gate's corners reach past the circle).
double radialDeadbandTravel(double x, double y, double d);

// y = k x^3 + (1 - k) x: finer near the centre, the ends kept.
double expoTravel(double x, double k);

// A spring stick as a throttle that rests low: the centre and the lower half -1, the upper half
// stretched over -1..1.
double upperHalfTravel(double x);

// The held travel of an accumulator after dt seconds with the stick at speed (-1..1): it moves
// the whole travel (from -1 to 1) in `seconds` at full speed, and stays within -1..1.
double accumulated(double held, double speed, double dtSeconds, double seconds);

// A travel as the value sent: 0 is centre, -1 lowest and 1 highest, each half scaled on its own,
// rounded to the nearest; travel outside -1..1 is held at the end points.
std::uint16_t travelToValue(double x, std::uint16_t lowest, std::uint16_t centre,
                            std::uint16_t highest);

// The curve's steps before the value: the travel sent (or, for an accumulator, its speed), from
// the input's travel x and, for a radial deadband, its partner's.
double shapedTravel(const Curve& curve, double x, double partner);

}  // namespace joystick_udp
