#pragma once

namespace joystick_udp {

// Which controller to open, and how to read it. Of several, the first's gamepad mappings are
// loaded, and only the first's hats fill channels.
struct JoystickChoice {
  const char* device = nullptr;    // an index, GUID, path or part of a name; null for the first
  bool gamepad = false;            // through SDL's game controller layout
  const char* mappings = nullptr;  // a file of gamepad mappings to load first; may be null
  bool hats = false;               // hats fill the axis channels the axes leave free
  const char* label = nullptr;     // a profile's name for the controller, said in its lines
  bool optional = false;           // the frame goes on without it, its inputs at rest
  // How far each pass reads into its inputs, for a profile: its first axes, buttons and hats.
  int readAxes = 0;
  int readButtons = 0;
  int readHats = 0;
};

// How --device text names a controller: 32 hex digits are a GUID, another number an index,
// text that starts with '/' or '\' a device path, anything else a part of the name.
enum class DeviceKind { Index, Guid, Path, Name };

DeviceKind deviceKind(const char* which);

// Whether a controller with these properties is the one the text names. Name parts, GUIDs and
// paths compare without regard to case, for every letter (LetterCase.h); a null property never
// matches.
bool deviceMatches(const char* which, int index, const char* name, const char* guid,
                   const char* path);

}  // namespace joystick_udp
