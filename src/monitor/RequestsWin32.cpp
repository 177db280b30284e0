#include "monitor/Requests.h"

namespace joystick_udp {

Requests::Requests() = default;
Requests::~Requests() = default;

// Windows has no suspension of a console program, and the screen looks at its size itself.
void Requests::handleScreen() {}

bool Requests::takeSuspend() { return false; }
bool Requests::takeContinued() { return false; }
bool Requests::takeResized() { return false; }
void Requests::suspendNow() {}

}  // namespace joystick_udp
