/*
 * Checks how the text of a destination is sorted before anything is sent to it. isHostName judges
 * the spelling alone, lookUpAddress turns a number or a name into an address or a reason, and
 * isMulticast tests the first byte of the result. Addresses are in network byte order throughout,
 * so the tests build and read them as four bytes in memory and never as one number.
 */
#include "net/AddressLookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/UdpSender.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

namespace {

// A text, and whether it may be looked up as a name, which says nothing about whether it resolves.
struct NameCase {
  std::string text;
  bool name;
};

class HostName : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostName, TakesOnlyTextThatCanBeAName) {
  EXPECT_EQ(isHostName(GetParam().text.c_str()), GetParam().name) << GetParam().text;
}

// The limits lie side by side: a label of 63 characters passes and one of 64 does not, and one
// closing dot is allowed while an empty label is not. Digits may begin a label, as in
// "2nd.example", and bytes beyond ASCII are accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostName,
    ::testing::Values(NameCase{"localhost", true}, NameCase{"mypc.local", true},
                      NameCase{"rover-2.lab_net.example", true}, NameCase{"example.com.", true},
                      NameCase{"caf\xc3\xa9.local", true}, NameCase{std::string(63, 'a'), true},
                      NameCase{"2nd.example", true}, NameCase{"", false}, NameCase{".", false},
                      NameCase{"a..b", false}, NameCase{".a", false},
                      NameCase{std::string(64, 'a'), false},
                      NameCase{std::string(127, 'a') + "." + std::string(126, 'b'), false},
                      // A last label of digits only is a mistyped number.
                      NameCase{"256.0.0.1", false}, NameCase{"1.2.3.4.5", false},
                      NameCase{"10", false}, NameCase{"127.0.0.1:1066", false},
                      NameCase{"my pc", false}, NameCase{"%s%n", false}, NameCase{"host/0", false},
                      NameCase{"a\tb", false}));

struct LookupCase {
  const char* text;
  Lookup result;
  const char* address;  // for Found and AllOnes
};

class AddressText : public ::testing::TestWithParam<LookupCase> {};

// Numbers as inet_addr reads them, names looked up, and what can never be an address. The suite's
// network has no name server, so no name but those of the hosts file resolves.
TEST_P(AddressText, NamesAnAddressOrSaysWhyNot) {
  UdpSender started("127.0.0.1", kDestinationPort);  // the socket library, on Windows
  std::uint32_t address = 0;
  const char* why = nullptr;
  EXPECT_EQ(lookUpAddress(GetParam().text, address, why), GetParam().result);
  // The reason is set on every outcome, success included, so a caller can print it without a null
  // check. Only NotFound must also have words in it.
  ASSERT_NE(why, nullptr);
  if (GetParam().address != nullptr) {
    // The first byte in memory is the first number of the dotted form, on any machine.
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    EXPECT_EQ(std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                  std::to_string(bytes[2]) + "." + std::to_string(bytes[3]),
              GetParam().address);
  }
  if (GetParam().result == Lookup::NotFound) {
    EXPECT_STRNE(why, "");
  }
}

// In "127.1" the last number fills the remaining three bytes, giving 127.0.0.1. All ones has a
// result of its own because inet_addr returns that same value for an error.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddressText,
    ::testing::Values(LookupCase{"127.1", Lookup::Found, "127.0.0.1"},
                      LookupCase{"0x7f.0.0.2", Lookup::Found, "127.0.0.2"},
                      LookupCase{"localhost", Lookup::Found, "127.0.0.1"},
                      LookupCase{"255.255.255.255", Lookup::AllOnes, "255.255.255.255"},
                      LookupCase{"", Lookup::NotAnAddress, nullptr},
                      LookupCase{"256.0.0.1", Lookup::NotAnAddress, nullptr},
                      LookupCase{"%s%n", Lookup::NotAnAddress, nullptr},
                      LookupCase{"no-such-host.invalid", Lookup::NotFound, nullptr}));

// Groups are the addresses whose first byte starts with the bits 1110, 224 (0xE0) to 239 (0xEF).
// Both ends are tested with the neighbour outside each, 223 and 240.
TEST(Multicast, IsTheRangeOfGroups) {
  const auto address = [](unsigned char first, unsigned char last) {
    const unsigned char bytes[4] = {first, 0, 0, last};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof bytes);
    return value;
  };
  EXPECT_FALSE(isMulticast(address(223, 255)));
  EXPECT_TRUE(isMulticast(address(224, 0)));
  EXPECT_TRUE(isMulticast(address(239, 255)));
  EXPECT_FALSE(isMulticast(address(240, 0)));
  EXPECT_FALSE(isMulticast(address(127, 1)));
}

}  // namespace
