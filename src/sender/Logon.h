#pragma once

#include <functional>
#include <string>
#include <vector>

namespace joystick_udp {

struct Settings;

// The sender at the user's logon, on Windows, in one small file per system: a service runs in a
// session of its own, with no desktop and none of the user's input, so the sender starts with the
// user's session instead, from the Run key of the user's registry (Task Manager's Startup tab
// shows it), with --no-window, its lines in a log. On Linux each says that the package's
// joystick-udp.service is the way there, and fails.

// The name the start at logon goes by.
inline constexpr const char* kLogonName = "joystick-udp";

// Registers the start at logon of this program with the rest of the command line
// (settings.restated), adding --no-window, --reconnect (but with --replay) and --log
// (joystick-udp.log in a joystick-udp folder of the user's local application data) where they
// are not given, once checked() has found that command line good as the run will; nothing is
// registered when it has not. Replaces one registered before. Says what it did; returns the
// status.
int installLogon(const Settings& settings, const std::function<bool()>& checked);

// Removes the start at logon; says so; returns the status.
int removeLogon();

// --no-window: leaves the console window the program was started with, which closes once no
// program is left in it; the lines go only to the log from then on (leaveConsole()). false after
// saying why not.
bool leaveConsoleWindow();

}  // namespace joystick_udp
