#pragma once

#include <cstdint>

#include "net/DatagramSocket.h"
#include "record/Recorder.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

// What the monitor's --record writes: the frames of the first sender it hears, as they arrive, so
// that the file replays as that sender's stream. Frames from other senders, and frames with a
// value outside 1000..2000, which no recording holds, are left out and counted, and said when it
// finishes, as are frames of another channel count than the monitor takes. A recording cut short is
// said at once, or when it finishes where a screen would hide the line. Give it every datagram; it
// owns nothing but the counts.
class SenderRecording {
 public:
  // recorder is open, or null for a monitor that records nothing; path names it in the lines;
  // channels is the count a frame has, as the monitor takes them.
  SenderRecording(Recorder* recorder, const char* path, int channels, bool sayAtOnce)
      : recorder_(recorder), path_(path), channels_(channels), sayAtOnce_(sayAtOnce) {}
  SenderRecording(const SenderRecording&) = delete;
  SenderRecording& operator=(const SenderRecording&) = delete;

  bool on() const { return recorder_ != nullptr; }
  bool cut() const { return recorder_ != nullptr && recorder_->cut(); }

  void take(const ReceivedDatagram& datagram, const DecodedDatagram& decoded) {
    if (recorder_ == nullptr) {
      return;
    }
    if (!decoded.frame) {
      // A frame of another channel count than the monitor takes: said, as it is no noise.
      const int channels = channelsOfSize(datagram.size);
      if (channels != 0) {
        ++otherCounts_;
        otherChannels_ = channels;
      }
      return;
    }
    if (!heard_) {
      heard_ = true;
      sender_ = datagram.sender();
    }
    if (datagram.sender() != sender_) {
      ++otherSenders_;
    } else if (decoded.outOfRange) {
      ++outOfRange_;
    } else {
      recorder_->record(datagram.arrival, decoded.channels.data());
      if (sayAtOnce_ && !cutSaid_ && recorder_->cut()) {
        sayCut();
      }
    }
  }

  // Finishes the file and says what was left out of it; true when every frame it was to hold is
  // in it.
  bool finish();

 private:
  void sayCut();

  Recorder* const recorder_;
  const char* path_;
  const int channels_;
  const bool sayAtOnce_;
  std::uint64_t otherCounts_ = 0;  // frames of another channel count
  int otherChannels_ = 0;          // the latest such count
  bool cutSaid_ = false;
  bool heard_ = false;  // sender_ is the one recorded, by address and port (SenderId)
  SenderId sender_;
  std::uint64_t otherSenders_ = 0;
  std::uint64_t outOfRange_ = 0;
};

}  // namespace joystick_udp
