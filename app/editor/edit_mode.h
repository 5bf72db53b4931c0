// The app's edit mode, `trickshot --edit [--level N] [--funnel F]` (development builds only):
// once the game has booted behind its main menu, the menu and the level behind it go, and the
// level editor opens level N of the funnel in the window.
#pragma once

#include "app/options.h"

#include <nlohmann/json.hpp>

#include <string>

namespace engine {
class Engine;
class Window;
}

namespace trickshot::editor {

// Adds the ImGui layer and the editor to a booted game and opens the level. False with the reason
// when the level cannot be opened. With a window, play-tests turn it to the phone's portrait shape.
bool StartEditMode(engine::Engine& engine, engine::Window* window, const AppOptions& options, std::string& error);
// The editor's state for the run report: the level, the panels' rectangles, the selection, the
// status line, the validator's problems, whether the level is edited.
nlohmann::json EditModeReport();

}  // namespace trickshot::editor
