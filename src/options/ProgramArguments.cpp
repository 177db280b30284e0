#include "options/ProgramArguments.h"

int runWithProgramArguments(int argc, char* argv[],
                            const std::function<int(int argc, char* argv[])>& run) {
  std::vector<std::string> arguments = programArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  return run(static_cast<int>(arguments.size()), pointers.data());
}
