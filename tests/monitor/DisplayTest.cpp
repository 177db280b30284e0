/*
 * Checks the monitor's two text outputs against exact strings: the line written for a single
 * datagram, and the whole screen drawn from a ScreenFacts. The line tests build a DecodedDatagram
 * and format it through plain. Most screen tests start from the facts of streaming, change what
 * the case is about, then split the text of screenText into lines or search it. Times, sizes and
 * counters are plain inputs, so no socket, clock or terminal takes part, and a change of wording
 * or spacing in the display has to be made here too.
 */
#include "monitor/Display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Lines.h"

using namespace joystick_udp;

namespace {

// Fills the whole channel array, even past count, so a formatter that ignored count would print
// too many values. It does not set outOfRange from the value: tests that want the mark set it
// themselves.
DecodedDatagram frameOf(std::uint16_t value, int count = kFrameChannels) {
  DecodedDatagram decoded;
  decoded.frame = true;
  decoded.count = count;
  decoded.channels.fill(value);
  return decoded;
}

// The space goes before each value, so the result joins straight onto the source address and
// leaves no trailing space before the line's end.
std::string values(const std::string& value, int count = kFrameChannels) {
  std::string all;
  for (int i = 0; i < count; ++i) {
    all += " " + value;
  }
  return all;
}

std::string plain(std::int64_t milliseconds, const char* source, std::size_t size,
                  const DecodedDatagram& decoded) {
  char line[kPlainLineCapacity];
  // The string takes its length from what plainLine returns, so the text in the buffer needs no
  // terminating zero.
  return std::string(line, plainLine(line, milliseconds, source, size, decoded));
}

TEST(PlainLine, ShowsTimeSourceAndValues) {
  EXPECT_EQ(plain(1235, "127.0.0.1:40000", 48, frameOf(1500)),
            "1.235 127.0.0.1:40000" + values("1500") + "\n");
  DecodedDatagram high = frameOf(65535);
  high.outOfRange = true;
  EXPECT_EQ(plain(0, "255.255.255.255:65535", 48, high),
            "0.000 255.255.255.255:65535" + values("65535") + " out-of-range\n");
  DecodedDatagram low = frameOf(0);
  low.outOfRange = true;
  EXPECT_EQ(plain(7, "127.0.0.1:5", 48, low),
            "0.007 127.0.0.1:5" + values("0") + " out-of-range\n");
  // A default DecodedDatagram is no frame, so the line gives the datagram's size instead of
  // values.
  EXPECT_EQ(plain(12500, "127.0.0.1:5", 0, DecodedDatagram{}),
            "12.500 127.0.0.1:5 malformed 0 bytes\n");
  // A time before the start shows as zero rather than with a minus sign.
  EXPECT_EQ(plain(-3, "127.0.0.1:5", 65507, DecodedDatagram{}),
            "0.000 127.0.0.1:5 malformed 65507 bytes\n");
  // A thousand days in milliseconds no longer fits 32 bits; it must still split into 86400000
  // seconds and 123 thousandths.
  EXPECT_EQ(plain(86'400'000'123, "127.0.0.1:5", 49, DecodedDatagram{}),
            "86400000.123 127.0.0.1:5 malformed 49 bytes\n");
  EXPECT_EQ(plain(5, "127.0.0.1:5", 16, frameOf(1500, 8)),
            "0.005 127.0.0.1:5" + values("1500", 8) + "\n");
}

// The four counters differ from each other, so two swapped on the screen would fail a test.
// Columns, rows and channelCount keep their defaults, which draw the full screen.
ScreenFacts streaming() {
  ScreenFacts facts;
  facts.listening = "127.0.0.1:1066";
  facts.source = "127.0.0.1:40000";
  facts.silent = false;
  facts.rateHz = 50;
  facts.medianGapMs = 20.01;
  facts.worstGapMs = 20.4;
  facts.datagrams = 7;
  facts.malformed = 2;
  facts.outOfRange = 1;
  facts.dropped = 3;
  facts.haveFrame = true;
  facts.channels.fill(1500);
  return facts;
}

TEST(Screen, FitsEightyByTwentyFourWithEveryChannel) {
  ScreenFacts facts = streaming();
  facts.channels[0] = 1000;
  facts.channels[8] = 2000;
  const std::vector<std::string> lines = linesOf(screenText(facts));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kScreenRows));
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), static_cast<std::size_t>(kScreenColumns)) << line;
  }
  EXPECT_EQ(lines[0], "joystick-udp-monitor on 127.0.0.1:1066    Ctrl+C ends");
  EXPECT_EQ(lines[1], "from 127.0.0.1:40000");
  EXPECT_EQ(lines[2], "rate 50 Hz   gap median 20.01 ms   worst 20.40 ms");
  EXPECT_EQ(lines[3], "datagrams 7   malformed 2   out-of-range 1   dropped 3");
  // A bar has 20 cells for 1000 to 2000, 50 a cell, so 1500 fills (1500 - 1000) / 50 = 10 of them.
  const std::string half = "|" + std::string(10, '#') + std::string(10, ' ') + "|";
  EXPECT_EQ(lines[5], "axis    0  1000 |" + std::string(20, ' ') + "|  button  4  1500 " + half);
  EXPECT_EQ(lines[13], "button  0  2000 |" + std::string(20, '#') + "|  button 12  1500 " + half);
  EXPECT_EQ(lines[16], "button  3  1500 " + half + "  button 15  1500 " + half);
}

