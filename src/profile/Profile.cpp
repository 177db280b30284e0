/*
 * Parses a profile's text into controllers and channel rules, and turns a parsed input back into
 * its written name. readProfile cuts the text into lines, drops comments, splits at the first '='
 * and hands each line to one Reader, which fills the caller's Profile directly. Reading stops at
 * the first faulty line: the Reader leaves the reason, readProfile adds the line's number. Inputs
 * are stored as indexes into the list of controllers, so that list has to be complete before the
 * first channel line is read.
 */
#include "profile/Profile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "failsafe/ChannelItems.h"
#include "frame/ChannelNames.h"
#include "frame/ControllerInputs.h"
#include "frame/GamepadLayout.h"
#include "text/TextDecoder.h"

namespace joystick_udp {

namespace {

// A fixed ASCII set that no locale changes. A no-break space is not in it, so it stays part of its
// word, where quoted can point it out.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Gives a view into the same characters, empty when the text is all spaces.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The words are views into text, which has to outlive them. A run of spaces never yields an empty
// word, so callers may look at a word's first character unchecked.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isSpace(text[at])) {
      ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && !isSpace(text[at])) {
      ++at;
    }
    if (at > start) {
      found.push_back(text.substr(start, at - start));
    }
  }
  return found;
}

// The code point of the UTF-8 character at text[at] (any byte of no character: itself).
unsigned codeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Below 0xC0 lies ASCII or a continuation byte, and from 0xF8 on no UTF-8 character starts.
  if (lead < 0xC0 || lead >= 0xF8) {
    return lead;
  }
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The mask keeps the lead byte's payload bits, and each further byte adds six: C2 A0 gives 0x02,
  // then 0x02 << 6 | 0x20 = 0xA0. A character cut off by the end of the text is made of the bytes
  // that are there.
  unsigned code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
  }
  return code;
}

// The first character of the text that looks like a space or like nothing at all but is none
// that a profile reads (a no-break space, a control character), said as its code point; empty
// when there is none.
std::string strangeOf(std::string_view text) {
  static constexpr std::pair<unsigned, const char*> kNames[] = {{0xA0, "a no-break space"},
                                                                {0x2007, "a figure space"},
                                                                {0x2009, "a thin space"},
                                                                {0x200B, "a zero-width space"},
                                                                {0x202F, "a narrow no-break space"},
                                                                {0xFEFF, "a byte order mark"}};
  // Everything before the byte found is printable ASCII, so in valid UTF-8 it is the first byte of
  // its character, which codeAt needs.
  const auto found = std::find_if(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x7F;
  });
  if (found == text.end()) {
    return "";
  }
  const unsigned code = codeAt(text, static_cast<std::size_t>(found - text.begin()));
  // A general description first, replaced below when the table knows the character: U+00E9 stays
  // "no ASCII", U+00A0 becomes "a no-break space".
  const char* name = code < 0x20 || code == 0x7F ? "a control character" : "no ASCII";
  for (const auto& [known, words] : kNames) {
    name = known == code ? words : name;
  }
  char said[64];
  std::snprintf(said, sizeof said, "U+%04X, %s, is in it", code, name);
  return said;
}

// The text as a line's fault shows it, with the character in it that is out of place.
std::string quoted(std::string_view text) {
  const std::string strange = strangeOf(text);
  return "'" + std::string(text) + "'" + (strange.empty() ? "" : " (" + strange + ")");
}

// A number of digits below limit, without a leading zero; -1 for anything else.
int smallNumber(std::string_view digits, int limit) {
  // Four digits at most, so the sum below cannot overflow. Refusing a leading zero leaves each
  // number one spelling: "7" is read, "07" is not.
  if (digits.empty() || digits.size() > 4 || (digits[0] == '0' && digits.size() > 1)) {
    return -1;
  }
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return -1;
    }
    number = number * 10 + (c - '0');
  }
  return number < limit ? number : -1;
}

// Decimal text, digits with at most one '.' among them, without a sign; false for anything else.
// Read by hand: the C library's reading follows the locale, whose decimal mark may be a comma.
bool readDecimal(std::string_view text, double& value) {
  // Wants a digit first, which rules out a sign, a bare point and ".5"; the length limit keeps the
  // number small.
  if (text.empty() || text[0] < '0' || text[0] > '9' || text.size() > 12) {
    return false;
  }
  double whole = 0;
  // Scale is also the state: once it is not 0, a second point matches no branch and is refused.
  // "12.5" goes 1, 12, then scale 1, then 0.1, which adds 0.5.
  double scale = 0;  // 0 before the point
  for (const char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        whole = whole * 10 + (c - '0');
      } else {
        scale /= 10;
        whole += (c - '0') * scale;
      }
    } else {
      return false;
    }
  }
  value = whole;
  // A point with no digit after it, as in "5.", is refused, though value has been written by then;
  // callers use it only on true.
  return text.back() != '.';
}

