// Registers the game's data asset types and the loaders of the plain-record assets it reads.
#pragma once

namespace trickshot {

// Safe to call more than once.
void RegisterGameTypes();

}  // namespace trickshot
