#include "app/editor/imgui_layer.h"

#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/render/render_system.h"

#include <imgui.h>

#include <filesystem>

namespace trickshot::editor {

using engine::Key;

namespace {

// The CJK face of the system's Noto fonts (simplified Chinese is face 2 of the collection).
constexpr const char* kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 15;

}  // namespace

ImGuiLayer::ImGuiLayer(engine::Engine& engine, const std::string& extraGlyphs) : engine_(engine) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is the editor's, not a file beside the game
  io.LogFilename = nullptr;
  io.BackendPlatformName = "trickshot-platform";
  io.BackendRendererName = "trickshot-ui-batch";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  const std::pair<ImGuiKey_, Key> keys[] = {
      {ImGuiKey_Tab, Key::Tab},       {ImGuiKey_LeftArrow, Key::Left}, {ImGuiKey_RightArrow, Key::Right},
      {ImGuiKey_UpArrow, Key::Up},    {ImGuiKey_DownArrow, Key::Down}, {ImGuiKey_PageUp, Key::PageUp},
      {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home}, {ImGuiKey_End, Key::End},
      {ImGuiKey_Delete, Key::Delete}, {ImGuiKey_Backspace, Key::Backspace}, {ImGuiKey_Space, Key::Space},
      {ImGuiKey_Enter, Key::Return},  {ImGuiKey_Escape, Key::Back},   {ImGuiKey_A, Key::A},
      {ImGuiKey_C, Key::C},           {ImGuiKey_V, Key::V},           {ImGuiKey_X, Key::X},
      {ImGuiKey_Y, Key::Y},           {ImGuiKey_Z, Key::Z}};
  for (const auto& [imgui, ours] : keys) io.KeyMap[imgui] = int(ours);
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 4;
  style.FrameRounding = 3;
  style.WindowBorderSize = 1;
  BuildFont(extraGlyphs);
}

ImGuiLayer::~ImGuiLayer() {
  if (frameOpen_) {
    ImGui::SetCurrentContext(context_);
    ImGui::EndFrame();
  }
  ImGui::DestroyContext(context_);
}

void ImGuiLayer::BuildFont(const std::string& extraGlyphs) {
  ImGuiIO& io = ImGui::GetIO();
  std::error_code ec;
  if (std::filesystem::exists(kLatinFont, ec)) {
    io.Fonts->AddFontFromFileTTF(kLatinFont, kFontPixels);
  } else {
    io.Fonts->AddFontDefault();
  }
  // Chinese texts (level names, the validator's words) from the CJK face, just the characters
  // asked for, so the atlas stays small.
  if (!extraGlyphs.empty() && std::filesystem::exists(kCjkFont, ec)) {
    ImFontGlyphRangesBuilder builder;
    builder.AddText(extraGlyphs.c_str());
    static ImVector<ImWchar> ranges;  // ImGui keeps a pointer to the ranges until the atlas is built
    ranges.clear();
    builder.BuildRanges(&ranges);
    ImFontConfig config;
    config.MergeMode = true;
    config.FontNo = 2;
    io.Fonts->AddFontFromFileTTF(kCjkFont, kFontPixels + 1, &config, ranges.Data);
  }
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  font_ = std::make_shared<engine::Texture>();
  font_->filter = true;
  font_->repeat = false;
  // ImGui's first row is the texture's v = 0, as our textures store it.
  font_->SetPixels(width, height, std::vector<uint8_t>(pixels, pixels + size_t(width) * size_t(height) * 4));
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(font_.get()));
  io.Fonts->ClearTexData();
}

bool ImGuiLayer::WantsPointer() const {
  ImGui::SetCurrentContext(context_);
  return visible && ImGui::GetIO().WantCaptureMouse;
}

bool ImGuiLayer::WantsKeyboard() const {
  ImGui::SetCurrentContext(context_);
  // Only a text field being typed in keeps the keys; a panel that was clicked does not.
  return visible && ImGui::GetIO().WantTextInput;
}