// A percentage, "30%" or "30", as a fraction.
bool readPercent(std::string_view text, double& fraction) {
  // A lone "%" leaves an empty text, which readDecimal refuses. There is no upper limit here:
  // "150%" gives 1.5, and the caller checks the range.
  if (!text.empty() && text.back() == '%') {
    text.remove_suffix(1);
  }
  double percent = 0;
  if (!readDecimal(text, percent)) {
    return false;
  }
  fraction = percent / 100;
  return true;
}

// Whether a word could be read as an input, which a controller's name must not be. The wide limit
// takes in numbers that no controller reaches, such as button9999, so whether a name is allowed
// does not depend on how many buttons there are.
bool isInputWord(std::string_view word) {
  const auto numbered = [word](std::string_view prefix) {
    return word.size() > prefix.size() && word.substr(0, prefix.size()) == prefix &&
           smallNumber(word.substr(prefix.size()), 10000) >= 0;
  };
  if (numbered("axis") || numbered("button") || numbered("hat")) {
    return true;
  }
  return std::any_of(kGamepadLayout.begin(), kGamepadLayout.end(), [word](const auto& channel) {
    // Some places in the layout have no name, and comparing a string_view with a null pointer
    // would be undefined.
    return channel.name != nullptr && word == channel.name;
  });
}

// The characters allowed leave out '.', which parts a controller from its input, and '"', '#', '='
// and spaces, which have a meaning in a line. The first being a letter keeps a prefixed input from
// looking like a constant.
bool isControllerName(std::string_view name) {
  if (name.empty() || name.size() > 32 ||
      !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// Where the line that starts at start ends, and where the next one starts: a line ends at LF, at
// CR LF, and at a CR alone, as old editors of the Mac save it.
std::pair<std::size_t, std::size_t> lineFrom(std::string_view text, std::size_t start) {
  // Without a line end, end is the text's size and the next start lies one past it, which ends the
  // callers' loops. "a\r\nb" gives 1 and 3, so CR LF counts as one line end, not two.
  const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
  const bool crlf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
  return {end, end + (crlf ? 2 : 1)};
}

// Counts with the same lineFrom as readProfile, so both number lines alike. A position on a line's
// end belongs to the line it closes.
int lineAt(std::string_view text, std::size_t at) {
  int line = 1;
  for (std::size_t start = 0; start < text.size();) {
    const auto [end, next] = lineFrom(text, start);
    if (at <= end) {
      break;
    }
    start = next;
    ++line;
  }
  return line;
}

// The line up to its comment: a '#' starts one, but not inside double quotes ("Pad #2").
std::string_view withoutComment(std::string_view line) {
  // There is no escape for a quote: each one flips the state. After an unclosed quote a '#' stays
  // in the line, and a controller line that starts its name with that quote is then refused for
  // it.
  bool inQuotes = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') {
      inQuotes = !inQuotes;
    } else if (line[at] == '#' && !inQuotes) {
      return line.substr(0, at);
    }
  }
  return line;
}

// Reads one profile; each method gives false after setting the fault's reason.
class Reader {
 public:
  // Keeps references only, so the context, the profile and the reason's string have to outlive the
  // Reader.
  Reader(const ProfileContext& context, Profile& profile, std::string& why)
      : context_(context), profile_(profile), why_(why) {}

  bool controllerLine(const std::vector<std::string_view>& left, std::string_view which) {
    // A rule already read holds a controller's index. The first controller line replaces the whole
    // list, which would make such an index mean another device.
    if (!profile_.rules.empty()) {
      return fail("the controller lines come before the channels' lines");
    }
    if (left.size() < 2) {
      return fail("a controller line is: controller NAME [optional] [gamepad] = WHICH");
    }
    ProfileController controller;
    const std::string_view name = left[1];
    // Besides the inputs' names, the words that open a line or a switch are refused, so that a
    // name never reads as one of them.
    if (!isControllerName(name) || isInputWord(name) || name == "controller" || name == "toggle" ||
        name == "select" || name == "step") {
      return fail(quoted(name) +
                  " is no name for a controller: a letter, then letters, digits, '_' or '-', "
                  "and no input's name");
    }
    if (controllerNamed(name) >= 0) {
      return fail("controller " + std::string(name) + " is named twice");
    }
    controller.name = std::string(name);
    for (std::size_t i = 2; i < left.size(); ++i) {
      // A word given a second time fails its test because its flag is already set, and so falls
      // through to the fault.
      if (left[i] == "optional" && !controller.optional) {
        controller.optional = true;
      } else if (left[i] == "gamepad" && !controller.gamepad) {
        controller.gamepad = true;
      } else {
        return fail(quoted(left[i]) + " is not optional or gamepad, or is given twice");
      }
    }
    if (!which.empty() && which.front() == '"') {
      // Quotes keep a name whole that holds a '#' (Windows' "XInput Controller #1").
      if (which.size() < 2 || which.back() != '"') {
        return fail("the name in quotes has no closing quote: " + std::string(which));
      }
      which = which.substr(1, which.size() - 2);
    }
    // Comes after the quotes are taken off, so that "" is refused as well as nothing at all.
    if (which.empty()) {
      return fail("controller " + controller.name +
                  " names no device: an index, a GUID, a path or a part of its name");
    }
    controller.which = std::string(which);
    // The gamepad setting of the context holds for every named controller; a line can add it but
    // not take it away.
    controller.gamepad = controller.gamepad || context_.gamepad;
    // Runs once, on the first controller line: it drops the nameless entry that readProfile put
    // in. Later lines add to the list.
    if (!profile_.namesControllers) {
      profile_.controllers.clear();  // the named ones take the place of --device's
      profile_.namesControllers = true;
    }
    // Checked after the clearing, so the nameless entry does not count towards the limit.
    if (profile_.controllers.size() >= kMostControllers) {
      return fail("a profile names " + std::to_string(kMostControllers) + " controllers at most");
    }
    profile_.controllers.push_back(controller);
    return true;
  }

