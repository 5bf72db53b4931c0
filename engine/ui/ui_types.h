// Registers the UI's component types (for data files and copies), its animatable properties
// (colours, fill amounts, group alpha, rectangle positions and sizes) and its asset loaders
// (".font", ".sprite", and ".png" textures). Safe to call more than once; the UI system calls it.
#pragma once

namespace engine {

void RegisterUiTypes();

}  // namespace engine
