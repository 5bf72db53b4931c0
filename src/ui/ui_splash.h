// The start-up screens of the publisher services: the splash shown while the SDK starts (over
// the boot scene and, until the remote values arrive, over the main menu), and the dark strip
// behind the banner advert. Both are made by the services wrapper through the hooks the screens
// install (RegisterUiTypes), on canvases of their own that survive scene loads.
#pragma once

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace trickshot::ui {

// The splash: the game's name and a loading line on the title colour, over everything.
engine::SceneObject* MakeSplash();
// A pixel-unit canvas under `parent` holding the strip "BannersBackground" (tagged so) along the
// bottom edge; returns the strip, hidden until the wrapper sizes it.
engine::SceneObject* MakeBannersBackground(engine::Transform* parent);

}  // namespace trickshot::ui