  bool channelLine(std::string_view channelText, const std::vector<std::string_view>& right,
                   std::string_view text, int line) {
    const int channel = channelNamed(channelText);
    if (channel < 0) {
      return fail(quoted(channelText) + " is no channel: they are " + kChannelNamesRange);
    }
    for (const ChannelRule& given : profile_.rules) {
      if (given.channel == channel) {
        return fail(std::string(channelText) + " is given twice (first on line " +
                    std::to_string(given.line) + ")");
      }
    }
    if (channel >= context_.channels) {
      return fail(std::string(channelText) + " is not sent with --channels " +
                  std::to_string(context_.channels));
    }
    if (right.empty()) {
      return fail(std::string(channelText) + " is given no input");
    }
    ChannelRule rule;
    rule.channel = channel;
    rule.line = line;
    rule.text = std::string(text);
    // Has to be set before any of the readers below runs, since they name the channel in their
    // faults through it.
    channelName_ = std::string(channelText);
    const std::string_view first = right[0];
    bool ok = false;
    // A digit in front can only mean a constant, because inputs and controllers' names start with
    // a letter.
    if (first[0] >= '0' && first[0] <= '9') {
      ok = constant(right, rule);
    } else if (first == "select") {
      ok = select(right, rule);
    } else if (first == "step") {
      ok = step(right, rule);
    } else if (first == "toggle") {
      rule.kind = ChannelRule::Kind::Toggle;
      // The kind is set before curve runs, as curve looks at it to decide whether half and
      // accumulate are allowed. The curve's words start after the button, at index 2.
      ok = right.size() < 2 ? fail("toggle is given no button")
                            : pressable(right[1], "toggle", rule.input) && curve(right, 2, rule);
    } else {
      // Any other first word is an input, and the rule keeps the kind it was made with.
      ok = input(first, rule.input) && curve(right, 1, rule);
    }
    if (!ok) {
      return false;
    }
    // Only a rule that was read to its end is added, so a field that a reader filled before
    // failing never reaches the profile.
    profile_.rules.push_back(std::move(rule));
    return true;
  }

  // Gives false so that a caller can return it directly. In the methods that return an int, that
  // false becomes 0, their sign for a fault already reported.
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  static constexpr std::size_t kMostControllers = 8;

