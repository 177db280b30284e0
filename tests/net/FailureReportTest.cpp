#include "net/FailureReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;
using Clock = FailureReport::Clock;

// The report's clock, moved by the test.
Clock::time_point now;
Clock::time_point testClock() { return now; }

// One pass: ms after the start, and its outcome; code -1 for a success.
struct Pass {
  int atMs;
  int code;
};

struct ReportCase {
  const char* what;
  std::vector<Pass> passes;
  std::string err;  // everything the report printed, finish() included
};

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, TellsAFewLinesASecond) {
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
  CapturedOutput output;
  {
    FailureReport report(testClock);
    for (const Pass& pass : GetParam().passes) {
      now = start + milliseconds(pass.atMs);
      if (pass.code < 0) {
        report.passed();
      } else {
        report.failed(pass.code);
      }
    }
    report.finish();
  }
  EXPECT_EQ(output.out(), "");
  EXPECT_EQ(output.err(), GetParam().err);
}

// Every pass from..to (ms), a step apart, with this outcome.
std::vector<Pass> passes(int from, int to, int step, int code) {
  std::vector<Pass> all;
  for (int at = from; at <= to; at += step) {
    all.push_back({at, code});
  }
  return all;
}

std::vector<Pass> operator+(std::vector<Pass> a, const std::vector<Pass>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kFull101 = "Send failed: 101\nFailed to send UDP packet\n";
const std::string kFull11 = "Send failed: 11\nFailed to send UDP packet\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, Report,
    ::testing::Values(
        ReportCase{"NoFailure", passes(0, 5000, 1, -1), ""},
        ReportCase{"OneFailure", {{0, -1}, {1, 101}, {2, -1}}, kFull101},
        // 2.5 s of failures a millisecond apart: the first in full, then one line a second.
        ReportCase{"LastingFailure", passes(0, 2500, 1, 101),
                   kFull101 + "Failed to send UDP packet 1000 more times (Send failed: 101)\n" +
                       "Failed to send UDP packet 1000 more times (Send failed: 101)\n" +
                       "Failed to send UDP packet 500 more times (Send failed: 101)\n"},
        // A new code is told at once, after the count of the old one.
        ReportCase{"NewCode", passes(0, 10, 1, 101) + passes(11, 12, 1, 11),
                   kFull101 + "Failed to send UDP packet 10 more times (Send failed: 101)\n" +
                       kFull11 + "Failed to send UDP packet 1 more time (Send failed: 11)\n"},
        // Failures that come back after a success are told in full again, a few times a second;
        // the rest wait for the next line.
        ReportCase{"ComingAndGoing",
                   {{0, 11},
                    {1, -1},
                    {2, 11},
                    {3, -1},
                    {4, 11},
                    {5, -1},
                    {6, 11},
                    {7, -1},
                    {8, 11},
                    {9, -1},
                    {1500, -1}},
                   kFull11 + kFull11 + kFull11 +
                       "Failed to send UDP packet 2 more times (Send failed: 11)\n"},
        // A success a second after the last line tells what is untold.
        ReportCase{"Recovery", passes(0, 3, 1, 101) + passes(4, 1004, 500, -1),
                   kFull101 + "Failed to send UDP packet 3 more times (Send failed: 101)\n"},
        ReportCase{"NoCode",
                   {{0, 0}, {1, 0}},
                   "Failed to send UDP packet\nFailed to send UDP packet 1 more time\n"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
