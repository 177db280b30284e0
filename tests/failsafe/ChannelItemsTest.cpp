// The channel lists that --failsafe and --safe-start share, and a channel's value: each fault
// of a list is worded here once; the options' own tests word only what is theirs.

#include "failsafe/ChannelItems.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace joystick_udp;

namespace {

const std::string kNames = "axis0..axis7, button0..button15";

struct ItemsCase {
  const char* list;
  int channels;
  std::string why;  // empty when it reads
  std::vector<std::pair<int, std::string>> taken = {};
};

class ChannelList : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(ChannelList, GivesEachItemOrSaysWhatIsWrong) {
  const ItemsCase& c = GetParam();
  std::vector<std::pair<int, std::string>> taken;
  std::string why;
  const bool read = readChannelItems(
      c.list, c.channels, "CHANNEL=TEXT", "text",
      [&taken](int channel, std::string_view, std::string_view text, std::string& bad) {
        if (text == "refused") {
          bad = "refused by its reader";
          return false;
        }
        taken.emplace_back(channel, std::string(text));
        return true;
      },
      why);
  EXPECT_EQ(read, c.why.empty());
  EXPECT_EQ(why, c.why);
  if (read) {
    EXPECT_EQ(taken, c.taken);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ChannelList,
    ::testing::Values(
        ItemsCase{"axis2=a,axis0=b,button15=c", 24, "", {{2, "a"}, {0, "b"}, {23, "c"}}},
        // The buttons come after the axes: button7 is the sixteenth channel.
        ItemsCase{"button7=x", 16, "", {{15, "x"}}},
        ItemsCase{"axis8=x", 24, "axis8 is no channel: they are " + kNames},
        ItemsCase{"button16=x", 24, "button16 is no channel: they are " + kNames},
        ItemsCase{"axis02=x", 24, "axis02 is no channel: they are " + kNames},
        ItemsCase{"Axis2=x", 24, "Axis2 is no channel: they are " + kNames},
        // An RC receiver's count is no name: the line says what the names are.
        ItemsCase{"3=x", 24, "3 is no channel: they are " + kNames},
        ItemsCase{"=x", 24, "=x names no channel"},
        ItemsCase{"axis2", 24, "axis2 is not CHANNEL=TEXT"},
        ItemsCase{"axis2=", 24, "axis2 has no text"}, ItemsCase{"axis2=x,", 24, "an empty item"},
        ItemsCase{"axis2=x,axis2=y", 24, "axis2 is given twice"},
        // A channel the datagram does not carry would never reach the receiver.
        ItemsCase{"axis2=x,button0=y", 8, "button0 is not sent with --channels 8"},
        ItemsCase{"button8=x", 16, "button8 is not sent with --channels 16"},
        ItemsCase{"axis1=refused", 24, "refused by its reader"}));

struct ValueCase {
  const char* text;
  std::string why;  // empty when it reads
  std::uint16_t value = 0;
};

class ChannelValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ChannelValue, IsAWholeNumberInRange) {
  const ValueCase& c = GetParam();
  std::uint16_t value = 0;
  std::string why;
  EXPECT_EQ(readChannelValue("axis2", c.text, "value", value, why), c.why.empty());
  EXPECT_EQ(why, c.why);
  if (c.why.empty()) {
    EXPECT_EQ(value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ChannelValue,
    ::testing::Values(ValueCase{"1000", "", 1000}, ValueCase{"2000", "", 2000},
                      // Leading zeros change no value.
                      ValueCase{"00000001000", "", 1000},
                      ValueCase{"999", "axis2's value 999 is outside 1000..2000"},
                      ValueCase{"2001", "axis2's value 2001 is outside 1000..2000"},
                      ValueCase{"99999999999999999999",
                                "axis2's value 99999999999999999999 is outside 1000..2000"},
                      ValueCase{"low", "axis2's value 'low' is not a whole number"},
                      ValueCase{"1000.0", "axis2's value '1000.0' is not a whole number"},
                      ValueCase{" 1000", "axis2's value ' 1000' is not a whole number"}));

}  // namespace
