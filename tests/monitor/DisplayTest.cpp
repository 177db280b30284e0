#include "monitor/Display.h"

#include <gtest/gtest.h>

#include <string>

namespace {

DecodedDatagram frameOf(std::uint16_t value) {
  DecodedDatagram decoded;
  decoded.frame = true;
  decoded.channels.fill(value);
  return decoded;
}

std::string values(const std::string& value) {
  std::string all;
  for (int i = 0; i < kFrameChannels; ++i) {
    all += " " + value;
  }
  return all;
}

TEST(PlainLine, ShowsTimeSourceAndValues) {
  EXPECT_EQ(plainLine(1.23456, "127.0.0.1:40000", 48, frameOf(1500)),
            "1.235 127.0.0.1:40000" + values("1500") + "\n");
  DecodedDatagram high = frameOf(65535);
  high.outOfRange = true;
  EXPECT_EQ(plainLine(0, "10.0.0.2:1", 48, high),
            "0.000 10.0.0.2:1" + values("65535") + " out-of-range\n");
  EXPECT_EQ(plainLine(12.5, "127.0.0.1:5", 0, DecodedDatagram{}),
            "12.500 127.0.0.1:5 malformed 0 bytes\n");
  EXPECT_EQ(plainLine(12.5, "127.0.0.1:5", 65507, DecodedDatagram{}),
            "12.500 127.0.0.1:5 malformed 65507 bytes\n");
}

TEST(Screen, LabelsEveryChannelWithItsValueAndBar) {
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
  facts.channels.fill(1500);
  facts.channels[0] = 1000;
  facts.channels[8] = 2000;
  facts.channels[23] = 65535;  // out of range: the bar stays within its frame
  const std::string screen = screenText(facts);
  EXPECT_NE(screen.find("127.0.0.1:1066"), std::string::npos);
  EXPECT_NE(screen.find("from 127.0.0.1:40000\n"), std::string::npos);
  EXPECT_NE(screen.find("rate 50 Hz   gap median 20.01 ms   worst 20.40 ms\n"), std::string::npos);
  EXPECT_NE(screen.find("datagrams 7   malformed 2   out-of-range 1\n"), std::string::npos);
  const std::string empty(40, ' ');
  const std::string full(40, '#');
  EXPECT_NE(screen.find("axis   0    1000 |" + empty + "|\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("axis   1    1500 |" + std::string(20, '#') + std::string(20, ' ') + "|\n"),
            std::string::npos);
  EXPECT_NE(screen.find("button 0    2000 |" + full + "|\n"), std::string::npos);
  EXPECT_NE(screen.find("button 15  65535 |" + full + "|\n"), std::string::npos);
  EXPECT_EQ(screen.find("no data"), std::string::npos);
}

TEST(Screen, SaysNoDataWhenSilent) {
  ScreenFacts facts;
  facts.listening = "0.0.0.0:1066";
  const std::string screen = screenText(facts);
  EXPECT_NE(screen.find("from -\nno data\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("rate"), std::string::npos);
}

}  // namespace
