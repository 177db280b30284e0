#include "monitor/LinkStats.h"

#include <algorithm>
#include <vector>

namespace {
constexpr auto kWindow = std::chrono::seconds(1);
// A flood must not make the window grow without bound; past this the rate under-counts.
constexpr std::size_t kMostRemembered = 1 << 18;
}  // namespace

void LinkStats::record(Clock::time_point arrival, bool frame, bool outOfRange) {
  ++datagrams_;
  malformed_ += frame ? 0 : 1;
  outOfRange_ += outOfRange ? 1 : 0;
  last_ = arrival;
  window_.push_back(arrival);
  if (window_.size() > kMostRemembered) {
    window_.pop_front();
  }
}

void LinkStats::forgetBefore(Clock::time_point now) {
  while (!window_.empty() && now - window_.front() > kWindow) {
    window_.pop_front();
  }
}

std::size_t LinkStats::rate(Clock::time_point now) {
  forgetBefore(now);
  return window_.size();
}

LinkStats::Clock::duration LinkStats::medianGap(Clock::time_point now) {
  forgetBefore(now);
  if (window_.size() < 2) {
    return {};
  }
  std::vector<Clock::duration> gaps;
  gaps.reserve(window_.size() - 1);
  for (std::size_t i = 1; i < window_.size(); ++i) {
    gaps.push_back(window_[i] - window_[i - 1]);
  }
  const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
  std::nth_element(gaps.begin(), middle, gaps.end());
  return *middle;
}

LinkStats::Clock::duration LinkStats::worstGap(Clock::time_point now) {
  forgetBefore(now);
  Clock::duration worst{};
  for (std::size_t i = 1; i < window_.size(); ++i) {
    worst = std::max(worst, window_[i] - window_[i - 1]);
  }
  return worst;
}

bool LinkStats::silent(Clock::time_point now) const {
  return datagrams_ == 0 || now - last_ > kWindow;
}
