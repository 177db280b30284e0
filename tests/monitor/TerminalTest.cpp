#include "monitor/Terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/Display.h"
#include "support/Lines.h"

using namespace joystick_udp;

namespace {

// The screen of a terminal that follows only the controls a redraw uses, with a newline that
// moves down without returning to the first column: a Windows console in virtual-terminal mode
// with DISABLE_NEWLINE_AUTO_RETURN, as Microsoft's console team describes the flag, and a Unix
// terminal without onlcr. Writing the last column leaves the cursor there until the next
// character, as both do.
class Console {
 public:
  Console(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(rows), blank()) {}

  void write(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) {
          ++end;
        }
        control(text.substr(i + 2, end - i - 2), text[end]);
        i = end;
      } else if (c == '\n') {
        row_ = std::min(row_ + 1, rows_ - 1);  // no return to the first column
        pending_ = false;
      } else if (c == '\r') {
        column_ = 0;
        pending_ = false;
      } else {
        if (pending_) {
          column_ = 0;
          row_ = std::min(row_ + 1, rows_ - 1);
          pending_ = false;
        }
        cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
        if (column_ + 1 < columns_) {
          ++column_;
        } else {
          pending_ = true;
        }
      }
    }
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    for (const std::string& row : cells_) {
      shown.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return shown;
  }

 private:
  std::string blank() const { return std::string(static_cast<std::size_t>(columns_), ' '); }

  void control(const std::string& parameters, char final) {
    pending_ = false;
    if (final == 'H') {
      const std::size_t semicolon = parameters.find(';');
      row_ = parameters.empty() ? 0 : std::stoi(parameters.substr(0, semicolon)) - 1;
      column_ =
          semicolon == std::string::npos ? 0 : std::stoi(parameters.substr(semicolon + 1)) - 1;
    } else if (final == 'K') {
      std::string& row = cells_[static_cast<std::size_t>(row_)];
      row.replace(static_cast<std::size_t>(column_), std::string::npos,
                  static_cast<std::size_t>(columns_ - column_), ' ');
    } else if (final == 'J') {
      control("", 'K');
      for (int row = row_ + 1; row < rows_; ++row) {
        cells_[static_cast<std::size_t>(row)] = blank();
      }
    }
  }

  int columns_;
  int rows_;
  std::vector<std::string> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_ = false;  // the last column was written; the next character wraps
};

ScreenFacts screenOf(int columns, int rows, std::uint16_t value) {
  ScreenFacts facts;
  facts.listening = "127.0.0.1:1066";
  facts.source = "127.0.0.1:40000";
  facts.silent = false;
  facts.datagrams = 9;
  facts.haveFrame = true;
  facts.channels.fill(value);
  facts.columns = columns;
  facts.rows = rows;
  return facts;
}

struct SizeCase {
  int columns;
  int rows;
};

class Redraw : public ::testing::TestWithParam<SizeCase> {};

// Every row starts in the first column and nothing of the screen before stays, on a terminal of
// the screen's size, a larger one and one too small, whose lines fill its width.
TEST_P(Redraw, DrawsEveryRowInPlaceWhateverANewlineDoes) {
  const SizeCase& size = GetParam();
  Console console(size.columns, size.rows);
  console.write(std::string(static_cast<std::size_t>(size.columns * size.rows), 'x'));
  for (const std::uint16_t value : {kChannelMax, kChannelMin}) {
    const std::string lines = screenText(screenOf(size.columns, size.rows, value));
    console.write(Terminal::inPlace(lines, size.rows));
    std::vector<std::string> wanted = linesOf(lines);
    wanted.resize(static_cast<std::size_t>(size.rows));
    EXPECT_EQ(console.rows(), wanted);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Redraw,
                         ::testing::Values(SizeCase{kScreenColumns, kScreenRows}, SizeCase{80, 24},
                                           SizeCase{20, 5}));

}  // namespace