void ImGuiLayer::BeginFrame() {
  ImGui::SetCurrentContext(context_);
  if (frameOpen_) ImGui::EndFrame();  // a frame whose Render did not run
  ImGuiIO& io = ImGui::GetIO();
  engine::RenderSystem* render = engine_.GetSystem<engine::RenderSystem>();
  const engine::Vec2 size = render ? render->targetSize() : engine::Vec2(540, 1170);
  io.DisplaySize = ImVec2(size.x, size.y);
  io.DisplayFramebufferScale = ImVec2(1, 1);
  const double now = engine_.clock().realtimeSinceStartup;
  io.DeltaTime = now > lastTime_ ? float(now - lastTime_) : 1.0f / 60.0f;
  lastTime_ = now;

  engine::InputState& in = engine::Input::state();
  const engine::Vec2 p = in.pointerPosition();
  io.MousePos = ImVec2(p.x, size.y - p.y);  // ours from the bottom left, ImGui's from the top left
  // A press and release within one frame still clicks: down this frame counts.
  io.MouseDown[0] = in.pointerHeld() || in.pointerDown();
  io.MouseDown[1] = in.mouseButtonHeld(engine::MouseButton::Right) || in.mouseButtonDown(engine::MouseButton::Right);
  io.MouseDown[2] = in.mouseButtonHeld(engine::MouseButton::Middle) || in.mouseButtonDown(engine::MouseButton::Middle);
  io.MouseWheel = in.wheel().y;
  io.MouseWheelH = in.wheel().x;
  for (int k = 0; k < int(Key::Count); ++k) io.KeysDown[k] = in.keyHeld(Key(k)) || in.keyDown(Key(k));
  // A chord pressed and let go within one frame still counts.
  io.KeyCtrl = in.keyHeld(Key::Ctrl) || in.keyDown(Key::Ctrl);
  io.KeyShift = in.keyHeld(Key::Shift) || in.keyDown(Key::Shift);
  io.KeyAlt = in.keyHeld(Key::Alt) || in.keyDown(Key::Alt);
  if (!in.textEntered().empty()) io.AddInputCharactersUTF8(in.textEntered().c_str());
  ImGui::NewFrame();
  frameOpen_ = true;
  // Typed text is asked of the platform while an ImGui text field has the focus.
  in.SetTextInputWanted(io.WantTextInput);
}

void ImGuiLayer::Render() {
  if (!frameOpen_) return;
  ImGui::SetCurrentContext(context_);
  ImGui::Render();
  frameOpen_ = false;
  drawList_.Clear();
  const ImDrawData* data = ImGui::GetDrawData();
  if (!visible || !data || data->CmdListsCount == 0) return;
  const float w = data->DisplaySize.x, h = data->DisplaySize.y;
  if (w <= 0 || h <= 0) return;
  drawList_.width = int(w);
  drawList_.height = int(h);
  // ImGui's pixels from the top left onto GL clip space.
  engine::Mat4 transform(1);
  transform[0][0] = 2.0f / w;
  transform[1][1] = -2.0f / h;
  transform[3][0] = -1;
  transform[3][1] = 1;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const uint32_t base = uint32_t(drawList_.vertices.size());
    for (const ImDrawVert& v : list->VtxBuffer) {
      engine::UiVertex out;
      out.position = {v.pos.x, v.pos.y};
      out.uv = {v.uv.x, v.uv.y};
      out.color = v.col;  // both RGBA8 with red in the lowest byte, straight alpha
      out.mode = float(engine::UiVertexMode::Textured);
      drawList_.vertices.push_back(out);
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      const ImVec4 c = cmd.ClipRect;
      if (c.z <= c.x || c.w <= c.y) continue;
      engine::UiBatch batch;
      batch.texture = reinterpret_cast<const engine::Texture*>(cmd.TextureId);
      batch.firstIndex = uint32_t(drawList_.indices.size());
      batch.indexCount = cmd.ElemCount;
      for (unsigned i = 0; i < cmd.ElemCount; ++i)
        drawList_.indices.push_back(base + cmd.VtxOffset + uint32_t(list->IdxBuffer[int(cmd.IdxOffset + i)]));
      batch.transform = transform;
      batch.viewport[2] = int(w);
      batch.viewport[3] = int(h);
      batch.clip = true;
      // Scissor rectangles from the bottom left, in whole pixels.
      batch.clipRect[0] = int(c.x);
      batch.clipRect[1] = int(h - c.w);
      batch.clipRect[2] = int(c.z - c.x + 0.5f);
      batch.clipRect[3] = int(c.w - c.y + 0.5f);
      drawList_.batches.push_back(batch);
    }
  }
  if (engine::RenderSystem* render = engine_.GetSystem<engine::RenderSystem>()) render->backend().DrawUi(drawList_);
}

}  // namespace trickshot::editor
