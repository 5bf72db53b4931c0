/*
 * Keeps the screen size, insets, model override and URL opener in file-level variables that the
 * static Device calls read and write. The safe area is worked out from the size and the insets on
 * each call, so their setters can run in either order. The model name and URL opening use the
 * replacement when one is set and ask the system otherwise, while quitting is passed on to the
 * current engine.
 */
#include "engine/platform/device.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>

#if defined(__ANDROID__)
#include <jni.h>
#endif

namespace engine {

namespace {
Vec2 gScreen{540, 1170};
SafeAreaInsets gInsets;
std::string gModelOverride;
std::function<bool(const std::string&)> gOpener;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string QueryModelName() {
#if defined(__ANDROID__)
  // android.os.Build.MODEL through the activity's JNI environment.
  if (auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv())) {
    jclass build = env->FindClass("android/os/Build");
    jfieldID field = build ? env->GetStaticFieldID(build, "MODEL", "Ljava/lang/String;") : nullptr;
    auto value = field ? static_cast<jstring>(env->GetStaticObjectField(build, field)) : nullptr;
    if (value) {
      const char* chars = env->GetStringUTFChars(value, nullptr);
      std::string model = chars ? chars : "";
      env->ReleaseStringUTFChars(value, chars);
      if (!model.empty()) return model;
    }
  }
#else
  std::ifstream dmi("/sys/class/dmi/id/product_name");
  std::string product;
  if (dmi && std::getline(dmi, product) && !Trim(product).empty()) return Trim(product);
#endif
  return std::string("Desktop (") + SDL_GetPlatform() + ")";
}
}  // namespace

Vec2 Device::screenSize() { return gScreen; }
// Each side is kept at 1 pixel or more, so 0 x 0 is stored as 1 x 1.
void Device::SetScreenSize(const Vec2& pixels) { gScreen = glm::max(pixels, Vec2(1)); }

PixelRect Device::safeArea() {
  // At the starting 540 x 1170, a top inset of 100 and a bottom inset of 50 give y = 50 and a
  // height of 1020.
  const float w = std::max(0.0f, gScreen.x - gInsets.left - gInsets.right);
  const float h = std::max(0.0f, gScreen.y - gInsets.top - gInsets.bottom);
  return {std::min(gInsets.left, gScreen.x), std::min(gInsets.bottom, gScreen.y), w, h};
}

void Device::SetSafeAreaInsets(const SafeAreaInsets& insets) {
  gInsets = {std::max(0.0f, insets.left), std::max(0.0f, insets.right), std::max(0.0f, insets.top),
             std::max(0.0f, insets.bottom)};
}

SafeAreaInsets Device::safeAreaInsets() { return gInsets; }

std::string Device::modelName() {
  if (!gModelOverride.empty()) return gModelOverride;
  // Queried once, on the first call without an override; later calls reuse the result.
  static const std::string model = QueryModelName();
  return model;
}

void Device::SetModelName(std::string name) { gModelOverride = std::move(name); }

bool Device::OpenURL(std::string_view url) {
  const std::string u(url);
  const bool allowed = u.starts_with("http://") || u.starts_with("https://") || u.starts_with("mailto:");
  // This test comes before the opener, so a replacement opener gets only addresses that passed.
  if (!allowed || u.find_first_of(" \n\r\t") != std::string::npos) {
    Log::Warning("OpenURL: '{}' is not an http, https or mailto address; not opened", u);
    return false;
  }
  if (gOpener) return gOpener(u);
  if (SDL_OpenURL(u.c_str()) != 0) {
    Log::Warning("OpenURL: the system could not open '{}': {}", u, SDL_GetError());
    return false;
  }
  return true;
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) { gOpener = std::move(opener); }

void Device::Quit() {
  // Without a current engine the request is dropped.
  if (Engine* e = Engine::CurrentOrNull()) e->RequestQuit();
}

}  // namespace engine
