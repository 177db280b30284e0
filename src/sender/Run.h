#pragma once

// The whole program: reads the command line, opens the joystick and streams its frames until it
// is unplugged. Returns the exit status: 0 after the joystick went away, 1 when called wrongly,
// when the destination can never be sent to or when no joystick could be opened.
int run(int argc, char* argv[]);
