// Preloaded into Wine's own processes when a prefix boots, for the tests of the Windows program:
// plugs SDL virtual pads into the SDL that Wine's input bus (winebus.sys, in winedevice.exe)
// runs on the host, so that the Windows program reads them through Windows' own drivers.
//
// winebus reaches SDL through dlopen and dlsym, so nothing here interposes SDL. A thread of its
// own, started only in winedevice.exe, waits until that SDL has its joysticks running, then
// takes commands, one per line, from a FIFO:
//
//   attach VVVV:PPPP AXES BUTTONS HATS NAME   plug a pad in; replies "attached ID"
//   detach ID                                 unplug it
//   axis ID INDEX VALUE                       VALUE -32768..32767
//   button ID INDEX 0|1
//   hat ID INDEX VALUE                        an SDL_HAT_* mask
//
// and appends one reply per command ("ok", "attached ID" or "error: ...") to a file. The prefix's
// environment lives as long as its server, so everything a test varies goes through commands.
//
//   WINE_BUS_PADS          path of the command FIFO; without it the library does nothing
//   WINE_BUS_PADS_REPLIES  path of the reply file ("ready" once SDL is found)

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The host SDL's functions, as winebus loaded them.
struct Sdl {
  decltype(&SDL_WasInit) wasInit = nullptr;
  decltype(&SDL_GetError) getError = nullptr;
  decltype(&SDL_JoystickAttachVirtualEx) attach = nullptr;
  decltype(&SDL_JoystickDetachVirtual) detach = nullptr;
  decltype(&SDL_NumJoysticks) count = nullptr;
  decltype(&SDL_JoystickGetDeviceInstanceID) instanceAt = nullptr;
  decltype(&SDL_JoystickInstanceID) instanceOf = nullptr;
  decltype(&SDL_JoystickOpen) open = nullptr;
  decltype(&SDL_JoystickClose) close = nullptr;
  decltype(&SDL_JoystickSetVirtualAxis) setAxis = nullptr;
  decltype(&SDL_JoystickSetVirtualButton) setButton = nullptr;
  decltype(&SDL_JoystickSetVirtualHat) setHat = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

bool loadSdl(Sdl& sdl) {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOLOAD | RTLD_NOW);
  if (library == nullptr) {
    return false;
  }
  return find(library, "SDL_WasInit", sdl.wasInit) && find(library, "SDL_GetError", sdl.getError) &&
         find(library, "SDL_JoystickAttachVirtualEx", sdl.attach) &&
         find(library, "SDL_JoystickDetachVirtual", sdl.detach) &&
         find(library, "SDL_NumJoysticks", sdl.count) &&
         find(library, "SDL_JoystickGetDeviceInstanceID", sdl.instanceAt) &&
         find(library, "SDL_JoystickInstanceID", sdl.instanceOf) &&
         find(library, "SDL_JoystickOpen", sdl.open) &&
         find(library, "SDL_JoystickClose", sdl.close) &&
         find(library, "SDL_JoystickSetVirtualAxis", sdl.setAxis) &&
         find(library, "SDL_JoystickSetVirtualButton", sdl.setButton) &&
         find(library, "SDL_JoystickSetVirtualHat", sdl.setHat);
}

void sleepMilliseconds(long milliseconds) {
  timespec pause{0, milliseconds * 1000000L};
  nanosleep(&pause, nullptr);
}

// The pads plugged in; an id is an index here, and a detached pad keeps its slot (null).
struct Pads {
  Sdl sdl;
  std::vector<SDL_Joystick*> open;

  SDL_Joystick* pad(long id) const {
    return id >= 0 && static_cast<std::size_t>(id) < open.size()
               ? open[static_cast<std::size_t>(id)]
               : nullptr;
  }

