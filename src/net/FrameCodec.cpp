#include "net/FrameCodec.h"

void encodeFrame(const ChannelFrame& frame, unsigned char* out) {
  for (const std::uint16_t channel : frame) {
    *out++ = static_cast<unsigned char>(channel & 0xFF);
    *out++ = static_cast<unsigned char>(channel >> 8);
  }
}
