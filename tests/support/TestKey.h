#pragma once

#include <gtest/gtest.h>

#include <string>

#include "keys/Key.h"
#include "support/TemporaryFile.h"

namespace joystick_udp {

// Loads the key of a passphrase through a key file, its owner's alone, as the programs read it;
// fails the calling test when it cannot.
inline void loadKey(Key& key, const std::string& passphrase) {
  const TemporaryFile file(passphrase + "\n");
  file.setMode(0600);
  std::string why;
  ASSERT_TRUE(key.load(file.path().c_str(), why)) << why;
}

}  // namespace joystick_udp
