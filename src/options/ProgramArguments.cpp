#include "options/ProgramArguments.h"

#include <cstring>

namespace joystick_udp {

int runWithProgramArguments(int argc, char* argv[],
                            const std::function<int(int argc, char* argv[])>& run) {
  std::vector<std::string> arguments = programArguments(argc, argv);
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  return run(static_cast<int>(arguments.size()), pointers.data());
}

std::vector<std::string> argumentsWithout(int argc, char* argv[], const char* option) {
  std::vector<std::string> kept;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) != 0) {
      kept.emplace_back(argv[i]);
    }
  }
  return kept;
}

}  // namespace joystick_udp
