/*
 * Answers the three logon calls through sayWindowsOnly(), with the option asked for and the Linux
 * service to use instead; leaveConsoleWindow() turns a status of 0 into true.
 */
#include "options/OptionValues.h"
#include "sender/Logon.h"

namespace joystick_udp {

namespace {
constexpr const char* kOnLinux =
    "the package's joystick-udp.service runs the sender, with its arguments in "
    "/etc/default/joystick-udp";
}  // namespace

int installLogon(const Settings&, const std::function<bool()>&) {
  return sayWindowsOnly("--install-logon", kOnLinux);
}

int removeLogon() { return sayWindowsOnly("--remove-logon", kOnLinux); }

bool leaveConsoleWindow() { return sayWindowsOnly("--no-window", kOnLinux) == 0; }

}  // namespace joystick_udp
