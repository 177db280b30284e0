// On POSIX a key file that others may read or change is refused, as ssh refuses such a key, and
// a made one has mode 0600.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "keys/Key.h"
#include "support/TemporaryFile.h"

using namespace joystick_udp;

namespace {

class KeyFileMode : public ::testing::TestWithParam<unsigned> {};

TEST_P(KeyFileMode, OthersBitsAreRefused) {
  const unsigned mode = GetParam();
  const TemporaryFile file("correct horse battery staple\n");
  file.setMode(mode);
  Key key;
  std::string why;
  const bool own = (mode & 077) == 0;
  EXPECT_EQ(key.load(file.path().c_str(), why), own) << std::oct << mode;
  if (!own) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%04o", mode);
    EXPECT_EQ(why, "others may read or change it (mode " + std::string(shown) + "): chmod 600 " +
                       file.path() + " makes it its owner's alone");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyFileMode,
                         ::testing::Values(0600u, 0400u, 0644u, 0640u, 0604u, 0620u, 0602u));

TEST(KeyFileMode, AMadeOneIsTheOwnersAloneWhateverTheUmask) {
  const mode_t before = umask(0);
  const TemporaryFile made;
  std::string why;
  const bool madeIt = makeKeyFile(made.path().c_str(), why);
  umask(before);
  ASSERT_TRUE(madeIt) << why;
  struct stat status {};
  ASSERT_EQ(stat(made.path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

}  // namespace
