/*
 * Describes in text what one channel rule sends, starting with a sentence in words. Constants,
 * switches and plain buttons end there, since a few values tell everything; every other shaped
 * input goes on to a character plot. The figures come from passing sample travels through
 * shapedTravel and travelToValue, so the text follows the curve's own arithmetic instead of
 * repeating it.
 */
#include "profile/CurvePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frame/ChannelNames.h"

namespace joystick_udp {

namespace {

constexpr int kColumns = 41;  // -100% to +100% of the travel, 5% a column
constexpr int kRows = 11;     // 1000 to 2000, 100 a row

// Rounds to a tenth of a percent, and %g drops a needless ".0": 0.125 gives "12.5%" and 0.3 gives
// "30%".
std::string percent(double fraction) {
  char text[16];
  std::snprintf(text, sizeof text, "%g%%", std::round(fraction * 1000) / 10);
  return text;
}

std::string joined(const std::vector<std::uint16_t>& values) {
  std::string text;
  for (const std::uint16_t value : values) {
    text += (text.empty() ? "" : ", ") + std::to_string(value);
  }
  return text;
}

// The rows of a plot of row(x) for x across the travel, each row 0 (bottom) to kRows - 1; the
// columns between two points are joined, so that a steep curve shows no gap.
template <typename Row>
std::vector<std::string> plot(Row row, const char* const (&labels)[kRows]) {
  std::vector<std::string> grid(kRows, std::string(kColumns, ' '));
  int before = -1;
  for (int column = 0; column < kColumns; ++column) {
    // Column 0 is x = -1, column 20 exactly 0 and column 40 is 1. The clamp keeps the row inside
    // the grid whatever row(x) gives.
    const int at = std::clamp(row(-1.0 + 2.0 * column / (kColumns - 1)), 0, kRows - 1);
    // The stroke starts one row past the last column's, so a climb from row 3 to row 7 fills 4 to
    // 7 and a fall from 7 to 3 fills 6 down to 3. The first column has nothing to join and gets a
    // single star.
    const int from = before < 0 ? at : std::min(at, before + (at > before ? 1 : 0));
    const int to = before < 0 ? at : std::max(at, before - (at < before ? 1 : 0));
    for (int r = from; r <= to; ++r) {
      // Row 0 is the bottom of the plot but the grid's first string is printed at the top, hence
      // the flip.
      grid[static_cast<std::size_t>(kRows - 1 - r)][static_cast<std::size_t>(column)] = '*';
    }
    before = at;
  }
  std::vector<std::string> lines;
  for (int r = 0; r < kRows; ++r) {
    char label[16];
    // The label takes ten characters with its bar, so the bar stands right above the '+' of the
    // bottom line.
    std::snprintf(label, sizeof label, "  %6s |", labels[r]);
    std::string line = label + grid[static_cast<std::size_t>(r)];
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  lines.push_back("         +" + std::string(kColumns, '-'));
  lines.push_back("         -100%               0               +100%");
  return lines;
}

// The partner's travel is 0, so a radial deadband is shown as if the stick's other axis were at
// rest.
std::uint16_t sent(const Curve& curve, double x) {
  return travelToValue(shapedTravel(curve, x, 0), curve.lowest, curve.centre, curve.highest);
}

}  // namespace

std::vector<std::string> plotChannel(const Profile& profile, const ChannelRule& rule) {
  const Curve& curve = rule.curve;
  const std::string input = inputName(profile, rule.input);
  std::vector<std::string> lines;
  const auto say = [&lines](const std::string& line) { lines.push_back("  " + line); };
  switch (rule.kind) {
    case ChannelRule::Kind::Constant:
      say("sends " + std::to_string(rule.constant) + " always");
      return lines;
    case ChannelRule::Kind::Select: {
      std::string positions;
      for (std::size_t k = 0; k < rule.buttons.size(); ++k) {
        // Reads buttons and values as parallel lists: the profile's reader accepts a select only
        // with one value for each button.
        positions += (k == 0 ? "" : ", ") + inputName(profile, rule.buttons[k]) + " " +
                     std::to_string(rule.values[k]);
      }
      say("the last button pressed chooses: " + positions + "; " + std::to_string(rule.values[0]) +
          " at the start");
      return lines;
    }
    case ChannelRule::Kind::Step:
      say("each press of " + input + " steps through " + joined(rule.values) +
          ", then the first again; " + std::to_string(rule.values[0]) + " at the start");
      return lines;
    case ChannelRule::Kind::Toggle:
      // A toggle's two states are the ends of the travel, so reverse, weight and ends change the
      // values it sends.
      say("sends " + std::to_string(sent(curve, -1)) + ", then " + std::to_string(sent(curve, 1)) +
          " from a press of " + input + " to the next; " + std::to_string(sent(curve, -1)) +
          " at the start");
      return lines;
    case ChannelRule::Kind::Shaped:
      break;
  }
  if (rule.input.kind == ProfileInput::Kind::Button ||
      rule.input.kind == ProfileInput::Kind::HatDirection) {
    say("sends " + std::to_string(sent(curve, -1)) + " released, " +
        std::to_string(sent(curve, 1)) + " pressed");
    return lines;
  }
  const std::string deadband =
      curve.deadband > 0
          ? "; the deadband: from -" + percent(curve.deadband) + " to +" + percent(curve.deadband) +
                (curve.radial ? " of the stick's distance from its centre, with " +
                                    inputName(profile, rule.partner)
                              : "")
          : "";
  if (curve.throttle == Curve::Throttle::Accumulator) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", curve.seconds);
    say("holds the value where the stick leaves it, from " + std::to_string(curve.lowest) +
        " at the start; at full travel it moves from " + std::to_string(curve.lowest) + " to " +
        std::to_string(curve.highest) + " in " + seconds + " s" + deadband);
    say("the speed it moves at, over the stick's travel:");
    static const char* const kSpeed[kRows] = {"rises", "", "", "", "",     "holds",
                                              "",      "", "", "", "falls"};
    for (const std::string& line : plot(
             [&curve](double x) {
               // Speed -1..1 becomes row 0..10: -1 is "falls", 0 is row 5, "holds", and 1 is
               // "rises".
               return static_cast<int>(std::lround((shapedTravel(curve, x, 0) + 1) * 5));
             },
             kSpeed)) {
      lines.push_back(line);
    }
    return lines;
  }
  say("sends " + std::to_string(sent(curve, -1)) + " at -100%, " + std::to_string(sent(curve, 0)) +
      " at rest, " + std::to_string(sent(curve, 1)) + " at +100%" + deadband);
  // Listed from the top row down, the order in which plot prints its labels.
  static const char* const kValues[kRows] = {"2000", "1900", "1800", "1700", "1600", "1500",
                                             "1400", "1300", "1200", "1100", "1000"};
  for (const std::string& line : plot(
           [&curve](double x) {
             // The nearest row wins: 1540 is drawn on the 1500 row, 1550 on the 1600 row.
             return static_cast<int>(std::lround((sent(curve, x) - kChannelMin) / 100.0));
           },
           kValues)) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace joystick_udp
