#include "profile/Curve.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace joystick_udp;

namespace {

std::uint16_t sent(const Curve& curve, double x, double partner = 0) {
  return travelToValue(shapedTravel(curve, x, partner), curve.lowest, curve.centre, curve.highest);
}

// The value at each position of an axis, for the whole of its travel.
template <typename Check>
void acrossTheAxis(const Curve& curve, Check check) {
  for (int position = -32768; position <= 32767; ++position) {
    check(position, sent(curve, axisTravel(static_cast<std::int16_t>(position))));
  }
}

struct CurveCase {
  const char* name;
  Curve curve;
  std::uint16_t atLowest;  // the input at -100%, at rest and at +100%
  std::uint16_t atRest;
  std::uint16_t atHighest;
};

Curve with(void (*change)(Curve&)) {
  Curve curve;
  change(curve);
  return curve;
}

std::string curveName(const ::testing::TestParamInfo<CurveCase>& info) { return info.param.name; }

class Curves : public ::testing::TestWithParam<CurveCase> {};

// The ends are reached exactly and never passed, and no step of the input makes the value jump:
// between two neighbouring positions it moves by one unit at most, the deadband's edge too.
TEST_P(Curves, ReachTheirEndsAndNeverJump) {
  const CurveCase& c = GetParam();
  EXPECT_EQ(sent(c.curve, -1), c.atLowest);
  EXPECT_EQ(sent(c.curve, 0), c.atRest);
  EXPECT_EQ(sent(c.curve, 1), c.atHighest);
  int before = -1;
  acrossTheAxis(c.curve, [&](int position, std::uint16_t value) {
    EXPECT_GE(value, c.curve.lowest) << position;
    EXPECT_LE(value, c.curve.highest) << position;
    if (before >= 0) {
      EXPECT_LE(std::abs(value - before), 1) << position;
    }
    before = value;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Curves,
    ::testing::Values(
        CurveCase{"Straight", Curve{}, 1000, 1500, 2000},
        CurveCase{"Reversed", with([](Curve& c) { c.reverse = true; }), 2000, 1500, 1000},
        CurveCase{"Deadband", with([](Curve& c) { c.deadband = 0.1; }), 1000, 1500, 2000},
        CurveCase{"WideDeadband", with([](Curve& c) { c.deadband = 0.5; }), 1000, 1500, 2000},
        CurveCase{"FullExpo", with([](Curve& c) { c.expo = 1; }), 1000, 1500, 2000},
        CurveCase{"ExpoAndDeadband", with([](Curve& c) {
                    c.expo = 0.4;
                    c.deadband = 0.05;
                  }),
                  1000, 1500, 2000},
        CurveCase{"HalfWeight", with([](Curve& c) { c.weight = 0.5; }), 1250, 1500, 1750},
        CurveCase{"NoWeight", with([](Curve& c) { c.weight = 0; }), 1500, 1500, 1500},
        CurveCase{"EndPoints", with([](Curve& c) {
                    c.lowest = 1100;
                    c.highest = 1900;
                  }),
                  1100, 1500, 1900},
        CurveCase{"OffsetCentre", with([](Curve& c) {
                    c.centre = 1520;
                    c.lowest = 1100;
                  }),
                  1100, 1520, 2000},
        CurveCase{"CentreAtTheLowestEnd", with([](Curve& c) { c.centre = 1000; }), 1000, 1000,
                  2000},
        CurveCase{"SpringThrottle", with([](Curve& c) { c.throttle = Curve::Throttle::UpperHalf; }),
                  1000, 1000, 2000},
        CurveCase{"SpringThrottleReversedWithADeadband", with([](Curve& c) {
                    c.throttle = Curve::Throttle::UpperHalf;
                    c.reverse = true;
                    c.deadband = 0.08;
                  }),
                  2000, 1000, 1000}),
    curveName);

TEST(Curve, ReverseMirrorsEveryPositionExactly) {
  Curve reversed;
  reversed.reverse = true;
  acrossTheAxis(Curve{}, [&](int position, std::uint16_t value) {
    const double travel = axisTravel(static_cast<std::int16_t>(position));
    EXPECT_EQ(sent(reversed, -travel), value) << position;
    EXPECT_EQ(value + sent(reversed, travel), 3000) << position;
  });
}

TEST(Curve, AxisTravelIsExactAtItsEndsAndCentre) {
  EXPECT_EQ(axisTravel(-32768), -1.0);
  EXPECT_EQ(axisTravel(0), 0.0);
  EXPECT_EQ(axisTravel(32767), 1.0);
  EXPECT_EQ(triggerTravel(0), -1.0);
  EXPECT_EQ(triggerTravel(-5), -1.0);
  EXPECT_EQ(triggerTravel(32767), 1.0);
}

TEST(Curve, DeadbandIsFlatInsideAndContinuousAtItsEdge) {
  EXPECT_EQ(deadbandTravel(0.1, 0.1), 0.0);
  EXPECT_EQ(deadbandTravel(-0.1, 0.1), 0.0);
  EXPECT_NEAR(deadbandTravel(0.1000001, 0.1), 0.0, 1e-6);
  EXPECT_DOUBLE_EQ(deadbandTravel(0.55, 0.1), 0.5);
  EXPECT_EQ(deadbandTravel(1, 0.1), 1.0);
  EXPECT_EQ(deadbandTravel(-1, 0.1), -1.0);
}

// A diagonal keeps its direction: the radial deadband scales both axes alike, where one for each
// axis would snap a small diagonal onto the other axis.
TEST(Curve, RadialDeadbandKeepsTheDiagonal) {
  const double x = 0.3;
  const double y = 0.08;  // inside a 10% deadband on its own
  EXPECT_EQ(deadbandTravel(y, 0.1), 0.0);
  const double shapedX = radialDeadbandTravel(x, y, 0.1);
  const double shapedY = radialDeadbandTravel(y, x, 0.1);
  EXPECT_GT(shapedY, 0.0);
  EXPECT_NEAR(shapedY / shapedX, y / x, 1e-12);
  EXPECT_EQ(radialDeadbandTravel(0.06, 0.06, 0.1), 0.0);            // inside the circle
  EXPECT_NEAR(radialDeadbandTravel(0.1000001, 0, 0.1), 0.0, 1e-6);  // its edge
  EXPECT_EQ(radialDeadbandTravel(1, 1, 0.1), 1.0);                  // a square gate's corner
  EXPECT_DOUBLE_EQ(radialDeadbandTravel(0.55, 0, 0.1), deadbandTravel(0.55, 0.1));
}

TEST(Curve, ExpoKeepsTheEndsAndSoftensTheCentre) {
  EXPECT_EQ(expoTravel(1, 0.7), 1.0);
  EXPECT_EQ(expoTravel(-1, 0.7), -1.0);
  EXPECT_EQ(expoTravel(0, 0.7), 0.0);
  EXPECT_DOUBLE_EQ(expoTravel(0.5, 1), 0.125);
  EXPECT_DOUBLE_EQ(expoTravel(0.5, 0), 0.5);
}

struct AccumulatorCase {
  double held;
  double speed;
  double seconds;  // that pass
  double wanted;
};

class Accumulator : public ::testing::TestWithParam<AccumulatorCase> {};

// Two seconds from the lowest value to the highest at full travel: a second moves half of it.
TEST_P(Accumulator, MovesAtItsRateWithinItsBounds) {
  const AccumulatorCase& c = GetParam();
  EXPECT_DOUBLE_EQ(accumulated(c.held, c.speed, c.seconds, 2), c.wanted);
}

INSTANTIATE_TEST_SUITE_P(Rates, Accumulator,
                         ::testing::Values(AccumulatorCase{-1, 1, 1, 0},
                                           AccumulatorCase{-1, 1, 2, 1},
                                           AccumulatorCase{-1, 0.5, 1, -0.5},
                                           AccumulatorCase{0.3, 0, 5, 0.3},  // held at rest
                                           AccumulatorCase{0.9, 1, 1, 1},    // never past the top
                                           AccumulatorCase{-0.9, -1, 1, -1},
                                           AccumulatorCase{1, -1, 0.5, 0.5}));

TEST(Curve, ValuesRoundToTheNearestAndHoldAtTheEnds) {
  EXPECT_EQ(travelToValue(0.001, 1000, 1500, 2000), 1501);
  EXPECT_EQ(travelToValue(0.0009, 1000, 1500, 2000), 1500);
  EXPECT_EQ(travelToValue(2, 1000, 1500, 2000), 2000);
  EXPECT_EQ(travelToValue(-2, 1100, 1500, 1900), 1100);
  EXPECT_EQ(travelToValue(-0.5, 1100, 1300, 1900), 1200);  // each half on its own
  EXPECT_EQ(travelToValue(0.5, 1100, 1300, 1900), 1600);
}

}  // namespace
