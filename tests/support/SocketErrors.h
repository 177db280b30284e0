#pragma once

namespace joystick_udp {

// The codes the system reports for a refused and for an unreachable destination, and for a
// send that would have had to wait.
#ifdef _WIN32
inline constexpr int kRefusedError = 10013;      // WSAEACCES
inline constexpr int kUnreachableError = 10051;  // WSAENETUNREACH
inline constexpr int kWouldBlockError = 10035;   // WSAEWOULDBLOCK
#else
#include <cerrno>
inline constexpr int kRefusedError = EACCES;
inline constexpr int kUnreachableError = ENETUNREACH;
inline constexpr int kWouldBlockError = EAGAIN;
#endif

}  // namespace joystick_udp