// A recording is said on the first line, which fits the screen's width with the longest address.
TEST(Screen, SaysThatItRecords) {
  ScreenFacts facts = streaming();
  facts.recording = ScreenFacts::Recording::On;
  EXPECT_EQ(linesOf(screenText(facts))[0],
            "joystick-udp-monitor on 127.0.0.1:1066    Ctrl+C ends    recording");
  facts.recording = ScreenFacts::Recording::CutShort;
  facts.listening = "255.255.255.255:65535";
  const std::string first = linesOf(screenText(facts))[0];
  EXPECT_EQ(first.size(), static_cast<std::size_t>(kScreenColumns));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // prefix is 77 characters; what follows it is held only by the size check above.
  EXPECT_EQ(first.rfind("joystick-udp-monitor on 255.255.255.255:65535    Ctrl+C ends    recording "
                        "cut",
                        0),
            0u);
}

TEST(Screen, SaysSoWhereTheSystemDoesNotTellTheDrops) {
  ScreenFacts facts = streaming();
  facts.knowsDrops = false;
  // A zero count must not be printed as "dropped 0", which would claim that nothing was lost.
  facts.dropped = 0;
  const std::vector<std::string> lines = linesOf(screenText(facts));
  EXPECT_EQ(lines[3], "datagrams 7   malformed 2   out-of-range 1   dropped unknown");
}

