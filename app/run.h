// The app's frame loop for its three modes (windowed, headless, capture) and its run report.
#pragma once

#include "app/options.h"

namespace trickshot {

// Runs the game as the options say; returns the process exit code (0 ok, 1 failure, 2 bad input).
int Run(const AppOptions& options);

}  // namespace trickshot
