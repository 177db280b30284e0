#include "pacing/LookSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace joystick_udp;

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = LookSchedule::Clock;

struct ScheduleCase {
  const char* what;
  int floorMs;
  std::vector<int> lateUs;    // how late each look wakes up, past its grid point
  std::vector<bool> changed;  // whether that look saw a change; the rest see none
  std::vector<int> sentAtMs;  // the grid points (from the first look) of the looks that send
};

class Looks : public ::testing::TestWithParam<ScheduleCase> {};

// A run of looks, each waking up as late as the case says; the grid points that send.
TEST_P(Looks, SendChangesAtOnceAndTheFloorOnTheGrid) {
  const ScheduleCase& c = GetParam();
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
  LookSchedule looks(start, milliseconds(c.floorMs));
  std::vector<int> sent;
  for (std::size_t i = 0; i < c.lateUs.size(); ++i) {
    const bool changed = i < c.changed.size() && c.changed[i];
    if (looks.due(changed)) {
      sent.push_back(
          static_cast<int>(std::chrono::duration_cast<milliseconds>(looks.at() - start).count()));
      looks.sent();
    }
    // The pass ends as late as the wake-up was; the next look is the grid point after it.
    looks.next(looks.at() + microseconds(c.lateUs[i]));
  }
  EXPECT_EQ(sent, c.sentAtMs);
}

std::vector<int> every(int count, int lateUs) { return std::vector<int>(count, lateUs); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Looks,
    ::testing::Values(
        // At rest the floor of 10 ms sends every tenth look, however late each wakes (below a
        // whole look): 100 a second, not one look fewer.
        ScheduleCase{"FloorOnTime", 10, every(35, 0), {}, {0, 10, 20, 30}},
        ScheduleCase{"FloorWithLateWakeUps", 10, every(35, 900), {}, {0, 10, 20, 30}},
        // A floor of one look sends at every look.
        ScheduleCase{"FloorOfOneLook", 1, every(5, 500), {}, {0, 1, 2, 3, 4}},
        ScheduleCase{"NoFloor", 0, every(4, 0), {}, {0, 1, 2, 3}},
        // A change goes out at once, and the floor counts from it.
        ScheduleCase{
            "ChangeRestartsTheFloor", 10, every(20, 0), {false, false, false, true}, {0, 3, 13}},
        // A look 3.5 ms late skips the points it missed; the floor still falls on the grid.
        ScheduleCase{"VeryLateLookSkips", 5, {0, 3500, 0, 0, 0, 0, 0, 0}, {}, {0, 5, 10}}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
