/*
 * Builds the replay layer as one static tree with no logic of its own: two dark bars, a badge and
 * a caption. UI_Overlay supplies the showing and closing, using the two animation names set here.
 */
#include "src/ui/ui_replay.h"

#include "engine/core/scene_object.h"
#include "src/ui/localization.h"
#include "src/ui/ui_builder.h"

namespace trickshot {

using namespace engine;

SceneObject* UI_Replay::Build(Transform* parent) {
  using namespace ui;
  SceneObject* root = Fill("Replay", parent);
  // Switched off before the component is added, so its Awake waits for the first activation.
  root->SetActive(false);
  AddScreenAnimator(root, PanelAnimations());
  auto* replay = root->AddComponent<UI_Replay>();
  replay->animOpenName = "PanelFadeOpen";
  replay->animCloseName = "PanelFadeClosed";
  // The bars reach past the safe frame so the notch side is black too; they take no touches.
  SceneObject* topBar = Node("TopBar", &root->transform(), {0.5f, 1}, {0, 0}, {1600, 360});
  AddImage(topBar, Color(0, 0, 0, 0.88f));
  SceneObject* bottomBar = Node("BottomBar", &root->transform(), {0.5f, 0}, {0, 0}, {1600, 360});
  AddImage(bottomBar, Color(0, 0, 0, 0.88f));
  SceneObject* badge = Node("Badge", &root->transform(), {0.5f, 1}, {0, -100}, {460, 110});
  AddImage(badge, palette::kStop, 55);
  SceneObject* label = Fill("Label", &badge->transform());
  AddText(label, Localization::GetString("ReplayBadge"), kBodySize + 4, Color::White());
  SceneObject* caption = Node("Caption", &root->transform(), {0.5f, 0}, {0, 100}, {1000, 100});
  AddText(caption, Localization::GetString("ReplayCaption"), kBodySize, Color(1, 1, 1, 0.9f), false);
  return root;
}

}  // namespace trickshot