  std::string attach(std::istringstream& words) {
    std::string ids;
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    std::string name;
    unsigned vendor = 0;
    unsigned product = 0;
    if (!(words >> ids >> axes >> buttons >> hats) ||
        std::sscanf(ids.c_str(), "%4x:%4x", &vendor, &product) != 2 ||
        !std::getline(words >> std::ws, name)) {
      return "error: attach VVVV:PPPP AXES BUTTONS HATS NAME";
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.vendor_id = static_cast<Uint16>(vendor);
    desc.product_id = static_cast<Uint16>(product);
    desc.name = name.c_str();
    const int index = sdl.attach(&desc);
    if (index < 0) {
      return std::string("error: ") + sdl.getError();
    }
    SDL_Joystick* joystick = sdl.open(index);
    if (joystick == nullptr) {
      return std::string("error: ") + sdl.getError();
    }
    open.push_back(joystick);
    return "attached " + std::to_string(open.size() - 1);
  }

  std::string detach(long id) {
    SDL_Joystick* joystick = pad(id);
    if (joystick == nullptr) {
      return "error: no pad " + std::to_string(id);
    }
    // A device index changes as others come and go; the instance id does not.
    for (int index = 0; index < sdl.count(); ++index) {
      if (sdl.instanceAt(index) == sdl.instanceOf(joystick)) {
        sdl.close(joystick);
        open[static_cast<std::size_t>(id)] = nullptr;
        return sdl.detach(index) == 0 ? "ok" : std::string("error: ") + sdl.getError();
      }
    }
    return "error: pad " + std::to_string(id) + " is gone";
  }

  std::string run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "attach") {
      return attach(words);
    }
    long id = -1;
    long index = -1;
    long value = 0;
    if (command == "detach") {
      return words >> id ? detach(id) : "error: detach ID";
    }
    if (!(words >> id >> index >> value)) {
      return "error: " + command + " ID INDEX VALUE";
    }
    SDL_Joystick* joystick = pad(id);
    if (joystick == nullptr) {
      return "error: no pad " + std::to_string(id);
    }
    int result = -1;
    if (command == "axis") {
      result = sdl.setAxis(joystick, static_cast<int>(index), static_cast<Sint16>(value));
    } else if (command == "button") {
      result = sdl.setButton(joystick, static_cast<int>(index), static_cast<Uint8>(value));
    } else if (command == "hat") {
      result = sdl.setHat(joystick, static_cast<int>(index), static_cast<Uint8>(value));
    } else {
      return "error: unknown command " + command;
    }
    return result == 0 ? "ok" : std::string("error: ") + sdl.getError();
  }
};

void reply(const char* path, const std::string& text) {
  std::ofstream replies(path, std::ios::app);
  replies << text << '\n';
}

void* serve(void*) {
  const char* commands = std::getenv("WINE_BUS_PADS");
  const char* replies = std::getenv("WINE_BUS_PADS_REPLIES");
  static Pads pads;
  // winebus loads SDL and starts its joysticks a moment after the process starts.
  while (!loadSdl(pads.sdl) || pads.sdl.wasInit(SDL_INIT_JOYSTICK) == 0) {
    sleepMilliseconds(10);
  }
  reply(replies, "ready " + std::to_string(getpid()));
  std::ifstream fifo;
  std::string line;
  for (;;) {
    fifo.open(commands);  // waits for a writer; reopened when the writer closes
    while (std::getline(fifo, line)) {
      if (!line.empty()) {
        reply(replies, pads.run(line));
      }
    }
    fifo.close();
    fifo.clear();
  }
  return nullptr;
}

bool inWinedevice() {
  std::ifstream cmdline("/proc/self/cmdline");
  std::string arguments((std::istreambuf_iterator<char>(cmdline)),
                        std::istreambuf_iterator<char>());
  return arguments.find("winedevice.exe") != std::string::npos;
}

__attribute__((constructor)) void start() {
  if (std::getenv("WINE_BUS_PADS") == nullptr || std::getenv("WINE_BUS_PADS_REPLIES") == nullptr ||
      !inWinedevice()) {
    return;
  }
  // Wine's own signal handling must never land on this thread.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, serve, nullptr) == 0) {
    pthread_detach(thread);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
