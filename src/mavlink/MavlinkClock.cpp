/*
 * Hands out signing timestamps that only rise: within a run by compare-and-swap on last_, and
 * across runs by a limit kept in a file. start() comes before the first next(), and keepAhead()
 * has to be called regularly to move the limit on. reserved_ and path_ are plain fields, so
 * start() and keepAhead() must not run at the same time.
 */
#include "mavlink/MavlinkClock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "keys/Key.h"
#include "keys/KeyFile.h"

namespace joystick_udp {

namespace {

// Unix time of 2015-01-01 00:00:00 UTC.
constexpr std::int64_t kEpochSeconds = 1420070400;

}  // namespace

std::uint64_t mavlinkTimeNow() {
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count() -
                     kEpochSeconds * 1000000;
  // One second after the epoch gives 100000. A clock set before 2015 gives 0 rather than a huge
  // unsigned number.
  return since > 0 ? static_cast<std::uint64_t>(since) / 10 : 0;
}

bool MavlinkClock::start(const Key& key, std::string& why) {
  std::string folder;
  if (!stateFolder(folder, why)) {
    return false;
  }
  path_ = folder + kPathSeparator + key.stateName() + ".mavlink-time";
  std::string held;
  std::uint64_t stored = 0;
  if (readSmallFile(path_, held)) {
    stored = std::strtoull(held.c_str(), nullptr, 10);
  }
  // A file that cannot be read counts as 0. With 1000 stored and the clock at 400, last_ becomes
  // 1001 and the first next() gives 1002.
  last_ = std::max(mavlinkTimeNow(), stored + 1);
  return reserve(last_ + kMavlinkMinute, why);
}

std::uint64_t MavlinkClock::next() {
  std::uint64_t last = last_.load();
  std::uint64_t taken = 0;
  do {
    // A failed exchange loads the current value into last, so taken is worked out afresh and two
    // threads cannot get the same timestamp.
    taken = std::max(last + 1, mavlinkTimeNow());
  } while (!last_.compare_exchange_weak(last, taken));
  return taken;
}

std::uint64_t MavlinkClock::own() const { return std::max(last_.load(), mavlinkTimeNow()); }

void MavlinkClock::heard(std::uint64_t timestamp) {
  std::uint64_t last = last_.load();
  while (timestamp > last && !last_.compare_exchange_weak(last, timestamp)) {
  }
}

bool MavlinkClock::keepAhead(std::string& why) {
  const std::uint64_t last = last_.load();
  // An empty path_ means start() never got as far as a file. Otherwise a reservation made at 1000,
  // up to 6001000, is renewed once last_ reaches 3001000.
  if (path_.empty() || last + kMavlinkMinute / 2 < reserved_) {
    return true;
  }
  return reserve(last + kMavlinkMinute, why);
}

bool MavlinkClock::reserve(std::uint64_t upTo, std::string& why) {
  if (!replaceFile(path_, std::to_string(upTo) + "\n", why)) {
    return false;
  }
  // Set only after the file is written, so a failed write is tried again at the next keepAhead().
  reserved_ = upTo;
  return true;
}

}  // namespace joystick_udp
