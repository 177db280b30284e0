// The send loops on a source that gives what a table says, into a sink that keeps what it is
// given: what goes out, and how the stream ends.

#include "pacing/SendLoops.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace joystick_udp;

namespace {

// Gives the takes in turn; each frame's channel 0 is 1000 plus its place in the table.
class ScriptedSource {
 public:
  explicit ScriptedSource(std::vector<Take> takes) : takes_(std::move(takes)) {}
  Take read(ChannelFrame& frame) {
    const Take take = takes_.at(next_);
    if (take == Take::Frame || take == Take::Recentred) {
      frame.assign(kFrameChannels, kChannelNeutral);
      frame[0] = static_cast<std::uint16_t>(1000 + next_);
    }
    ++next_;
    return take;
  }
  ChannelMask fed() const { return kEveryChannel; }

 private:
  std::vector<Take> takes_;
  std::size_t next_ = 0;
};

struct KeptSink {
  void send(const ChannelFrame& frame, ChannelMask fed) {
    sent.push_back(frame[0]);
    feds.push_back(fed);
  }
  std::vector<std::uint16_t> sent;
  std::vector<ChannelMask> feds;
};

struct LoopCase {
  const char* what;
  std::vector<Take> takes;
  std::vector<std::uint16_t> sent;  // channel 0 of each frame given to the sink
  End end;
};

class Loops : public ::testing::TestWithParam<LoopCase> {};

// Both loops send what the source gives, and nothing that SDL made of a lost controller: that is
// the end's to send or not.
TEST_P(Loops, SendTheSourcesFramesAndSayHowItEnded) {
  const LoopCase& c = GetParam();
  const Stop stop(Stop::Exit::WithStatus);
  for (const bool onChange : {false, true}) {
    ScriptedSource source(c.takes);
    KeptSink sink;
    ChannelFrame frame;
    const End end = onChange ? sendOnChange(source, sink, frame, 0, kFrameChannels, stop)
                             : sendEveryPeriod(source, sink, frame, 0, stop);
    EXPECT_EQ(end, c.end) << (onChange ? "on change" : "every period");
    EXPECT_EQ(sink.sent, c.sent) << (onChange ? "on change" : "every period");
    if (c.end == End::Recentred) {
      EXPECT_EQ(frame[0], 1000 + c.takes.size() - 1) << "the frame of the lost controller";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Takes, Loops,
    ::testing::Values(LoopCase{"Unplugged",
                               {Take::Frame, Take::Frame, Take::Unplugged},
                               {1000, 1001},
                               End::Unplugged},
                      LoopCase{"Recentred", {Take::Frame, Take::Recentred}, {1000}, End::Recentred},
                      LoopCase{"Finished", {Take::Frame, Take::Finished}, {1000}, End::Finished},
                      LoopCase{"Failed", {Take::Frame, Take::Failed}, {1000}, End::Failed},
                      LoopCase{"NothingAtAll", {Take::Unplugged}, {}, End::Unplugged},
                      LoopCase{"HeldThenLive",
                               {Take::Withheld, Take::Withheld, Take::Frame, Take::Unplugged},
                               {1002},
                               End::Unplugged}),
    [](const auto& test) { return std::string(test.param.what); });

// With --on-change a frame that changes no sent channel waits for the floor; one whose channels
// that carry an input change (an optional controller gone) goes out at once, with them.
TEST(Loops, OnChangeSendsOnlyWhatChanged) {
  const Stop stop(Stop::Exit::WithStatus);
  struct Same {
    Take read(ChannelFrame& frame) {
      frame.assign(kFrameChannels, kChannelNeutral);
      frame[9] = static_cast<std::uint16_t>(1000 + reads);  // not among the first 8
      return ++reads < 4 ? Take::Frame : Take::Finished;
    }
    ChannelMask fed() const { return reads < 3 ? kEveryChannel : firstChannels(4); }
    int reads = 0;
  } source;
  KeptSink sink;
  ChannelFrame frame;
  EXPECT_EQ(sendOnChange(source, sink, frame, 100000, 8, stop), End::Finished);
  EXPECT_EQ(sink.feds, (std::vector<ChannelMask>{kEveryChannel, firstChannels(4)}));
}

}  // namespace
