#pragma once

#include <cstddef>
#include <string>

namespace joystick_udp {

// The file calls of the keys, in one small file per system.

// The most of a key file that is read: its first line, the passphrase, is far shorter.
inline constexpr std::size_t kLongestKeyFile = 64 * 1024;

// Reads a key file, at most kLongestKeyFile bytes, into bytes; false with why not: the system's
// words, or, on POSIX, that others may read or change it (as ssh refuses such a key).
bool readKeyFile(const char* path, std::string& bytes, std::string& why);

// Makes a new file at path that holds bytes, for its owner alone (POSIX mode 0600; on Windows
// an access list that names the user alone), and never over a file that is there; false with
// why not.
bool makeOwnFile(const char* path, const std::string& bytes, std::string& why);

// The folder where the programs keep what a key needs from one run to the next, its owner's
// alone, made where it is missing: systemd's state directory for a service, else the user's
// state folder (XDG_STATE_HOME, ~/.local/state; on Windows %LOCALAPPDATA%), joystick-udp in it.
// false with why not.
bool stateFolder(std::string& folder, std::string& why);

// The system's separator of a path's parts.
extern const char kPathSeparator;

// Reads a small file whole; false where there is none, or it cannot be read.
bool readSmallFile(const std::string& path, std::string& bytes);

// Replaces a small file's content whole, its owner's alone: written beside it, flushed to the
// disk and renamed over it, so that a crash leaves the old content or the new, never a part.
// false with why not.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& why);

}  // namespace joystick_udp