TEST(Screen, MarksValuesOutsideTheRange) {
  ScreenFacts facts = streaming();
  facts.channels[23] = 65535;  // the bar stays within its frame
  facts.channels[1] = 999;
  const std::string screen = screenText(facts);
  // The escape codes switch reverse video on and off around the value alone, padded to five
  // places. They take no room on the screen but do count in a line's size, so a width check on
  // such a line would have to allow for them. The bar is clamped: 65535 fills 20 cells and 999
  // fills none.
  EXPECT_NE(screen.find("button 15 \x1b[7m65535\x1b[27m |" + std::string(20, '#') + "|\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("axis    1 \x1b[7m  999\x1b[27m |" + std::string(20, ' ') + "|"),
            std::string::npos);
}

TEST(Screen, WaitsForTheFirstDatagramThenKeepsTheLastFrame) {
  ScreenFacts facts;
  facts.listening = "0.0.0.0:1066";
  std::string screen = screenText(facts);
  EXPECT_NE(screen.find("from -\nwaiting for data on 0.0.0.0:1066\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("axis    0     - |" + std::string(20, ' ') + "|"), std::string::npos);
  // Before any frame the channels show a dash, since a neutral 1500 would look like received data.
  EXPECT_EQ(screen.find("1500"), std::string::npos);

  facts = streaming();
  facts.silent = true;
  screen = screenText(facts);
  EXPECT_NE(screen.find("from 127.0.0.1:40000\nno data\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("axis    0  1500 |"), std::string::npos);
}

TEST(Screen, ShowsEverySender) {
  ScreenFacts facts = streaming();
  // The count includes the source already named, so 3 senders leave two others to list.
  facts.senders = 3;
  facts.otherSenders = "127.0.0.2:5, 127.0.0.3:6";
  EXPECT_NE(
      screenText(facts).find("from 127.0.0.1:40000   senders 3, also 127.0.0.2:5, 127.0.0.3:6\n"),
      std::string::npos);
  facts.senders = 8;
  facts.moreSenders = true;
  EXPECT_NE(screenText(facts).find("senders 8+, also"), std::string::npos);
}

// Datagrams of fewer channels show those, and leave the rest of the screen blank.
TEST(Screen, ShowsTheChannelsTheDatagramsCarry) {
  ScreenFacts facts = streaming();
  facts.channelCount = 16;
  const std::vector<std::string> lines = linesOf(screenText(facts));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kScreenRows));
  const std::string half = "|" + std::string(10, '#') + std::string(10, ' ') + "|";
  EXPECT_EQ(lines[5], "axis    0  1500 " + half + "  button  4  1500 " + half);
  EXPECT_EQ(lines[9], "axis    4  1500 " + half + "  " + std::string(38, ' '));
  EXPECT_EQ(lines[16], "button  3  1500 " + half + "  " + std::string(38, ' '));
}

TEST(Screen, LabelsTheGamepadLayout) {
  ScreenFacts facts = streaming();
  facts.gamepadLayout = true;
  const std::vector<std::string> lines = linesOf(screenText(facts));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kScreenRows));
  const std::string half = "|" + std::string(10, '#') + std::string(10, ' ') + "|";
  // Names replace the numbered labels in the same nine places, which "trigger L" fills exactly, so
  // values and bars stay in their columns.
  EXPECT_EQ(lines[5], "left X     1500 " + half + "  back       1500 " + half);
  EXPECT_EQ(lines[9], "trigger L  1500 " + half + "  stick R    1500 " + half);
  EXPECT_EQ(lines[16], "Y          1500 " + half + "  misc 1     1500 " + half);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), static_cast<std::size_t>(kScreenColumns)) << line;
  }
}

struct SizeCase {
  int columns;
  int rows;
  std::string shown;
};

class SmallTerminal : public ::testing::TestWithParam<SizeCase> {};

// Whole words in lines that fit the width, as many as there are rows.
TEST_P(SmallTerminal, SaysWhichSizeItNeedsInLinesThatFit) {
  ScreenFacts facts = streaming();
  facts.columns = GetParam().columns;
  facts.rows = GetParam().rows;
  EXPECT_EQ(screenText(facts), GetParam().shown);
}

// The first two rows are one column and one row short of the size needed. At 20 columns "needs
// 78x17, has" takes 16, and " 20x24" would make it 22, so the size moves to a third line, which is
// dropped when there are only 2 rows. At 6 columns "terminal" is longer than a line and is split,
// the rest of it sharing a line with "too".
INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallTerminal,
    ::testing::Values(SizeCase{77, 24, "terminal too small: needs 78x17, has 77x24\n"},
                      SizeCase{78, 16, "terminal too small: needs 78x17, has 78x16\n"},
                      SizeCase{20, 24, "terminal too small:\nneeds 78x17, has\n20x24\n"},
                      SizeCase{20, 2, "terminal too small:\nneeds 78x17, has\n"},
                      SizeCase{6, 24, "termin\nal too\nsmall:\nneeds\n78x17,\nhas\n6x24\n"},
                      SizeCase{1, 1, "t\n"}));

}  // namespace
