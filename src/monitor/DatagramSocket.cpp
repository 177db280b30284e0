#include "monitor/DatagramSocket.h"

#include <algorithm>

std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow) {
  const auto age =
      std::clamp<std::chrono::system_clock::duration>(realNow - stamp, {}, kLongestAge);
  return steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}
