#pragma once

// The codes the system reports for a refused and for an unreachable destination.
#ifdef _WIN32
inline constexpr int kRefusedError = 10013;      // WSAEACCES
inline constexpr int kUnreachableError = 10051;  // WSAENETUNREACH
#else
#include <cerrno>
inline constexpr int kRefusedError = EACCES;
inline constexpr int kUnreachableError = ENETUNREACH;
#endif
