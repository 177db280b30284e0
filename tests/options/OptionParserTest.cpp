// The option grammar's reading of a command line, and its saying of it again for a start of the
// program elsewhere.

#include "options/OptionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

// A command line and the arguments expected back, both without the program's path. The field what
// becomes the test's name, so it must be unique and made of letters and digits.
struct RestatedCase {
  const char* what;
  std::vector<std::string> arguments;  // after the program
  std::vector<std::string> restated;
};

class Restated : public ::testing::TestWithParam<RestatedCase> {};

// Each option once, in the order given, its value apart, every file through the transform, the
// install's own option left out, the plain arguments behind a "--" where one reads as an option.
TEST_P(Restated, SaysTheCommandLineAgain) {
  const RestatedCase& c = GetParam();
  std::vector<std::string> arguments{"program"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  // The parser is given these variables to fill, so they are declared before it and outlive it.
  bool install = false;
  bool reconnect = false;
  const char* log = nullptr;
  const char* device = nullptr;
  const char* mavlink = nullptr;
  static const char* const kWords[] = {"manual", nullptr};
  OptionParser options("program", "[options] address");
  options.flag("--install", install);
  options.flag("--reconnect", reconnect);
  options.path("--log", log);
  options.value("--device", device);
  options.optional("--mavlink", kWords, mavlink);
  ASSERT_EQ(options.parse(static_cast<int>(argv.size()), argv.data()),
            OptionParser::Outcome::Proceed);
  // The same argv goes in again, since the saying follows the order of the line and not that of
  // the declarations above. The transform touches the value of --log alone, because only that one
  // was declared as a path.
  EXPECT_EQ(options.restated(static_cast<int>(argv.size()), argv.data(), {"--install"},
                             [](const char* path) { return "C:\\here\\" + std::string(path); }),
            c.restated);
}

// A value is put apart from its option, so "--log=a.log" comes back as two arguments, and
// "--device=--x" too, though its value looks like an option. An optional value is the exception:
// it is joined as "--mavlink=manual", which cannot be mistaken for a plain argument.
INSTANTIATE_TEST_SUITE_P(
    Lines, Restated,
    ::testing::Values(
        RestatedCase{"BothForms",
                     {"--install", "--log=a.log", "--device", "Pad 2", "10.0.0.1", "50"},
                     {"--log", "C:\\here\\a.log", "--device", "Pad 2", "10.0.0.1", "50"}},
        RestatedCase{"SpacedForm",
                     {"--log", "b.log", "--reconnect"},
                     {"--log", "C:\\here\\b.log", "--reconnect"}},
        RestatedCase{"AValueThatLooksLikeAnOption", {"--device=--x"}, {"--device", "--x"}},
        RestatedCase{
            "OptionalValue", {"--mavlink", "manual", "10.0.0.1"}, {"--mavlink=manual", "10.0.0.1"}},
        RestatedCase{"OptionalAlone", {"--mavlink", "10.0.0.1"}, {"--mavlink", "10.0.0.1"}},
        RestatedCase{"PlainThatReadsAsAnOption", {"--", "-h"}, {"--", "-h"}}),
    [](const auto& test) { return std::string(test.param.what); });

// One use in each form, so the repeat has to be noticed by the option's name and not by the
// spelling of the argument. The outcome is Refused and the message names the option, without the
// usage line.
TEST(OptionParser, RefusesAValueGivenTwice) {
  std::vector<std::string> arguments{"program", "--log", "a.log", "--log=b.log"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  const char* log = nullptr;
  OptionParser options("program", "[options]");
  options.path("--log", log);
  CapturedOutput output;
  EXPECT_EQ(options.parse(static_cast<int>(argv.size()), argv.data()),
            OptionParser::Outcome::Refused);
  EXPECT_EQ(output.err(), "Option --log is given twice: it takes one value\n");
}

}  // namespace
