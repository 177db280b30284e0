/*
 * Feeds byte strings to a TextDecoder through one helper and compares the joined output with the
 * expected UTF-8. Varying the piece size splits the mark, code units and surrogate pairs across
 * calls, so state carried between calls is exercised too.
 */
#include "record/TextDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Utf16.h"

namespace {

// The whole text decoded, given in pieces of the size (0: at once), the end said with the last.
std::string decoded(const std::string& bytes, std::size_t piece = 0) {
  TextDecoder decoder;
  std::string text;
  const std::size_t step = piece == 0 ? bytes.size() + 1 : piece;
  // The <= gives exactly one closing call, even for empty text. Four bytes in pieces of 2 start at
  // 0, 2 and 4; the last piece is empty but carries the end.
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

TEST(TextDecoder, TurnsMarkedUtf16IntoUtf8InEitherOrderAndAnyPieces) {
  for (const bool little : {true, false}) {
    for (const std::size_t piece : {0, 1, 2, 3, 7}) {
      EXPECT_EQ(decoded(utf16Of(kText, little), piece), kText) << little << " " << piece;
    }
  }
}

TEST(TextDecoder, PassesUtf8AsItIs) {
  for (const std::size_t piece : {0, 1, 5}) {
    EXPECT_EQ(decoded(kText, piece), kText);
    EXPECT_EQ(decoded("\xEF\xBB\xBF" + kText, piece), "\xEF\xBB\xBF" + kText);
  }
  EXPECT_EQ(decoded("x"), "x");
  EXPECT_EQ(decoded(""), "");
  // Without a mark the bytes count as UTF-8 and come back untouched, zeros included.
  EXPECT_EQ(decoded(utf16Of(kText, true, false)), utf16Of(kText, true, false));  // no mark
}

TEST(TextDecoder, ReplacesWhatMakesNoCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The length is explicit because the text holds zero bytes. A high surrogate (D800) followed by
  // b is replaced, and b itself survives.
  EXPECT_EQ(decoded(std::string("\xFF\xFE"
                                "a\0\0\xD8"
                                "b\0",
                                8)),
            "a" + replacement + "b");
  EXPECT_EQ(decoded(std::string("\xFF\xFE"
                                "a\0\0\xDC",
                                6)),
            "a" + replacement);
  // An odd byte left at the end becomes one replacement.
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
