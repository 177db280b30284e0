#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "monitor/MavlinkReader.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

// One line per datagram, for pipes and logs: the seconds since the start with three decimals
// (from the milliseconds given; a negative count shows as 0.000), the source as address:port,
// then the frame's values (and " out-of-range" when one lies outside 1000..2000), or
// " malformed N bytes" for anything that is not a frame. source holds at most kSourceTextSize - 1
// characters. Written into out, which holds kPlainLineCapacity bytes; returns the line's length,
// newline included.
inline constexpr std::size_t kPlainLineCapacity = 256;
// proof is what the frame's proof says (Proofs::text()), put last.
std::size_t plainLine(char* out, std::int64_t milliseconds, const char* source, std::size_t size,
                      const DecodedDatagram& decoded, const char* proof = "");

// The same for a datagram read as MAVLink (--mavlink): the message's name, its sender's ids and
// its sequence number, then a frame's values (for MANUAL_CONTROL its axes and buttons as sent),
// a heartbeat's type and autopilot, "MAVLink message <id>" for another message, and " bad
// checksum N bytes" or " malformed N bytes" for what is none.
std::size_t mavlinkLine(char* out, std::int64_t milliseconds, const char* source, std::size_t size,
                        const MavlinkReader::Read& read, const char* proof = "");

// Everything the terminal screen shows.
struct ScreenFacts {
  std::string listening;     // address:port the monitor is bound to
  std::string source;        // sender of the latest datagram; empty before the first
  std::size_t senders = 0;   // distinct senders heard within the last second
  bool moreSenders = false;  // more than the monitor tracks
  std::string otherSenders;  // the latest few besides source, comma separated
  bool silent = true;        // nothing for a second
  std::size_t rateHz = 0;    // of source
  double medianGapMs = 0;    // of source
  double worstGapMs = 0;     // of source
  std::uint64_t datagrams = 0;
  std::uint64_t malformed = 0;
  std::uint64_t outOfRange = 0;
  std::uint64_t dropped = 0;          // by the kernel, for want of room
  bool knowsDrops = true;             // the system tells the drops (Windows does not)
  bool gamepadLayout = false;         // label the channels as the sender's --gamepad fills them
  bool haveFrame = false;             // channels holds a frame that arrived
  int channelCount = kFrameChannels;  // the channels each datagram carries, the rest blank
  int otherFrameChannels = 0;  // the latest datagram was a frame of this many channels instead
  enum class Recording { No, On, CutShort };
  Recording recording = Recording::No;                   // --record
  std::array<std::uint16_t, kFrameChannels> channels{};  // of the latest frame
  // --mavlink: the line of the stream's MAVLink figures, in place of the size hint.
  bool mavlink = false;
  std::string mavlinkLine;
  // With --key, or frames with a trailer: the line of the proofs' counts, a row of its own.
  std::string proofLine;
  int columns = 80;  // the terminal's size
  int rows = 24;
};

// Says that datagrams of another frame size arrive: "Datagrams of 16 bytes arrive: frames of 8
// channels? --channels 8 reads them".
std::string sizeHint(int channels);

// The size the screen needs.
inline constexpr int kScreenColumns = 78;
inline constexpr int kScreenRows = 17;

// The whole screen as lines of text, each ending in a newline; a channel outside 1000..2000
// shows its value in reverse video. On a terminal smaller than the screen, which size it needs,
// in lines that fit the terminal's width.
std::string screenText(const ScreenFacts& facts);

}  // namespace joystick_udp
