/*
 * Passes one press on to every wired prop and keeps the button's model, colour and wiring in step
 * with its authored fields. OnValueChanged does the setup in order: model copy, colours, then
 * connections. It compares targets, the wanted wiring, with targetsTemp, the props already told,
 * so that props dropped from the list hear of it. In play the copied pad's ButtonObject calls
 * PressedButton, which acts on targets directly and does not read targetsTemp.
 */
#include "src/objects/button_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/data/instantiate.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "src/game/color_styles.h"
#include "src/game/level_assets.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/base_object.h"
#include "src/objects/button_object.h"
#include "src/replay/replay_controller.h"

#include <algorithm>

namespace trickshot {

namespace {

// Compares resolved pointers, so a null prop would match an empty entry; both loops that call this
// rule out null first.
bool Contains(const std::vector<engine::Handle<BaseObject>>& list, const BaseObject* prop) {
  return std::any_of(list.begin(), list.end(), [prop](const engine::Handle<BaseObject>& h) { return h.get() == prop; });
}

}  // namespace

void ButtonController::Reflect(engine::FieldVisitor& v) {
  v.Field("targets", targets);
  v.Field("canToggle", canToggle);
  v.Field("buttonColor", buttonColor);
  v.Field("selectedColorIndex", selectedColorIndex);
}

ReplayController* ButtonController::replayController() {
  if (!_replayController) _replayController = GetComponent<ReplayController>();
  return _replayController.get();
}

void ButtonController::PressedButton() {
  if (!canToggle && wasPressed) return;
  // Set before the targets act, so a single-press button already refuses a second press that
  // arrives while they are reacting.
  wasPressed = true;
  for (auto& h : targets)
    if (BaseObject* target = h.get()) target->OnActionFromButton();
}

void ButtonController::UpdateTheme() {
  const ColorStyleData& theme = BaseObject::CurrentTheme();
  const std::vector<engine::Color>& palette = theme.buttonColors;
  // The index is clamped in the field itself, so an out-of-range choice does not come back: with
  // five colours, 7 becomes 4 and -2 becomes 0. An empty palette leaves buttonColor as it was.
  if (selectedColorIndex < 0) selectedColorIndex = 0;
  if (palette.empty()) {
    engine::Log::Warning("ButtonController {}: the theme {} has no button colours", sceneObject().name(), theme.name);
  } else {
    if (selectedColorIndex >= int(palette.size())) selectedColorIndex = int(palette.size()) - 1;
    buttonColor = palette[size_t(selectedColorIndex)];
  }
  for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true)) {
    auto* filter = r->sceneObject().GetComponent<engine::MeshFilter>();
    const engine::MeshPtr mesh = filter ? filter->sharedMesh() : nullptr;
    if (mesh && mesh->name.find("Base") != std::string::npos) {
      if (theme.objectsMaterial) r->SetSharedMaterial(theme.objectsMaterial);
    } else if (theme.colorMaterial) {
      // Each renderer gets its own clone, because setting the colour on the theme's material would
      // tint everything else that uses it.
      engine::MaterialPtr tint = theme.colorMaterial->Clone();
      tint->SetColor("_Color", buttonColor);
      r->SetSharedMaterial(tint);
    }
  }
}

void ButtonController::OnValueChanged() {
  // The rebuild of the prop destroys its children (at the end of the frame): a model that is
  // going, or no longer under the button, is made again.
  const engine::SceneObject* model0 = buttonModel.get();
  if (!buttonObject || !model0 || model0->IsDestroyed() || model0->transform().parent() != &transform()) {
    LevelAssets* assets = LevelAssets::Instance();
    engine::SceneObject* source = assets && assets->buttonObject ? assets->buttonObject->root() : nullptr;
    engine::SceneObject* model = source ? engine::Instantiate(*source, &transform(), false) : nullptr;
    if (!model) {
      engine::Log::Warning("ButtonController {}: no button model to copy", sceneObject().name());
    } else {
      buttonModel = model;
      // The pad is the model's node with a collider; the model's data carries no game components.
      ButtonObject* pad = model->GetComponentInChildren<ButtonObject>(true);
      if (!pad)
        for (engine::Collider* c : model->GetComponentsInChildren<engine::Collider>(true)) {
          pad = c->sceneObject().AddComponent<ButtonObject>();
          break;
        }
      if (pad) pad->anim = model->GetComponentInChildren<engine::Animator>(true);
      buttonObject = pad;
    }
  }
  UpdateTheme();
  for (auto& h : targets)
    if (BaseObject* target = h.get()) target->UpdateTheme();
  if (engine::SceneObject* model = buttonModel.get()) {
    model->transform().SetLocalPosition(engine::Vec3(0));
    model->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    model->transform().SetLocalScale(engine::Vec3(1));
    MeshAssets::Utility::EnsureUnselectOnChildren(*model);
  }
  BaseObject* self = GetComponent<BaseObject>();
  for (auto& h : targets) {
    BaseObject* target = h.get();
    if (!target) continue;
    if (target == self) {
      engine::Log::Warning("ButtonController {}: the button is wired to itself; skipped", sceneObject().name());
      continue;
    }
    target->OnConnectedToButton(this);
    // OnConnectedToButton repeats on each rebuild, but BreakOtherInstances runs only for a prop
    // not yet in targetsTemp. A prop listed twice is found there the second time.
    if (!Contains(targetsTemp, target)) {
      target->BreakOtherInstances(this);
      targetsTemp.push_back(target);
    }
  }
  // Walks backwards so that an erase does not shift entries still to be visited. With targets {A,
  // B} and targetsTemp {A, C}, the loop above appends B and this one tells C it was removed,
  // leaving {A, B}. Handles whose prop is gone are dropped without a call.
  for (size_t i = targetsTemp.size(); i-- > 0;) {
    BaseObject* kept = targetsTemp[i].get();
    if (!kept) {
      targetsTemp.erase(targetsTemp.begin() + std::ptrdiff_t(i));
    } else if (!Contains(targets, kept)) {
      kept->OnRemovedFromButton();
      targetsTemp.erase(targetsTemp.begin() + std::ptrdiff_t(i));
    }
  }
  _replayController = GetComponent<ReplayController>();
}

void ButtonController::CleanUp() {
  if (engine::SceneObject* model = buttonModel.get()) engine::Destroy(model);
  else if (ButtonObject* pad = buttonObject.get()) engine::Destroy(&pad->sceneObject());
  // Empty handles make the next OnValueChanged build a fresh copy.
  buttonModel.Reset();
  buttonObject.Reset();
}

}  // namespace trickshot
