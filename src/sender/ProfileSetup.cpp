/*
 * Takes a profile from file to run: loadProfile() reads the whole text, has it parsed, and checks
 * it against the command line. controllerChoices() then turns its controllers into the reader's
 * choices, and the two say functions print what it does. The order of profile.controllers ties
 * these together: the same position picks the shaper's reach, the choice and the matched joystick.
 */
#include "sender/ProfileSetup.h"

#include <string>

#include "console/Console.h"
#include "frame/ChannelNames.h"
#include "profile/CurvePlot.h"
#include "record/FileAccess.h"
#include "sender/CommandLine.h"
#include "text/TextDecoder.h"

namespace joystick_udp {

namespace {

// Far above any profile a person writes: a file past it is no profile.
constexpr std::size_t kLongestProfile = 1 << 20;

// On false, why holds the reason and text may hold part of the file, so the caller must not parse
// it.
bool readWhole(const char* path, std::string& text, std::string& why) {
  InputFile file;
  if (!file.open(path, why)) {
    return false;
  }
  if (file.stream()) {
    why = "a profile is a file, read from its start";
    return false;
  }
  // Saved as UTF-16 (Windows' "Unicode"), it reads as UTF-8.
  TextDecoder decoder;
  // One decoder serves all pieces, because a character can be split between two reads. The read
  // that returns 0 bytes is still passed on, marked as the end, so that the decoder can finish
  // what it holds.
  char piece[4096];
  char decoded[TextDecoder::room(sizeof piece)];
  for (;;) {
    const long got = file.read(piece, sizeof piece, why);
    if (got < 0) {
      return false;
    }
    text.append(decoded, decoder.decode(piece, static_cast<std::size_t>(got), decoded, got == 0));
    if (got == 0) {
      return true;
    }
    // Tested after each piece, so an oversized file is given up soon after the limit instead of
    // being read whole. It is the decoded text that counts, not the bytes in the file.
    if (text.size() > kLongestProfile) {
      why = "it is longer than a profile can be (1 MiB)";
      return false;
    }
  }
}

}  // namespace

bool loadProfile(const Settings& settings, Profile& profile) {
  std::string text;
  std::string why;
  if (!readWhole(settings.profile, text, why)) {
    sayLine(ConsoleStream::Error, "Cannot read profile %s: %s", settings.profile, why.c_str());
    return false;
  }
  ProfileFault fault;
  if (!readProfile(text, {settings.joystick.gamepad, settings.channels}, profile, fault)) {
    sayLine(ConsoleStream::Error, "%s line %d: %s", settings.profile, fault.line,
            fault.why.c_str());
    return false;
  }
  // Can be tested only after the parse, which is what tells whether the profile names its
  // controllers; --device would then compete with the names.
  if (profile.namesControllers && settings.joystick.device != nullptr) {
    sayLine(ConsoleStream::Error,
            "Option --device does not go with a profile that names its controllers, as %s does",
            settings.profile);
    return false;
  }
  return true;
}

std::vector<JoystickChoice> controllerChoices(const Profile& profile, const Shaper& shaper,
                                              const JoystickChoice& base) {
  std::vector<JoystickChoice> choices;
  for (std::size_t at = 0; at < profile.controllers.size(); ++at) {
    const ProfileController& controller = profile.controllers[at];
    JoystickChoice choice = base;
    // The strings are borrowed from the profile, so its controllers must not be changed while the
    // choices are in use. Without named controllers the command line's device and gamepad setting
    // stay.
    if (profile.namesControllers) {
      choice.device = controller.which.c_str();
      choice.label = controller.name.c_str();
      choice.optional = controller.optional;
      choice.gamepad = controller.gamepad;
    }
    // The position in the profile is also the shaper's number for the controller, so no entry may
    // be skipped or reordered here.
    const Shaper::Reach reach = shaper.reach(static_cast<int>(at));
    choice.readAxes = reach.axes;
    choice.readButtons = reach.buttons;
    choice.readHats = reach.hats;
    choices.push_back(choice);
  }
  return choices;
}

void sayShaping(const Settings& settings, const Profile& profile) {
  std::string channels;
  for (const ChannelRule& rule : profile.rules) {
    channels += (channels.empty() ? "" : ", ") + channelName(rule.channel);
  }
  sayLine(ConsoleStream::Output, "Shaping %s by %s",
          channels.empty() ? "no channel" : channels.c_str(), settings.profile);
}

void sayProfileList(const Settings& settings, const Profile& profile,
                    const std::vector<JoystickChoice>& choices, const std::vector<int>& matched) {
  sayLine(ConsoleStream::Output, "Profile %s:", settings.profile);
  for (std::size_t at = 0; at < choices.size(); ++at) {
    const JoystickChoice& choice = choices[at];
    // A label comes only with a device, as controllerChoices() sets both, so the device is not
    // tested in this branch. An optional controller reads "label (device, optional)".
    std::string who = choice.label != nullptr ? std::string(choice.label) + " (" + choice.device +
                                                    (choice.optional ? ", optional)" : ")")
                      : choice.device != nullptr ? std::string("--device ") + choice.device
                                                 : std::string("the first controller");
    // matched may be shorter than choices, or empty; a position past its end counts as no match.
    const int index = at < matched.size() ? matched[at] : -1;
    if (index >= 0) {
      sayLine(ConsoleStream::Output, "  %s: joystick %d", who.c_str(), index);
    } else {
      sayLine(ConsoleStream::Output, "  %s: no joystick present matches", who.c_str());
    }
  }
  // front() needs at least one controller, so it is used only where the profile names them. The
  // first one named feeds the channels that have no rule.
  const std::string first = profile.namesControllers ? profile.controllers.front().name + "'s"
                                                     : std::string("the controller's");
  sayLine(ConsoleStream::Output, "The channels no line gives: %s axes and buttons, as always",
          first.c_str());
  for (const ChannelRule& rule : profile.rules) {
    sayLine(ConsoleStream::Output, "%s = %s", channelName(rule.channel).c_str(), rule.text.c_str());
    for (const std::string& line : plotChannel(profile, rule)) {
      sayLine(ConsoleStream::Output, "%s", line.c_str());
    }
  }
}

}  // namespace joystick_udp