 private:
  int controllerNamed(std::string_view name) const {
    for (std::size_t i = 0; i < profile_.controllers.size(); ++i) {
      // Until a controller line is read, the list holds one entry with an empty name, which the
      // empty prefix of ".axis0" would match without the test of namesControllers.
      if (profile_.namesControllers && profile_.controllers[i].name == name) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  bool constant(const std::vector<std::string_view>& right, ChannelRule& rule) {
    rule.kind = ChannelRule::Kind::Constant;
    // readChannelValue is handed why_ for its reason, so the result is passed on without a call of
    // fail.
    if (!readChannelValue(channelName_, right[0], "value", rule.constant, why_)) {
      return false;
    }
    if (right.size() > 1) {
      return fail("a constant takes nothing after it: " + quoted(right[1]));
    }
    return true;
  }

  // "values V V ..." from right[at], each 1000..2000, as many as wanted (at least two).
  bool values(const std::vector<std::string_view>& right, std::size_t at, const char* kind,
              std::size_t wanted, ChannelRule& rule) {
    if (at >= right.size() || right[at] != "values") {
      return fail(std::string(kind) + " has no values: VALUE VALUE... after the word values");
    }
    // Starts after the word "values" and takes all the rest of the line, so nothing can follow the
    // values.
    for (++at; at < right.size(); ++at) {
      std::uint16_t value = 0;
      if (!readChannelValue(channelName_, right[at], "value", value, why_)) {
        return false;
      }
      rule.values.push_back(value);
    }
    if (rule.values.size() < 2) {
      return fail(std::string(kind) + " has " + std::to_string(rule.values.size()) +
                  " value(s): a switch has two positions at least");
    }
    // step passes 0 for wanted, as its single button may go through any number of values from two
    // up.
    if (wanted != 0 && rule.values.size() != wanted) {
      return fail(std::string(kind) + " has " + std::to_string(wanted) + " buttons and " +
                  std::to_string(rule.values.size()) + " values: one value for each button");
    }
    return true;
  }

  bool select(const std::vector<std::string_view>& right, ChannelRule& rule) {
    rule.kind = ChannelRule::Kind::Select;
    std::size_t at = 1;
    // Leaves at on the word "values", or past the end when there is none, which the call of values
    // below then reports.
    for (; at < right.size() && right[at] != "values"; ++at) {
      ProfileInput button;
      if (!pressable(right[at], "select", button)) {
        return false;
      }
      // With this settled first, the search for a repeated button need not compare controllers.
      if (!rule.buttons.empty() && button.controller != rule.buttons[0].controller) {
        return fail("select's buttons are all on one controller");
      }
      // A button named twice would choose two values, the first of which could never be had.
      for (const ProfileInput& given : rule.buttons) {
        if (given.kind == button.kind && given.index == button.index &&
            given.direction == button.direction) {
          return fail("select names " + std::string(right[at]) +
                      " twice: each of its buttons chooses one value");
        }
      }
      rule.buttons.push_back(button);
    }
    if (rule.buttons.size() < 2) {
      return fail("select has " + std::to_string(rule.buttons.size()) +
                  " button(s): a switch of buttons has two at least (step steps with one)");
    }
    // The first button stands as the rule's input too, so the switch's controller is found in the
    // same field as for the other kinds.
    rule.input = rule.buttons[0];
    return values(right, at, "select", rule.buttons.size(), rule);
  }

  bool step(const std::vector<std::string_view>& right, ChannelRule& rule) {
    rule.kind = ChannelRule::Kind::Step;
    // Catches "step values 1000 2000", which would otherwise be reported as a wrong input called
    // values.
    if (right.size() < 2 || right[1] == "values") {
      return fail("step is given no button");
    }
    return pressable(right[1], "step", rule.input) && values(right, 2, "step", 0, rule);
  }

  // A button or a hat's direction, for a switch.
  bool pressable(std::string_view text, const char* kind, ProfileInput& found) {
    // input has already given the reason when it fails. Any input it accepts is then narrowed to
    // those that are either pressed or not, since an axis has no press to count.
    if (!input(text, found)) {
      return false;
    }
    if (found.kind != ProfileInput::Kind::Button &&
        found.kind != ProfileInput::Kind::HatDirection) {
      return fail(std::string(kind) + " takes a button or a hat's direction, not " + quoted(text));
    }
    return true;
  }

  // The controller that "NAME." before an input names, into found, and the rest of the text
  // after it; false after saying that it names none. Without a name, the first controller.
  bool controllerOf(std::string_view text, ProfileInput& found, std::string_view& rest) {
    rest = text;
    // The first dot decides: "pad.hat0.up" gives controller pad and the rest "hat0.up".
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      return true;
    }
    const std::string_view prefix = text.substr(0, dot);
    const int controller = controllerNamed(prefix);
    if (controller >= 0) {
      found.controller = controller;
      rest = text.substr(dot + 1);
      return true;
    }
    // Tested after the controllers, so one named "hatch" is still found. A name such as hat0
    // cannot be a controller's, because isInputWord refuses it.
    if (prefix.substr(0, 3) == "hat") {
      return true;  // hat0.up: a hat's direction of the first controller
    }
    std::string named;
    for (const ProfileController& each : profile_.controllers) {
      named += (named.empty() ? "" : ", ") + each.name;
    }
    return fail(quoted(prefix) + " names no controller" +
                (profile_.namesControllers ? ": the profile names " + named
                                           : ": the profile has no controller lines"));
  }

  // A gamepad's name for one of its controls (leftx, a): into found, true; -1 for none of them;
  // false after saying that it goes only with a gamepad.
  int gamepadNamed(std::string_view rest, bool gamepad, ProfileInput& found) {
    // Three results share one int: 1 found, 0 a fault already told, -1 not a gamepad's name, which
    // lets input try the other forms.
    for (std::size_t channel = 0; channel < kGamepadLayout.size(); ++channel) {
      const GamepadChannel& control = kGamepadLayout[channel];
      if (control.name == nullptr || rest != control.name) {
        continue;
      }
      if (!gamepad) {
        return fail(quoted(rest) +
                    " is a gamepad's name: it goes with --gamepad, or with gamepad on its "
                    "controller's line");
      }
      // The layout lists the axes first and the buttons after them, and a button's index counts
      // from the first button. inputName adds kAxisChannels back to find the name again.
      found.index = static_cast<int>(channel < kAxisChannels ? channel : channel - kAxisChannels);
      found.kind = control.control == GamepadControl::Trigger  ? ProfileInput::Kind::Trigger
                   : control.control == GamepadControl::Button ? ProfileInput::Kind::Button
                                                               : ProfileInput::Kind::Axis;
      return 1;
    }
    return -1;
  }

  // "axisN" or "buttonN" below the limit a controller of its kind has: into found, 1; -1 for
  // text of neither form; 0 after saying that the number is past the limit.
  int numbered(std::string_view text, std::string_view rest, bool gamepad, ProfileInput& found) {
    // Anything that does not start with "axis" is tried as a button, and the next test turns away
    // text that is neither.
    const bool axis = rest.substr(0, 4) == "axis";
    const std::string_view prefix = axis ? "axis" : "button";
    if (rest.size() <= prefix.size() || rest.substr(0, prefix.size()) != prefix) {
      return -1;
    }
    const int limit = axis ? (gamepad ? 6 : ControllerInputs::kMostAxes)
                           : (gamepad ? kButtonChannels : ControllerInputs::kMostButtons);
    // On a gamepad "axis5" is the last axis under the limit of 6; "axis6" and "axis05" both come
    // back as -1 and get the same fault.
    const int number = smallNumber(rest.substr(prefix.size()), limit);
    if (number < 0) {
      return fail(quoted(text) + " is no " + (axis ? "axis" : "button") +
                  " a profile reads: " + std::string(prefix) + "0.." + std::string(prefix) +
                  std::to_string(limit - 1) + (gamepad ? " on a gamepad" : ""));
    }
    found.index = number;
    // A trigger given by number becomes the same kind of input as one given by name, so it rests
    // at the low end. The layout is looked up only for an axis, as a button's number would point
    // at the wrong entry.
    const bool trigger =
        axis && gamepad &&
        kGamepadLayout[static_cast<std::size_t>(number)].control == GamepadControl::Trigger;
    found.kind = !axis     ? ProfileInput::Kind::Button
                 : trigger ? ProfileInput::Kind::Trigger
                           : ProfileInput::Kind::Axis;
    return 1;
  }

  bool input(std::string_view text, ProfileInput& found) {
    // Clears what an earlier attempt may have left; the controller then stays at the first one
    // unless a prefix names another.
    found = {};
    std::string_view rest;
    if (!controllerOf(text, found, rest)) {
      return false;
    }
    // The list is never empty here: it holds either the nameless entry from readProfile or the
    // controllers that were named.
    const bool gamepad = profile_.controllers[static_cast<std::size_t>(found.controller)].gamepad;
    int got = gamepadNamed(rest, gamepad, found);
    if (got < 0) {
      got = numbered(text, rest, gamepad, found);
    }
    // 1 is an input and 0 a fault already told; only -1 goes on to the hats.
    if (got >= 0) {
      return got == 1;
    }
    if (rest.substr(0, 3) == "hat") {
      if (gamepad) {
        return fail(quoted(text) +
                    ": a gamepad has no hat; its D-pad is dpup, dpdown, dpleft and dpright");
      }
      return hat(text, rest.substr(3), found);
    }
    return fail(quoted(text) +
                " is no input: an axis (axis0), a button (button0), a hat's direction "
                "(hat0.up), a hat as an axis (hat0.x)" +
                (gamepad ? ", a gamepad's name (leftx, a)" : "") + ", or a value 1000..2000");
  }

  bool hat(std::string_view text, std::string_view rest, ProfileInput& found) {
    const std::size_t dot = rest.find('.');
    // For "hat0.up" the text here is "0.up": hat 0, then "up". Without a dot, substr takes the
    // whole text, and the test below refuses it.
    const int hat = smallNumber(rest.substr(0, dot), ControllerInputs::kMostHats);
    if (dot == std::string_view::npos || hat < 0) {
      return fail(quoted(text) + " is no hat's input: hat0..hat" +
                  std::to_string(ControllerInputs::kMostHats - 1) +
                  ", then .up, .down, .left, .right, .x or .y");
    }
    static constexpr std::pair<std::string_view, std::uint8_t> kDirections[] = {
        {"up", kHatUp}, {"right", kHatRight}, {"down", kHatDown}, {"left", kHatLeft}};
    const std::string_view which = rest.substr(dot + 1);
    found.index = hat;
    // Each word stands for one direction, so direction holds a single bit; there is no word for a
    // diagonal.
    for (const auto& [name, mask] : kDirections) {
      if (which == name) {
        found.kind = ProfileInput::Kind::HatDirection;
        found.direction = mask;
        return true;
      }
    }
    if (which == "x" || which == "y") {
      found.kind = which == "x" ? ProfileInput::Kind::HatX : ProfileInput::Kind::HatY;
      return true;
    }
    return fail(quoted(text) +
                " is no hat's input: after the hat, .up, .down, .left, .right, "
                ".x or .y");
  }

  // What the curve's words of one line have read so far.
  struct CurveReading {
    const std::vector<std::string_view>& right;
    std::size_t at;  // the word after the one being read: its value, where it takes one
    ChannelRule& rule;
    bool axis;  // the line's input is an axis, which half and accumulate need
    // Kept apart from the curve until all words are read, because the centre can be checked only
    // against the final ends.
    int offset = 0;
    bool hasValue() const { return at < right.size(); }
    // Empty when the line has ended, so a reader may look at it before it asks hasValue.
    std::string_view value() const { return hasValue() ? right[at] : std::string_view(); }
  };
  using CurveWordReader = bool (Reader::*)(const std::string_view word, CurveReading& reading);
  struct CurveWord {
    const char* word;
    CurveWordReader read;
  };
  // The size has to equal the number of rows in the definition. Were it larger, the spare rows
  // would hold null words, which curve would compare with the line's word.
  static const CurveWord kCurveWords[8];

  // The words as the fault of an unknown one lists them, made of the table.
  static std::string curveWords() {
    std::string words;
    for (const CurveWord& each : kCurveWords) {
      words += (words.empty() ? "" : ", ") + std::string(each.word);
    }
    return words;
  }

  bool reverse(std::string_view, CurveReading& reading) {
    // Takes no value, so the reading's position stays on the next word.
    reading.rule.curve.reverse = true;
    return true;
  }

  // half and accumulate, a throttle on a spring stick, one of them.
  bool throttle(std::string_view word, CurveReading& reading, Curve::Throttle kind) {
    Curve& curve = reading.rule.curve;
    if (!reading.axis) {
      return fail(std::string(word) + " goes with an axis");
    }
    // curve refuses a repeated word before it gets here, so a throttle already set comes from the
    // other of the two words.
    if (curve.throttle != Curve::Throttle::None) {
      return fail("half and accumulate do not go together");
    }
    curve.throttle = kind;
    return true;
  }

  bool half(std::string_view word, CurveReading& reading) {
    return throttle(word, reading, Curve::Throttle::UpperHalf);
  }

  bool accumulate(std::string_view word, CurveReading& reading) {
    if (!throttle(word, reading, Curve::Throttle::Accumulator)) {
      return false;
    }
    Curve& curve = reading.rule.curve;
    std::string_view seconds = reading.value();
    // "2s" and "2" mean the same; a lone "s" leaves nothing and is refused as no number.
    if (!seconds.empty() && seconds.back() == 's') {
      seconds.remove_suffix(1);
    }
    if (!reading.hasValue() || !readDecimal(seconds, curve.seconds)) {
      return fail(
          "accumulate takes the seconds from the lowest value to the highest: accumulate 2");
    }
    if (curve.seconds < 0.1 || curve.seconds > 600) {
      return fail("accumulate " + std::string(reading.value()) + " is outside 0.1..600 seconds");
    }
    // Steps past the value, so that curve goes on with the next word. Each reader that takes a
    // value does this once it is accepted.
    ++reading.at;
    return true;
  }

  // A percentage for word, as a fraction; false after saying what it takes.
  bool percent(std::string_view word, CurveReading& reading, double& fraction) {
    if (!reading.hasValue() || !readPercent(reading.value(), fraction)) {
      return fail(std::string(word) + " takes a percentage: " + std::string(word) + " 10%");
    }
    ++reading.at;
    return true;
  }

  // expo and weight, each 0..100%.
  bool portion(std::string_view word, CurveReading& reading) {
    // Taken before percent moves the position, after which value() would show the next word in the
    // fault.
    const std::string_view value = reading.value();
    double fraction = 0;
    if (!percent(word, reading, fraction)) {
      return false;
    }
    // Only the upper end needs a test, as readDecimal accepts no sign. One reader serves both
    // words, and the word picks the field to fill.
    if (fraction > 1) {
      return fail(std::string(word) + " " + std::string(value) + " is outside 0..100%");
    }
    (word == "expo" ? reading.rule.curve.expo : reading.rule.curve.weight) = fraction;
    return true;
  }

  bool deadband(std::string_view word, CurveReading& reading) {
    const std::string_view value = reading.value();
    double fraction = 0;
    if (!percent(word, reading, fraction)) {
      return false;
    }
    // At 100% no travel would be left outside the deadband to stretch, and deadbandTravel asks for
    // a fraction below 1.
    if (fraction >= 1) {
      return fail("deadband " + std::string(value) + " leaves no travel: it is below 100%");
    }
    reading.rule.curve.deadband = fraction;
    // A following word other than radial stays unread for curve. radial is handled here because it
    // means something only right after a deadband's percentage.
    return !reading.hasValue() || reading.value() != "radial" || radial(reading);
  }

  // "radial INPUT" after a deadband: the other axis of the stick, on the same controller.
  bool radial(CurveReading& reading) {
    ChannelRule& rule = reading.rule;
    // The position is on "radial" itself. In "axis0 deadband 5% radial axis1" that is index 3, the
    // partner is index 4, and reading goes on at 5.
    if (reading.at + 1 >= reading.right.size()) {
      return fail("radial takes the stick's other axis");
    }
    if (!input(reading.right[reading.at + 1], rule.partner)) {
      return false;
    }
    // Both have to be plain axes: a trigger, a hat or a toggle's button has no second axis that
    // gives a distance from the centre.
    if (rule.partner.controller != rule.input.controller ||
        rule.partner.kind != ProfileInput::Kind::Axis ||
        rule.input.kind != ProfileInput::Kind::Axis) {
      return fail(
          "radial goes with an axis, and takes the other axis of its stick, on the same "
          "controller");
    }
    rule.curve.radial = true;
    reading.at += 2;
    return true;
  }

  bool offset(std::string_view, CurveReading& reading) {
    const std::string_view value = reading.value();
    const bool negative = !value.empty() && value[0] == '-';
    // The sign is taken off by hand, as smallNumber reads digits only: "-20" gives 20, negated
    // below. A second sign, as in "+-5", is refused.
    const std::string_view digits =
        !value.empty() && (value[0] == '-' || value[0] == '+') ? value.substr(1) : value;
    // The limit lies far above 500 so that "600" is told it is out of range, while "abc" is told
    // that a whole number is wanted.
    const int magnitude = smallNumber(digits, 10000);
    if (!reading.hasValue() || magnitude < 0) {
      return fail("offset takes a whole number: offset -20");
    }
    if (magnitude > 500) {
      return fail("offset " + std::string(value) + " is outside -500..500");
    }
    reading.offset = negative ? -magnitude : magnitude;
    ++reading.at;
    return true;
  }

  bool ends(std::string_view, CurveReading& reading) {
    Curve& curve = reading.rule.curve;
    const std::string_view value = reading.value();
    const std::size_t dots = value.find("..");
    if (!reading.hasValue() || dots == std::string_view::npos) {
      return fail("ends takes the lowest and highest values sent: ends 1100..1900");
    }
    // "1100..1900" has its dots at 4, so the ends are the first four characters and those from 6
    // on.
    if (!readChannelValue(channelName_, value.substr(0, dots), "lowest end", curve.lowest, why_) ||
        !readChannelValue(channelName_, value.substr(dots + 2), "highest end", curve.highest,
                          why_)) {
      return false;
    }
    // Equal ends are refused too, with a reason of their own, since the channel could then send
    // one value only.
    if (curve.lowest >= curve.highest) {
      return fail("ends " + std::string(value) +
                  (curve.lowest > curve.highest ? " are reversed: the lowest comes first"
                                                : " leave no travel"));
    }
    ++reading.at;
    return true;
  }

  // The curve's words from right[at] on, each once, each read by its reader in kCurveWords.
  bool curve(const std::vector<std::string_view>& right, std::size_t at, ChannelRule& rule) {
    // Triggers and a hat's x and y count as axes here. A toggle never does, whatever its words.
    const bool axis = rule.kind == ChannelRule::Kind::Shaped &&
                      rule.input.kind != ProfileInput::Kind::Button &&
                      rule.input.kind != ProfileInput::Kind::HatDirection;
    CurveReading reading{right, at, rule, axis};
    std::vector<std::string_view> given;
    while (reading.at < right.size()) {
      // Moves on before the reader is called, so the reader finds its value, if it takes one, at
      // reading.at.
      const std::string_view word = right[reading.at++];
      // Only the curve's words are remembered, not their values, so "expo 30% weight 30%" is no
      // repetition.
      if (std::find(given.begin(), given.end(), word) != given.end()) {
        return fail(std::string(word) + " is given twice");
      }
      given.push_back(word);
      const auto found = std::find_if(std::begin(kCurveWords), std::end(kCurveWords),
                                      [word](const CurveWord& each) { return word == each.word; });
      if (found == std::end(kCurveWords)) {
        return fail(word == "radial"
                        ? std::string("radial follows deadband P%: deadband 5% radial axis1")
                        : quoted(word) + " is no curve's word: they are " + curveWords());
      }
      if (!(this->*found->read)(word, reading)) {
        return false;
      }
    }
    Curve& curve = rule.curve;
    // Done after the last word, because offset and ends may come in either order. "offset 200 ends
    // 1000..1600" puts the centre at 1700 and is refused. So is "ends 1600..2000" alone, whose
    // centre would stay at 1500, below the lowest end.
    const int centre = kChannelNeutral + reading.offset;
    if (centre < curve.lowest || centre > curve.highest) {
      return fail("offset " + std::to_string(reading.offset) + " puts the centre at " +
                  std::to_string(centre) + ", outside the ends " + std::to_string(curve.lowest) +
                  ".." + std::to_string(curve.highest));
    }
    curve.centre = static_cast<std::uint16_t>(centre);
    return true;
  }

  const ProfileContext& context_;
  Profile& profile_;
  std::string& why_;
  std::string channelName_;  // the line's channel, as written
};

// The curve's words, in the order the guide gives them; each is read by its reader.
const Reader::CurveWord Reader::kCurveWords[8] = {
    {"reverse", &Reader::reverse}, {"deadband", &Reader::deadband},    {"expo", &Reader::portion},
    {"weight", &Reader::portion},  {"offset", &Reader::offset},        {"ends", &Reader::ends},
    {"half", &Reader::half},       {"accumulate", &Reader::accumulate}};

}  // namespace

