// ImGuiLayer: Dear ImGui on our own platform and render layers. Each frame, in the input phase,
// it hands ImGui the input state the platform system filled (the pointer, the other mouse
// buttons, the wheel, keys and typed text), so scripted input reaches it the same way as a real
// mouse; after the game's UI has drawn, it turns ImGui's draw lists into one UI draw list
// (engine/render/ui_batch.h) for the render backend, so the panels draw through the same GL path
// as the game's screens (and count, headless, on the null backend). Development tools only.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "engine/render/ui_batch.h"

#include <memory>
#include <string>

struct ImGuiContext;

namespace trickshot::editor {

class ImGuiLayer : public engine::EngineSystem {
 public:
  // `extraGlyphs`: UTF-8 text whose characters (beyond Latin) the font must hold.
  explicit ImGuiLayer(engine::Engine& engine, const std::string& extraGlyphs = {});
  ~ImGuiLayer() override;

  // The input phase runs after the platform system (-1000); drawing after the game's UI (1100).
  int order() const override { return 1200; }
  void BeginFrame() override;
  void Render() override;

  // Whether ImGui uses the pointer (it is over a panel or dragging a widget) or the keyboard (a
  // text field is being typed in) this frame; then the scene and the shortcuts leave them alone.
  bool WantsPointer() const;
  bool WantsKeyboard() const;
  // Nothing is drawn while hidden (ImGui still runs, so code may keep calling it).
  bool visible = true;

  // The geometry handed to the backend in the last frame.
  const engine::UiDrawList& drawList() const { return drawList_; }
  ImGuiContext* context() const { return context_; }

 private:
  void BuildFont(const std::string& extraGlyphs);

  engine::Engine& engine_;
  ImGuiContext* context_ = nullptr;
  engine::TexturePtr font_;
  engine::UiDrawList drawList_;
  bool frameOpen_ = false;
  double lastTime_ = 0;
};

}  // namespace trickshot::editor
