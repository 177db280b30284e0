#include "monitor/LinkStats.h"

#include <algorithm>

namespace {
constexpr auto kWindow = std::chrono::seconds(1);
}  // namespace

LinkStats::LinkStats() : recent_(kRecentArrivals), gaps_(kRecentArrivals) {}

void LinkStats::reset() {
  slots_.fill(Slot{});
  next_ = 0;
  held_ = 0;
  last_ = {};
}

std::int64_t LinkStats::millisecondOf(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

bool LinkStats::inWindow(const Slot& slot, std::int64_t now) {
  return slot.millisecond >= 0 && slot.millisecond <= now && now - slot.millisecond < kSlots;
}

void LinkStats::record(Clock::time_point arrival) {
  const std::int64_t millisecond = millisecondOf(arrival);
  Slot& slot = slots_[static_cast<std::size_t>(((millisecond % kSlots) + kSlots) % kSlots)];
  if (slot.millisecond != millisecond) {
    slot = Slot{millisecond, 0, {}};
  }
  ++slot.arrivals;
  if (held_ > 0) {
    slot.worstGap = std::max(slot.worstGap, arrival - last_);
  }
  recent_[next_] = arrival;
  next_ = (next_ + 1) % kRecentArrivals;
  held_ = std::min(held_ + 1, kRecentArrivals);
  last_ = arrival;
}

std::size_t LinkStats::rate(Clock::time_point now) const {
  const std::int64_t millisecond = millisecondOf(now);
  std::size_t arrivals = 0;
  for (const Slot& slot : slots_) {
    arrivals += inWindow(slot, millisecond) ? slot.arrivals : 0;
  }
  return arrivals;
}

LinkStats::Clock::duration LinkStats::medianGap(Clock::time_point now) {
  // Walks back from the latest arrival while arrivals stay within the second.
  std::size_t count = 0;
  for (std::size_t i = 1; i < held_; ++i) {
    const Clock::time_point later = recent_[(next_ + kRecentArrivals - i) % kRecentArrivals];
    const Clock::time_point earlier = recent_[(next_ + kRecentArrivals - i - 1) % kRecentArrivals];
    if (now - earlier > kWindow) {
      break;
    }
    gaps_[count++] = later - earlier;
  }
  if (count == 0) {
    return {};
  }
  const auto middle = gaps_.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(gaps_.begin(), middle, gaps_.begin() + static_cast<std::ptrdiff_t>(count));
  return *middle;
}

LinkStats::Clock::duration LinkStats::worstGap(Clock::time_point now) const {
  const std::int64_t millisecond = millisecondOf(now);
  Clock::duration worst{};
  for (const Slot& slot : slots_) {
    if (inWindow(slot, millisecond)) {
      worst = std::max(worst, slot.worstGap);
    }
  }
  return worst;
}

bool LinkStats::silent(Clock::time_point now) const { return held_ == 0 || now - last_ > kWindow; }
