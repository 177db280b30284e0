#pragma once

#include <functional>
#include <string>
#include <vector>

namespace joystick_udp {

struct GuardSettings;

// The guard as a Windows service, in one small file per system: installed (or its command line
// replaced) and removed by the program itself, and run under the service manager, which starts
// it with the command line it was installed with. On Linux each says that the package's
// joystick-udp-guard.service is the way there, and returns 1.

// The service's name, as sc and the Services window show it.
inline constexpr const char* kServiceName = "joystick-udp-guard";

// Runs run() as the service that the service manager started, on the thread the manager gives
// it: says the service is running, makes the manager's stop and shutdown a stop of the run
// (Stop::request()), and says the service stopped, with run()'s status as its exit code (a
// status other than 0 is a failure, which the manager answers by starting it again). Returns
// run()'s status; 1 after saying why when the program was not started by the service manager.
int runAsService(const std::function<int()>& run);

// Installs the service (or replaces the command line of the one installed) that runs this program
// with --service and the rest of the command line (settings.restated), once checked() has found
// it good as the guard will (nothing is installed when it has not): starting with Windows, as
// LocalService, and started again 2 s after a failure, up to 20 times within a minute; then
// starts it, and watches its first start: a service that stops at once is taken away again (one
// that was installed before is left disabled), its reason said from its log. Its lines go to
// --log's file when one is given, else to joystick-udp-guard.log in a joystick-udp folder of
// ProgramData. Says what it did; returns the status.
int installService(const GuardSettings& settings, const std::function<bool()>& checked);

// Stops the service when it runs and removes it; says so, and returns the status.
int removeService();

}  // namespace joystick_udp
