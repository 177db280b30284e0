/*
 * Answers each service call by passing its option's name and the packaged unit's hint to
 * sayWindowsOnly(), whose result is the status; the callbacks are unnamed parameters and are not
 * run.
 */
#include "guard/Service.h"
#include "options/OptionValues.h"

namespace joystick_udp {

namespace {
constexpr const char* kOnLinux =
    "the package's joystick-udp-guard.service runs the guard, with its arguments in "
    "/etc/default/joystick-udp-guard";
}  // namespace

int runAsService(const std::function<int()>&) { return sayWindowsOnly("--service", kOnLinux); }

int installService(const GuardSettings&, const std::function<bool()>&) {
  return sayWindowsOnly("--install-service", kOnLinux);
}

int removeService() { return sayWindowsOnly("--remove-service", kOnLinux); }

}  // namespace joystick_udp
