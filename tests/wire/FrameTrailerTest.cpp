// The trailer that proves a frame, against HMAC-SHA-256 as Python's hmac and hashlib make it: the
// datagrams below are frame + counter + hmac.new(key, frame + counter, sha256).digest()[:16],
// the key being sha256(b"correct horse battery staple").

#include "wire/FrameTrailer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/Key.h"
#include "support/Hex.h"
#include "support/TestKey.h"

using namespace joystick_udp;

namespace {

// Checks sealing and reading of the trailer against fixed datagrams, then the counter. One test
// seals two frames and compares every byte; the parameterised one flips a bit in the first
// datagram or shortens it, then checks what readTrailer answers. In kFull 24 channels take 48
// bytes, low byte first, followed by 8 counter bytes, also low first, and 16 of MAC: 72 in all.
const char* const kFull =
    "e8031004380460048804b004d8040005280550057805a005c805f0051806400668069006b806e00608073007580780"
    "070807060504030201a2c45eaef07498ececdc1ecdcd16a5bb";
const char* const kEight =
    "dc05dc05dc05dc05dc05dc05dc05dc0500402046484706002c4c1d5dad17793cd54a2204c2567dbc";

TEST(FrameTrailer, IsWhatPythonsHmacMakes) {
  Key key;
  loadKey(key, "correct horse battery staple");
  ChannelFrame frame;
  for (int i = 0; i < kFrameChannels; ++i) {
    frame.push_back(static_cast<std::uint16_t>(1000 + 40 * i));
  }
  unsigned char datagram[kLongestSealed];
  // encodeFrameAt runs first, being an argument: it writes the frame into datagram and gives its
  // size, and sealFrame then adds the trailer in the same buffer.
  const std::size_t size =
      sealFrame(key, 0x0102030405060708, datagram, encodeFrameAt(frame, kFrameChannels, datagram));
  EXPECT_EQ(std::vector<unsigned char>(datagram, datagram + size), bytesOfHex(kFull));
  // A shorter frame over the old one: the trailer must follow its 16 bytes directly, 40 in all.
  const std::size_t eight =
      sealFrame(key, 1767225600000000, datagram, encodeFrameAt(ChannelFrame(8, 1500), 8, datagram));
  EXPECT_EQ(std::vector<unsigned char>(datagram, datagram + eight), bytesOfHex(kEight));
}

struct ReadCase {
  const char* label;
  std::size_t flipped;  // the byte whose lowest bit is flipped; past the end for none
  std::size_t cutTo;    // the size it keeps
  const char* passphrase;
  Trailer trailer;
};

class TrailerRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TrailerRead, ProvesOnlyTheFrameItWasMadeFor) {
  const ReadCase& c = GetParam();
  Key key;
  loadKey(key, c.passphrase);
  std::vector<unsigned char> datagram = bytesOfHex(kFull);
  if (c.flipped < datagram.size()) {
    datagram[c.flipped] ^= 1;
  }
  datagram.resize(c.cutTo);
  std::size_t frameBytes = 0;
  std::uint64_t counter = 0;
  EXPECT_EQ(readTrailer(key, datagram.data(), datagram.size(), frameBytes, counter), c.trailer);
  if (c.trailer == Trailer::Proven) {
    EXPECT_EQ(frameBytes, kFrameBytes);
    EXPECT_EQ(counter, 0x0102030405060708u);
  }
}

// Beyond the 72 bytes of kFull, so the bounds check in the test skips the flip.
constexpr std::size_t kNone = 1000;
constexpr std::size_t kWhole = kFrameBytes + kTrailerBytes;

// At the full 72 bytes a wrong bit or key is Forged; 71 and 64 bytes are Cut, and 48, the frame
// alone, is Bare.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, TrailerRead,
    ::testing::Values(
        ReadCase{"Good", kNone, kWhole, "correct horse battery staple", Trailer::Proven},
        // A bit flipped in each part: the frame, the counter, the MAC.
        ReadCase{"FrameChanged", 5, kWhole, "correct horse battery staple", Trailer::Forged},
        ReadCase{"CounterChanged", kFrameBytes + 7, kWhole, "correct horse battery staple",
                 Trailer::Forged},
        ReadCase{"MacChanged", kWhole - 1, kWhole, "correct horse battery staple", Trailer::Forged},
        ReadCase{"WrongKey", kNone, kWhole, "correct horse battery stapler", Trailer::Forged},
        ReadCase{"Cut", kNone, kWhole - 1, "correct horse battery staple", Trailer::Cut},
        ReadCase{"HalfTheMac", kNone, kWhole - kMacBytes / 2, "correct horse battery staple",
                 Trailer::Cut},
        ReadCase{"Bare", kNone, kFrameBytes, "correct horse battery staple", Trailer::Bare}),
    [](const auto& test) { return std::string(test.param.label); });

// Calls in a tight loop can outrun the clock, so next() must rise even when the time has not: a
// repeated value fails ASSERT_GT. The first may equal the time read before it.
TEST(FrameCounter, RisesWithEveryFrameFromTheClock) {
  FrameCounter counter;
  const std::uint64_t before = counterTimeNow();
  std::uint64_t last = counter.next();
  EXPECT_GE(last, before);
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t next = counter.next();
    ASSERT_GT(next, last);
    last = next;
  }
}

}  // namespace
