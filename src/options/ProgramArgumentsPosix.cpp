#include "options/ProgramArguments.h"

std::vector<std::string> programArguments(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  return arguments;
}
