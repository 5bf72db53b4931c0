// trickshot: the game's executable. See app/options.h for the command line.
#include "app/options.h"
#include "app/run.h"
#include "engine/core/log.h"

#include <cstdio>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  trickshot::AppOptions options;
  std::string error;
  if (!trickshot::ParseOptions(args, options, error)) {
    std::fprintf(stderr, "trickshot: %s\n%s", error.c_str(), trickshot::Usage().c_str());
    return 2;
  }
  // Reached only after a successful parse, so a bad option beside --help still ends with code 2.
  if (options.help) {
    std::fputs(trickshot::Usage().c_str(), stdout);
    return 0;
  }
  // Set before Run, so the detail lines it logs early, such as the requested level, are printed.
  if (options.verbose) engine::Log::SetConsoleLevel(engine::LogLevel::Detail);
  return trickshot::Run(options);
}
