// Small shared pieces: the base components of level objects and the tools' no-op helpers.
#pragma once

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

#include <functional>
#include <string>
#include <vector>

namespace trickshot {

// Base of every level object: OnValueChanged re-derives what the component needs after an edit.
class CommonBehaviour : public engine::Behaviour {
 public:
  virtual void OnValueChanged() {}
  // Whether this is an unplaced template asset (never, in the running game).
  bool IsTemplate() const { return false; }
};

// Base of the level root: an editor group label and the name it is saved under.
class CustomSaveLoadBehaviour : public engine::Behaviour {
  TRICKSHOT_TYPE(CustomSaveLoadBehaviour)
 public:
  virtual void OnValueChanged() { ValidateSaveName(); }
  // An empty saveName takes the object's name; then the object is renamed to saveName.
  virtual void ValidateSaveName();
  bool IsTemplate() const { return false; }
  void Reflect(engine::FieldVisitor& v) override {
    v.Field("groupName", groupName);
    v.Field("saveName", saveName);
  }

  std::string groupName;
  std::string saveName;
};

// Destruction helpers that behave the same in tools and in the game.
class EditorActions {
 public:
  // Destroys at the end of the frame (the game is always running, never in the editor).
  static void DestroyImmidiate(engine::Object* obj);
  static void DelayedEditorDestroy(engine::Object* obj);
  // Calls the callback at once.
  static void DelayedEditorAction(const std::function<void()>& onDelayed);
};

// Archive helpers that nothing calls: they do nothing, as shipped.
class ZipUtil {
 public:
  static void Unzip(const std::string& zipFilePath, const std::string& location);
  static void Zip(const std::string& zipFileName, const std::vector<std::string>& files);
  static std::string ZipDirectoryContents(const std::string& zipFileName, const std::string& directoryPath);
};

}  // namespace trickshot
