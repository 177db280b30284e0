#pragma once

#include <cstdint>

namespace joystick_udp {

// The values the programs read from their command lines' text (--port, --channels, the guard's
// --timeout and frequency): decimal digits only, the whole text. false for anything else.

// lowest..highest, at most six digits.
bool readWholeNumber(const char* text, long lowest, long highest, long& value);

// 1 to 65535.
bool readPort(const char* text, std::uint16_t& port);

// One of the channel counts a datagram may carry (kChannelCounts).
bool readChannelCount(const char* text, int& channels);

// The same, for an option's text that may be absent (null: the value stays as it is); false
// after saying what is wrong ("Invalid port: <text>", "Invalid channel count: <text> (8, 16 or
// 24)"), the lines the programs share.
bool takePort(const char* text, std::uint16_t& port);
bool takeChannelCount(const char* text, int& channels);

// --log's file, opened for every line from now on (openLog) by the program so named; null: none.
// false after saying "Cannot write the log <file>: <reason>".
bool takeLog(const char* path, const char* program);
// The same check for a start later (an install), which opens nothing for good.
bool checkLog(const char* path);

class Key;

// --key's file, read into key (Key::load); null: none. false after saying "Cannot use the key
// file <file>: <reason>".
bool takeKey(const char* path, Key& key);

// An option that only Windows has, given on Linux: says so, and what does its job there
// ("the package's joystick-udp.service runs the sender, ..."); 1, the status.
int sayWindowsOnly(const char* option, const char* onLinux);

}  // namespace joystick_udp
