#pragma once

namespace joystick_udp {

// What a source of frames (a controller, a recording) gives when it is read: a frame to send, or
// why it has none. The run's end is decided from it in one place, so a source only says what
// happened.
enum class Take {
  Frame,      // the frame holds a sample to send; more follow
  Recentred,  // the controller was found gone in this refresh: the frame holds the state SDL
              // gives a lost controller (buttons released, axes where SDL first saw them),
              // which goes out only where no failsafe frame takes its place
  Unplugged,  // the controller is gone; the frame is as it was
  Finished,   // the recording is over; the frame is as it was
  Failed,     // the source failed, and says why; the frame is as it was
  Pending,    // a recording read as it comes has no next frame yet; the frame is as it was
  Withheld    // the source keeps this frame back (a safe start with nothing to send meanwhile)
};

}  // namespace joystick_udp
