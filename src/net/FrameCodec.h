#pragma once

#include <cstddef>

#include "joystick/ChannelFrame.h"

// The frame on the wire: each channel as an unsigned 16-bit value, least significant byte
// first, in channel order, with no header. A full frame is 48 bytes.
inline constexpr std::size_t kBytesPerChannel = 2;
inline constexpr std::size_t kFrameBytes = kFrameChannels * kBytesPerChannel;

// Writes frame.size() * kBytesPerChannel bytes to out.
void encodeFrame(const ChannelFrame& frame, unsigned char* out);
