#include "profile/Curve.h"

#include <algorithm>
#include <cmath>

namespace joystick_udp {

namespace {
double clampTravel(double x) { return std::clamp(x, -1.0, 1.0); }
}  // namespace

double axisTravel(std::int16_t position) {
  return position < 0 ? position / 32768.0 : position / 32767.0;
}

double triggerTravel(std::int16_t position) {
  return position <= 0 ? -1.0 : position / 32767.0 * 2.0 - 1.0;
}

double deadbandTravel(double x, double d) {
  const double magnitude = std::fabs(x);
  if (magnitude <= d) {
    return 0;
  }
  return std::copysign(std::min((magnitude - d) / (1 - d), 1.0), x);
}

double radialDeadbandTravel(double x, double y, double d) {
  const double distance = std::hypot(x, y);
  if (distance <= d) {
    return 0;
  }
  return clampTravel(x * ((distance - d) / (1 - d)) / distance);
}

double expoTravel(double x, double k) { return clampTravel(k * x * x * x + (1 - k) * x); }

double upperHalfTravel(double x) { return x <= 0 ? -1.0 : clampTravel(2 * x - 1); }

double accumulated(double held, double speed, double dtSeconds, double seconds) {
  return clampTravel(held + speed * dtSeconds * 2 / seconds);
}

std::uint16_t travelToValue(double x, std::uint16_t lowest, std::uint16_t centre,
                            std::uint16_t highest) {
  // The distance from the centre is rounded, half away from it, so that a reversed channel
  // mirrors the other exactly.
  const double travel = clampTravel(x);
  const long distance = std::lround(travel * (travel >= 0 ? highest - centre : centre - lowest));
  return static_cast<std::uint16_t>(std::clamp<long>(centre + distance, lowest, highest));
}

double shapedTravel(const Curve& curve, double x, double partner) {
  double travel = curve.reverse ? -x : x;
  if (curve.deadband > 0) {
    travel = curve.radial ? radialDeadbandTravel(travel, partner, curve.deadband)
                          : deadbandTravel(travel, curve.deadband);
  }
  if (curve.throttle == Curve::Throttle::UpperHalf) {
    travel = upperHalfTravel(travel);
  }
  return expoTravel(travel, curve.expo) * curve.weight;
}

}  // namespace joystick_udp
