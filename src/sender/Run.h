#pragma once

namespace joystick_udp {

// The whole sender: reads the command line, then streams the controller's frames (or a
// recording's) until the run ends, in one place, however it ends: the controller unplugged
// (without --reconnect), the recording over or at fault, or a stop from outside. Returns the exit
// status: 0 after a run that ended, 1 when called wrongly, when the destination can never be sent
// to, when no controller or recording could be opened, and after a fault; a stop ends the process
// by the stop itself.
int run(int argc, char* argv[]);

}  // namespace joystick_udp
