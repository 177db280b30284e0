// Costs of the pieces of one pass, on SDL's virtual joystick and a loopback socket.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "VirtualJoystick.h"
#include "joystick/JoystickReader.h"
#include "net/UdpSender.h"
#include "profile/Profile.h"
#include "profile/Shaper.h"
#include "sender/PlainOutlet.h"
#include "sender/ShapedSource.h"
#include "support/UdpReceiver.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

namespace {

// The reader on a plugged-in pad with 8 axes and 16 buttons; SDL is shut down by the reader.
class PluggedReader {
 public:
  PluggedReader() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_Init(SDL_INIT_JOYSTICK);
    attachVirtualPad({8, 16, 0, "Bench Pad"});
    // The description lines would land among the benchmark's own.
    std::fflush(stdout);
    const int saved = dup(1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    ok_ = reader_.open();
    std::fflush(stdout);
    dup2(saved, 1);
    close(quiet);
    close(saved);
  }
  bool ok() const { return ok_; }
  JoystickReader& reader() { return reader_; }

 private:
  JoystickReader reader_;
  bool ok_ = false;
};

void BM_Read(benchmark::State& state) {
  PluggedReader plugged;
  if (!plugged.ok()) {
    state.SkipWithError("no virtual joystick");
    return;
  }
  ShapedSource source(plugged.reader(), nullptr, false);
  ChannelFrame frame;
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.read(frame));
  }
}
BENCHMARK(BM_Read);

// The receiver is bound but never read: once its buffer is full the kernel drops datagrams,
// as cheaply for every send.
void BM_Send(benchmark::State& state) {
  UdpReceiver receiver("127.60.0.1");
  UdpSender sender("127.60.0.1", kDestinationPort);
  PlainOutlet outlet(sender, kFrameChannels);
  const ChannelFrame frame(kFrameChannels, kChannelNeutral);
  for (auto _ : state) {
    benchmark::DoNotOptimize(outlet.put(frame, kEveryChannel, false));
  }
}
BENCHMARK(BM_Send);

void BM_Pass(benchmark::State& state) {
  PluggedReader plugged;
  UdpReceiver receiver("127.60.0.2");
  UdpSender sender("127.60.0.2", kDestinationPort);
  ShapedSource source(plugged.reader(), nullptr, false);
  PlainOutlet outlet(sender, kFrameChannels);
  ChannelFrame frame;
  for (auto _ : state) {
    source.read(frame);
    benchmark::DoNotOptimize(outlet.put(frame, source.fed(), false));
  }
}
BENCHMARK(BM_Pass);

// The shaping of one pass by the shipped HOTAS profile, its three controllers' inputs moving.
void BM_ShapeHotas(benchmark::State& state) {
  std::ifstream file(EXAMPLES "/profile-hotas.txt");
  std::stringstream text;
  text << file.rdbuf();
  Profile profile;
  ProfileFault fault;
  if (!readProfile(text.str(), {}, profile, fault)) {
    state.SkipWithError(fault.why.c_str());
    return;
  }
  Shaper shaper(profile, 1000000);
  std::vector<ControllerInputs> inputs(profile.controllers.size());
  ChannelFrame frame(kFrameChannels, kChannelNeutral);
  std::int16_t position = 0;
  for (auto _ : state) {
    position = static_cast<std::int16_t>(position + 331);
    for (ControllerInputs& each : inputs) {
      each.axes[0] = each.axes[1] = each.axes[2] = position;
      each.buttons[0] = position < 0;
    }
    shaper.shape(inputs.data(), frame, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ShapeHotas);

void BM_EncodeFrame(benchmark::State& state) {
  ChannelFrame frame(kFrameChannels);
  for (int i = 0; i < kFrameChannels; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + 41 * i);
  }
  unsigned char datagram[kFrameBytes];
  for (auto _ : state) {
    encodeFrame(frame, datagram);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EncodeFrame);

}  // namespace

BENCHMARK_MAIN();
