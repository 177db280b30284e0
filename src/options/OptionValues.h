#pragma once

#include <cstdint>

// The values of the options that both programs take (--port, --channels), read from their
// command-line text: decimal digits only. false for anything else.

// 1 to 65535.
bool readPort(const char* text, std::uint16_t& port);

// One of the channel counts a datagram may carry (kChannelCounts).
bool readChannelCount(const char* text, int& channels);
