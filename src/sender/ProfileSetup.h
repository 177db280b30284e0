#pragma once

#include <vector>

#include "joystick/DeviceChoice.h"
#include "profile/Profile.h"
#include "profile/Shaper.h"

namespace joystick_udp {

struct Settings;

// What a run makes of --profile: the profile read from its file, the controllers it names as the
// joystick reader's choices, and what --list says of it. Each says its own faults, as the run's
// lines ("FILE line N: ...").

// Reads settings.profile into profile; false after saying why: the file cannot be read, a line is
// at fault, or --device is given beside controller lines.
bool loadProfile(const Settings& settings, Profile& profile);

// The reader's choices for the profile's controllers, from the command line's choice (--gamepad,
// --mappings, --hats): each as far as the shaper reads it. They point into the profile, which
// outlives them.
std::vector<JoystickChoice> controllerChoices(const Profile& profile, const Shaper& shaper,
                                              const JoystickChoice& base);

// Says which channels the profile shapes, as the run starts.
void sayShaping(const Settings& settings, const Profile& profile);

// For --list: which device each controller matched (matched, from JoystickReader::list, empty
// when SDL saw none), and what each channel the profile gives sends, drawn.
void sayProfileList(const Settings& settings, const Profile& profile,
                    const std::vector<JoystickChoice>& choices, const std::vector<int>& matched);

}  // namespace joystick_udp
