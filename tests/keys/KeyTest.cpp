// The key file and the key made from it, against SHA-256 as Python's hashlib makes it: the
// digests below are hashlib.sha256(passphrase.encode()).hexdigest().

#include "keys/Key.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TemporaryFile.h"

using namespace joystick_udp;

namespace {

// The digest that several cases below share: their files differ in line ends, mark or encoding,
// yet must all give this one key.
const char* const kHorse = "c4bbcb1fbec99d65bf59d85c8cb62ee2db963f0fe106f483d9afa73bd4e39a8a";

// Writes the high four bits first, so the byte 0xc4 becomes "c4". The bytes must be unsigned, as a
// negative one would index before the digits.
std::string hex(const unsigned char* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

struct KeyCase {
  const char* label;
  std::string contents;
  std::string key;  // its hex; empty where the file is refused
  // Left empty where the key is expected to load, so the test also checks that success leaves no
  // reason behind.
  std::string why = "";
};

class KeyFile : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFile, GivesTheKeyOfItsFirstLineOrSaysWhy) {
  const KeyCase& c = GetParam();
  const TemporaryFile file(c.contents);
  // On POSIX, load refuses a file that others may read or change, which would hide the reason each
  // case is after.
  file.setMode(0600);
  Key key;
  std::string why;
  EXPECT_EQ(key.load(file.path().c_str(), why), !c.key.empty());
  EXPECT_EQ(why, c.why);
  if (!c.key.empty()) {
    EXPECT_EQ(hex(key.bytes(), kKeyBytes), c.key);
  }
}

// Contents with zero bytes are given their length, since a plain literal would end at the first
// zero: 28 letters of two bytes and a mark of two make 58. The marks stand in literals of their
// own, because the "c" that follows is a hex digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Contents, KeyFile,
    ::testing::Values(
        KeyCase{"Lf", "correct horse battery staple\n", kHorse},
        KeyCase{"CrLfAndMore", "correct horse battery staple\r\nsecond line\r\n", kHorse},
        KeyCase{"NoLineEnd", "correct horse battery staple", kHorse},
        KeyCase{"Utf8Mark",
                "\xef\xbb\xbf"
                "correct horse battery staple\n",
                kHorse},
        // Notepad's "Unicode": UTF-16 with its mark, read as the same passphrase's UTF-8.
        KeyCase{"Utf16",
                std::string("\xff\xfe"
                            "c\0o\0r\0r\0e\0c\0t\0 \0h\0o\0r\0s\0e\0 \0b\0a\0t\0t\0"
                            "e\0r\0y\0 \0s\0t\0a\0p\0l\0e\0",
                            58),
                kHorse},
        KeyCase{"BeyondAscii", "p\xc3\xa4ssw\xc3\xb6rd\n",
                "46970bef70aced8123f0d5d094717e2a5cd412041e03b26376049fe65b2834a4"},
        KeyCase{"Empty", "", "", "it is empty"},
        KeyCase{"FirstLineEmpty", "\ncorrect horse battery staple\n", "",
                "its first line, the passphrase, is empty"},
        KeyCase{"NoText", std::string("pass\0word\n", 10), "",
                "this is no text: it holds a zero byte"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(KeyFile, MissingIsSaid) {
  const TemporaryFile missing;
  Key key;
  std::string why;
  EXPECT_FALSE(key.load(missing.path().c_str(), why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(key.loaded());
}

TEST(KeyFile, MadeOnesAreTheOwnersNewAndNeverWrittenOver) {
  const TemporaryFile made;
  std::string why;
  ASSERT_TRUE(makeKeyFile(made.path().c_str(), why)) << why;
  const std::string passphrase = made.contents();
  ASSERT_EQ(passphrase.size(), kMadePassphraseLength + 1);
  EXPECT_EQ(passphrase.back(), '\n');
  // The first character outside the alphabet must be the line end at index kMadePassphraseLength,
  // so every one before it is inside.
  EXPECT_EQ(passphrase.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            kMadePassphraseLength);
  Key key;
  EXPECT_TRUE(key.load(made.path().c_str(), why)) << why;

  // A second call on the same path must fail and leave the passphrase as it was.
  EXPECT_FALSE(makeKeyFile(made.path().c_str(), why));
  EXPECT_EQ(why, "a file is there already, and is kept");
  EXPECT_EQ(made.contents(), passphrase);

  const TemporaryFile other;
  ASSERT_TRUE(makeKeyFile(other.path().c_str(), why)) << why;
  // Two made files must differ, which a fixed passphrase would fail.
  EXPECT_NE(other.contents(), passphrase);
}

}  // namespace
