// UI_Replay: the layer over the slow-motion replay of the last kill — cinematic bars at the top
// and bottom and a "replay" badge. The back key does nothing while it is shown.
#pragma once

#include "src/ui/ui_element_base.h"

namespace trickshot {

class UI_Replay : public UI_Overlay {
  TRICKSHOT_TYPE(UI_Replay)
 public:
  void OnBackButton() override {}
  void Reflect(engine::FieldVisitor&) override {}
  static engine::SceneObject* Build(engine::Transform* parent);
};

}  // namespace trickshot