// On false the profile may hold the controllers and rules of the lines before the faulty one, so
// it is to be used only on true.
bool readProfile(std::string_view text, const ProfileContext& context, Profile& profile,
                 ProfileFault& fault) {
  profile = {};
  // One nameless controller comes first, so that a profile without controller lines has an index 0
  // for its inputs to refer to.
  profile.controllers.push_back({"", "", false, context.gamepad});
  fault = {};
  // The text is UTF-8 as TextDecoder makes it, whatever form its file was saved in; one that
  // holds a zero byte is no text.
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
    // Found before any line is parsed, so this fault wins over one on an earlier line.
    fault = {lineAt(text, zero), TextDecoder::kNoText};
    return false;
  }
  Reader reader(context, profile, fault.why);
  int line = 0;
  for (std::size_t start = 0; start < text.size();) {
    const auto [end, next] = lineFrom(text, start);
    std::string_view content = text.substr(start, end - start);
    // Start and line move on before the blank lines are skipped, so that these count in the
    // numbers given in faults.
    start = next;
    ++line;
    // The comment goes first; the spaces that stood before its '#' are then trimmed off as well.
    content = trimmed(withoutComment(content));
    if (content.empty()) {
      continue;
    }
    // Only the first '=' splits the line, so a device's name on the right may hold another.
    // Without one, leftText is the whole line.
    const std::size_t equals = content.find('=');
    const std::string_view leftText = trimmed(content.substr(0, equals));
    const std::string_view rightText =
        equals == std::string_view::npos ? std::string_view() : trimmed(content.substr(equals + 1));
    const std::vector<std::string_view> left = words(leftText);
    bool ok = false;
    if (!left.empty() && left[0] == "controller") {
      // A missing '=' is told apart from an empty right side, which controllerLine reports as a
      // controller that names no device.
      ok = equals == std::string_view::npos
               ? reader.fail("a controller line is: controller NAME [optional] [gamepad] = WHICH")
               : reader.controllerLine(left, rightText);
    } else if (equals == std::string_view::npos) {
      ok = reader.fail(quoted(content) + " is not CHANNEL = INPUT or controller NAME = WHICH");
    } else if (left.size() != 1) {
      ok = reader.fail(quoted(leftText) + " is not one channel: they are " + kChannelNamesRange);
    } else {
      // The right side goes in twice: cut into words for reading, and whole to be kept as the
      // rule's text.
      ok = reader.channelLine(left[0], words(rightText), rightText, line);
    }
    if (!ok) {
      fault.line = line;
      return false;
    }
  }
  return true;
}

