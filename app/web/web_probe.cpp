#include "app/web/web_probe.h"

#include "engine/core/scene_object.h"
#include "engine/platform/device.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/game/game_manager.h"
#include "src/game/player_data.h"
#include "src/player/scripted_aim.h"
#include "src/ui/canvas_controller.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

namespace trickshot::web {

using namespace engine;

void FrameProbe::AfterFrame(Engine&, double startMs) {
  ++frames_;
  const double nowMs = emscripten_get_now();
  if (firstFrameMs_ < 0) firstFrameMs_ = nowMs;
  workSumMs_ += nowMs - startMs;
  if (secondStartMs_ < 0) {
    secondStartMs_ = startMs;
    secondStartFrame_ = frames_;
    workSumMs_ = 0;
  } else if (startMs - secondStartMs_ >= 1000) {
    const double frames = double(frames_ - secondStartFrame_);
    fps_ = frames * 1000.0 / (startMs - secondStartMs_);
    workMs_ = frames > 0 ? workSumMs_ / frames : 0;
    secondStartMs_ = startMs;
    secondStartFrame_ = frames_;
    workSumMs_ = 0;
  }
  if (firstEnd_.empty()) {
    const PlayerData::LevelStateEnum state = PlayerData::LevelState();
    if (state == PlayerData::LevelStateEnum::Won) firstEnd_ = "Won";
    if (state == PlayerData::LevelStateEnum::Lost) firstEnd_ = "Lost";
    if (!firstEnd_.empty()) firstEndFrame_ = frames_;
  }
}

namespace {

nlohmann::json ShownScreen(const std::vector<Handle<SceneObject>>& list) {
  for (const auto& h : list)
    if (h && h->activeInHierarchy()) return h->name();
  return nullptr;
}

// The text the last call returned; the page copies it before the next call.
std::string gAnswer;

}  // namespace

}  // namespace trickshot::web

using trickshot::web::gAnswer;

extern "C" {

// The game's state as JSON. `elementsJson` is a JSON array of element paths under the screens'
// safe frame ("Main/StartButton"); each one shown is answered with its screen rectangle (pixels,
// origin bottom left) and, for a flat image, its colour.
EMSCRIPTEN_KEEPALIVE const char* trickshot_probe(const char* elementsJson) {
  using namespace trickshot;
  using namespace engine;
  nlohmann::json j;
  const web::FrameProbe* probe = web::CurrentProbe();
  j["started"] = probe != nullptr;
  if (!probe) {
    gAnswer = j.dump();
    return gAnswer.c_str();
  }
  j["frames"] = probe->frames();
  j["firstFrameMs"] = probe->firstFrameMs();
  j["fps"] = probe->framesPerSecond();
  j["workMs"] = probe->workMsPerFrame();
  const Vec2 screen = Device::screenSize();
  j["screen"] = {screen.x, screen.y};
  const PixelRect safe = Device::safeArea();
  j["safeArea"] = {safe.x, safe.y, safe.width, safe.height};

  static const char* states[] = {"Playing", "Won", "Lost", "IsInSlowMotion"};
  j["result"] = states[int(PlayerData::LevelState())];
  j["firstEnd"] = probe->firstEnd().empty() ? nlohmann::json(nullptr)
                                            : nlohmann::json{{"result", probe->firstEnd()}, {"frame", probe->firstEndFrame()}};
  const int level = PlayerData::SelectedLevelIdx();
  j["progress"] = {{"selectedLevelIdx", level},
                   {"UnlockedLevelIdx", PlayerData::UnlockedLevelIdx()},
                   {"starsInLevel0", PlayerData::GetStarsInLevel(0)},
                   {"sound", PlayerData::SoundEnabled()},
                   {"music", PlayerData::MusicEnabled()},
                   {"vibrate", PlayerData::VibrateEnabled()}};

  CanvasController* canvas = CanvasController::Existing();
  nlohmann::json elements = nlohmann::json::object();
  if (canvas) {
    j["screens"] = {{"panel", web::ShownScreen(canvas->panels)},
                    {"popup", web::ShownScreen(canvas->popups)},
                    {"overlay", web::ShownScreen(canvas->overlays)},
                    {"animating", CanvasController::AnimationCount() > 0}};
    const nlohmann::json paths = nlohmann::json::parse(elementsJson ? elementsJson : "[]", nullptr, false);
    RectTransform* frame = canvas->narrowViewScaler.get();
    if (frame && paths.is_array()) {
      for (const nlohmann::json& p : paths) {
        if (!p.is_string()) continue;
        Transform* t = frame->transform().Find(p.get<std::string>());
        if (!t || !t->sceneObject().activeInHierarchy()) continue;
        const Rect r = RectOf(t->sceneObject()).ScreenRect();
        nlohmann::json e = {{"rect", {r.x, r.y, r.width, r.height}}};
        if (Image* image = t->sceneObject().GetComponent<Image>(); image && !image->sprite)
          e["color"] = {image->color.r, image->color.g, image->color.b, image->color.a};
        elements[p.get<std::string>()] = e;
      }
    }
  }
  j["elements"] = elements;
  gAnswer = j.dump();
  return gAnswer.c_str();
}

// Where a finger presses and drags to aim the level's player at `yawDegrees` with a drag of
// `distance` world units: {"press": [x, y], "drag": [x, y]} in viewport points (0..1, origin
// bottom left), or null while no level runs. The same mapping the desktop's scripted "aim" uses.
EMSCRIPTEN_KEEPALIVE const char* trickshot_aim_points(float yawDegrees, float distance) {
  engine::Vec2 press, drag;
  const bool ok = trickshot::MakeScriptedAimMapper()(yawDegrees, distance, press, drag);
  gAnswer = ok ? nlohmann::json{{"press", {press.x, press.y}}, {"drag", {drag.x, drag.y}}}.dump() : "null";
  return gAnswer.c_str();
}

}  // extern "C"
