// The one reader of text files: each form an editor saves a text in, given in pieces of every
// size, turned into the same UTF-8.

#include "text/TextDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Utf16.h"

using namespace joystick_udp;

namespace {

// The whole text decoded, given in pieces of the size (0: at once), the end said with the last.
std::string decoded(const std::string& bytes, std::size_t piece = 0) {
  TextDecoder decoder;
  std::string text;
  const std::size_t step = piece == 0 ? bytes.size() + 1 : piece;
  for (std::size_t at = 0; at <= bytes.size(); at += step) {
    const std::string part = bytes.substr(at, step);
    std::vector<char> out(TextDecoder::room(part.size()));
    const bool last = at + step > bytes.size();
    text.append(out.data(), decoder.decode(part.data(), part.size(), out.data(), last));
  }
  return text;
}

const std::string kText =
    "time_ms,axis0\r\n0,1500 # Manette \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n";

TEST(TextDecoder, TurnsUtf16IntoUtf8InEitherOrderWithOrWithoutItsMark) {
  for (const bool little : {true, false}) {
    for (const bool mark : {true, false}) {
      for (const std::size_t piece : {0, 1, 2, 3, 7}) {
        EXPECT_EQ(decoded(utf16Of(kText, little, mark), piece), kText)
            << little << " " << mark << " " << piece;
      }
    }
  }
}

TEST(TextDecoder, PassesUtf8AsItIsWithoutItsMark) {
  for (const std::size_t piece : {0, 1, 2, 5}) {
    EXPECT_EQ(decoded(kText, piece), kText);
    EXPECT_EQ(decoded("\xEF\xBB\xBF" + kText, piece), kText);
  }
  EXPECT_EQ(decoded("x"), "x");
  EXPECT_EQ(decoded("xy"), "xy");
  EXPECT_EQ(decoded("\xEF\xBB"), "\xC3\xAF\xC2\xBB") << "no mark, and no UTF-8 either";
  EXPECT_EQ(decoded(""), "");
}

// Notepad's "ANSI": bytes that are no UTF-8 are Windows-1252's, from the first of them on.
TEST(TextDecoder, TakesBytesThatAreNoUtf8ForWindows1252) {
  const std::string ansi = "axis0 = axis1 # Manette \xE9\x80 \x93 \x81\n";
  const std::string wanted = "axis0 = axis1 # Manette \xC3\xA9\xE2\x82\xAC \xE2\x80\x9C \xC2\x81\n";
  for (const std::size_t piece : {0, 1, 3}) {
    EXPECT_EQ(decoded(ansi, piece), wanted) << piece;
  }
  // A character of UTF-8 broken off, an overlong one, and one cut at the end.
  EXPECT_EQ(decoded("a\xC3(b"), "a\xC3\x83(b");
  EXPECT_EQ(decoded("\xC0\xAF"), "\xC3\x80\xC2\xAF");
  EXPECT_EQ(decoded("ok \xE2\x82"), "ok \xC3\xA2\xE2\x80\x9A");
}

// A zero byte in a text of 8-bit characters passes, for the reader to refuse.
TEST(TextDecoder, PassesAZeroByteOfNoText) {
  EXPECT_EQ(decoded(std::string("PK\x03\x04\0\0", 6)), std::string("PK\x03\x04\0\0", 6));
}

TEST(TextDecoder, ReplacesWhatMakesNoCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(decoded(std::string("\xFF\xFE"
                                "a\0\0\xD8"
                                "b\0",
                                8)),
            "a" + replacement + "b");
  EXPECT_EQ(decoded(std::string("\xFF\xFE"
                                "a\0\0\xDC",
                                6)),
            "a" + replacement);
  EXPECT_EQ(decoded(std::string("\xFF\xFE"
                                "a\0b",
                                5)),
            "a" + replacement);
  EXPECT_EQ(decoded(std::string("\xFF\xFE"
                                "a\0\0\xD8",
                                6)),
            "a" + replacement);
}

}  // namespace