std::string inputName(const Profile& profile, const ProfileInput& input) {
  const ProfileController& controller =
      profile.controllers[static_cast<std::size_t>(input.controller)];
  // The nameless controller gives no prefix: "axis0", where a controller named pad gives
  // "pad.axis0".
  std::string name = controller.name.empty() ? "" : controller.name + ".";
  switch (input.kind) {
    case ProfileInput::Kind::Axis:
    case ProfileInput::Kind::Trigger:
      // A gamepad's control is shown by its name in the layout even when the profile gave it by
      // number.
      return name + (controller.gamepad ? kGamepadLayout[static_cast<std::size_t>(input.index)].name
                                        : "axis" + std::to_string(input.index));
    case ProfileInput::Kind::Button:
      return name +
             (controller.gamepad
                  ? kGamepadLayout[static_cast<std::size_t>(input.index + kAxisChannels)].name
                  : "button" + std::to_string(input.index));
    case ProfileInput::Kind::HatDirection: {
      // "left" stands for whatever is not one of the other three; the reader stores only the four
      // single directions.
      const char* direction = input.direction == kHatUp      ? "up"
                              : input.direction == kHatRight ? "right"
                              : input.direction == kHatDown  ? "down"
                                                             : "left";
      return name + "hat" + std::to_string(input.index) + "." + direction;
    }
    case ProfileInput::Kind::HatX:
      return name + "hat" + std::to_string(input.index) + ".x";
    case ProfileInput::Kind::HatY:
      return name + "hat" + std::to_string(input.index) + ".y";
  }
  // Each kind listed above returns by itself, so this is reached only with a value outside the
  // list.
  return name;
}

}  // namespace joystick_udp
