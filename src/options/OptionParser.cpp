/*
 * Fills the caller's variables from argv by a table of declared options. parse() walks the leading
 * arguments: read() matches each against the table and finds its value, and take() stores it and
 * records it in given_. Relations are checked after the walk, so the order of options on the
 * command line does not matter to them. restated(), misplacedOption() and noValueLine() build on
 * what parse() left behind and need the same argv. Names and values are kept as pointers, not
 * copies, so their texts must outlive the parser.
 */
#include "options/OptionParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/Console.h"

namespace joystick_udp {

namespace {

// True for a lone "--" too, which the callers tell apart where it matters; "-" and "-5" are plain.
bool isOption(const char* argument) {
  return std::strncmp(argument, "--", 2) == 0 || std::strcmp(argument, "-h") == 0;
}

bool isOneOf(const char* argument, const char* const* words) {
  for (; *words != nullptr; ++words) {
    if (std::strcmp(argument, *words) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

OptionParser::OptionParser(const char* program, const char* usage)
    : program_(program), usage_(usage) {}

void OptionParser::add(const Option& option) { options_.push_back(option); }

// others must not be empty: relationsHold() names its first entry in the error line.
void OptionParser::needs(const char* name, std::vector<const char*> others, const char* why) {
  relations_.push_back({name, std::move(others), false, why});
}

void OptionParser::excludes(const char* name, const char* other, const char* why) {
  relations_.push_back({name, {other}, true, why});
}

bool OptionParser::given(const char* name) const {
  return std::any_of(given_.begin(), given_.end(),
                     [name](const Given& option) { return std::strcmp(option.name, name) == 0; });
}

bool OptionParser::relationsHold() const {
  for (const Relation& relation : relations_) {
    if (!given(relation.name)) {
      continue;
    }
    const bool anyGiven = std::any_of(relation.others.begin(), relation.others.end(),
                                      [this](const char* other) { return given(other); });
    // One test serves both kinds. A need (excludes false) holds when one of the others is given,
    // an exclusion (excludes true) when none is; so an excluded pair given together compares true
    // with true and is reported.
    if (anyGiven != relation.excludes) {
      continue;
    }
    sayLine(ConsoleStream::Error, "Option %s %s %s%s%s", relation.name,
            relation.excludes ? "does not go with" : "goes with", relation.others.front(),
            relation.why != nullptr ? ", " : "", relation.why != nullptr ? relation.why : "");
    return false;
  }
  return true;
}

void OptionParser::flag(const char* name, bool& set) { add({name, &set, nullptr}); }

void OptionParser::value(const char* name, const char*& text) { add({name, nullptr, &text}); }

void OptionParser::path(const char* name, const char*& text) {
  add({name, nullptr, &text, nullptr, true});
}

void OptionParser::optional(const char* name, const char* const* words, const char*& text) {
  add({name, nullptr, &text, words});
}

// Moves i on when the value is the next argument, so that the loop in parse() steps over it.
const OptionParser::Option* OptionParser::read(int& i, int argc, char* argv[],
                                               const char*& text) const {
  const char* argument = argv[i];
  for (const Option& option : options_) {
    const std::size_t length = std::strlen(option.name);
    if (std::strncmp(argument, option.name, length) != 0) {
      continue;
    }
    // A flag has no value target, so "--name=x" on a flag matches nothing and ends as an unknown
    // option.
    if (argument[length] == '=' && option.value != nullptr) {
      text = argument + length + 1;
      return &option;
    }
    // Only the start matched: with "--log" declared, "--logon" must go on to the other options.
    if (argument[length] != '\0') {
      continue;
    }
    if (option.words != nullptr) {
      text = i + 1 < argc && isOneOf(argv[i + 1], option.words) ? argv[++i] : "";
    } else {
      // The next argument is taken whatever it looks like, even "--port". At the end of the line
      // text is "", which take() refuses.
      text = option.value != nullptr && i + 1 < argc ? argv[++i] : "";
    }
    return &option;
  }
  return nullptr;
}

bool OptionParser::take(const Option& option, const char* argument, const char* text) {
  if (option.flag != nullptr) {
    *option.flag = true;
    // A flag may be repeated; each time adds an entry, so restated() repeats it too.
    given_.push_back({option.name, nullptr, false, false});
    return true;
  }
  // Catches "--name=" as well as a value missing at the end of the line.
  if (*text == '\0' && option.words == nullptr) {
    sayLine(ConsoleStream::Error, "Option %s needs a value", option.name);
    return false;
  }
  for (const Given& before : given_) {
    if (std::strcmp(before.name, option.name) == 0) {
      // Which one counts would be a guess: the user says.
      sayLine(ConsoleStream::Error, "Option %s is given twice: it takes one value", option.name);
      return false;
    }
  }
  // Alone means without '=' too: "--name=" is an empty value the user wrote, not one left out. The
  // pointer goes into options_, so no option may be declared after parse().
  lastAlone_ =
      option.words != nullptr && *text == '\0' && argument[std::strlen(option.name)] == '\0'
          ? &option
          : nullptr;
  *option.value = text;
  given_.push_back({option.name, text, option.path, option.words != nullptr});
  return true;
}

OptionParser::Outcome OptionParser::parse(int argc, char* argv[]) {
  int i = 1;
  for (; i < argc && isOption(argv[i]); ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--") == 0) {
      endedByDoubleDash_ = true;
      ++i;
      break;
    }
    // Returns before firstPlain_ is set and the relations are checked, though options read earlier
    // have already set their targets.
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      return Outcome::Help;
    }
    if (std::strcmp(argument, "--version") == 0) {
      return Outcome::Version;
    }
    const char* text = nullptr;  // the value, for an option that takes one
    const Option* known = read(i, argc, argv, text);
    if (known == nullptr) {
      sayLine(ConsoleStream::Error, "Unknown option: %s", argument);
      sayLine(ConsoleStream::Error, "Usage: %s %s", program_, usage_);
      return Outcome::Refused;
    }
    // Cleared here because take() returns early for a flag and would leave an earlier option
    // marked as the last.
    lastAlone_ = nullptr;
    if (!take(*known, argument, text)) {
      return Outcome::Refused;
    }
  }
  // Equals argc when there are no plain arguments.
  firstPlain_ = i;
  return relationsHold() ? Outcome::Proceed : Outcome::Refused;
}

std::vector<std::string> OptionParser::restated(
    int argc, char* argv[], const std::vector<const char*>& leave,
    const std::function<std::string(const char*)>& to) const {
  std::vector<std::string> arguments;
  for (const Given& option : given_) {
    const bool left = std::any_of(leave.begin(), leave.end(), [&option](const char* name) {
      return std::strcmp(name, option.name) == 0;
    });
    if (left) {
      continue;
    }
    if (option.value == nullptr || (option.optional && *option.value == '\0')) {
      arguments.emplace_back(option.name);
    } else if (option.optional) {
      // Joined, because a value outside words is accepted only after '='; set apart, it would be
      // read as the first plain argument.
      arguments.push_back(std::string(option.name) + "=" + option.value);
    } else {
      arguments.emplace_back(option.name);
      arguments.push_back(option.path ? to(option.value) : std::string(option.value));
    }
  }
  // The minimum keeps the start within argv when argc is 0, as firstPlain_ begins at 1.
  const bool anyLikeAnOption = std::any_of(argv + std::min(firstPlain_, argc), argv + argc,
                                           [](const char* plain) { return isOption(plain); });
  if (anyLikeAnOption) {
    // Without it, the next parse() would read a leading plain "--x" as an option.
    arguments.emplace_back("--");
  }
  for (int i = firstPlain_; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

const char* OptionParser::misplacedOption(int argc, char* argv[]) const {
  if (endedByDoubleDash_) {
    return nullptr;
  }
  for (int i = firstPlain_; i < argc; ++i) {
    if (isOption(argv[i]) && std::strcmp(argv[i], "--") != 0) {
      return argv[i];
    }
  }
  return nullptr;
}

std::string OptionParser::noValueLine(int argc, char* argv[], const char* firstPlainIs) const {
  if (lastAlone_ == nullptr || endedByDoubleDash_ || firstPlain_ >= argc) {
    return {};
  }
  char words[128] = "";
  std::size_t used = 0;
  for (const char* const* word = lastAlone_->words; *word != nullptr; ++word) {
    // word[1] looks ahead for the end of the list, so three words a, b and c become "a, b or c".
    const int wrote = std::snprintf(words + used, sizeof words - used, "%s%s",
                                    used == 0            ? ""
                                    : word[1] == nullptr ? " or "
                                                         : ", ",
                                    *word);
    // snprintf() returns the length it needed, so a result that reaches the room left means the
    // text was cut; the list ends there, still terminated.
    if (wrote < 0 || static_cast<std::size_t>(wrote) >= sizeof words - used) {
      break;
    }
    used += static_cast<std::size_t>(wrote);
  }
  return std::string("Option ") + lastAlone_->name + " takes only " + words +
         " after it: " + argv[firstPlain_] + " is read as " + firstPlainIs;
}

void OptionParser::sayMisplaced(const char* option) {
  if (option != nullptr) {
    sayLine(ConsoleStream::Error, "Options come before the address: %s", option);
  }
}

bool OptionParser::ended(Outcome outcome, bool& help, bool& version, bool& result) {
  help = outcome == Outcome::Help;
  version = outcome == Outcome::Version;
  result = outcome != Outcome::Refused;
  return outcome != Outcome::Proceed;
}

}  // namespace joystick_udp
