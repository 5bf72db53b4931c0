// Registers the screens, the canvas controller, the displayers and the text table for data files
// and copies.
#pragma once

namespace trickshot {
void RegisterUiTypes();
}
