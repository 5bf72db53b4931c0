// The app's boot step: the boot scene (the publisher services' start-up behind the splash, the
// loader) runs until it has loaded the main scene, before the frames that --frames counts.
#pragma once

#include "app/options.h"

namespace engine {
class Engine;
class Window;
}  // namespace engine

namespace trickshot {

// Applies the services' development options (adverts, forced A/B group, a dropped connection);
// false with a reason in `error` for a bad value.
bool ApplyServiceOptions(const AppOptions& options, std::string& error);
// Runs the boot scene frame by frame (fixed steps for headless, scripted and capture runs, real
// time otherwise) until the main scene is loaded; false when it never is or the app quits.
bool RunBoot(engine::Engine& engine, engine::Window* window, const AppOptions& options);

}  // namespace trickshot
