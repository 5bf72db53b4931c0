// The building blocks of the game's screens. Every screen tree is made in code by its screen
// class's Build function (ui_main.cpp, ui_victory.cpp, ...) out of these helpers, so the whole
// look lives in one place: the palette, the type sizes, the touch-target minimum and the open and
// close animations. Units are canvas units of the 1080-wide reference canvas.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

#include <memory>
#include <string>

namespace trickshot::ui {

// Colours of the screens (the HUD takes its tint from the level's theme instead).
namespace palette {
inline const engine::Color kDim{0.04f, 0.05f, 0.09f, 0.72f};       // behind popups
inline const engine::Color kCard{0.98f, 0.97f, 0.94f, 1};          // popup body
inline const engine::Color kInk{0.16f, 0.17f, 0.2f, 1};            // text on the card
inline const engine::Color kInkSoft{0.42f, 0.43f, 0.47f, 1};
inline const engine::Color kGold{1.0f, 0.784f, 0.239f, 1};         // #FFC83D, the stars' gold
inline const engine::Color kBand{0.16f, 0.2f, 0.33f, 1};           // title bands
inline const engine::Color kGo{0.263f, 0.627f, 0.278f, 1};         // #43A047, next / start
inline const engine::Color kAgain{0.361f, 0.486f, 0.98f, 1};       // #5C7CFA, replay / resume
inline const engine::Color kStop{0.898f, 0.224f, 0.208f, 1};       // #E53935, retry / fail
inline const engine::Color kQuiet{0.55f, 0.57f, 0.62f, 1};         // secondary buttons
inline const engine::Color kTrack{0.85f, 0.84f, 0.8f, 1};          // empty bars and switch tracks
inline const engine::Color kStarEmpty{0.16f, 0.16f, 0.18f, 1};     // an unearned star on the card
inline const engine::Color kMenuTop{0.09f, 0.12f, 0.22f, 0.95f};   // main menu title band
// An unearned star: the black tint of the star rules, faint, over the empty star's outline.
inline const engine::Color kStarUnearned{0, 0, 0, 0.12f};
inline const engine::Color kStarSlot{0.55f, 0.56f, 0.6f, 1};       // the outline of an empty star
}  // namespace palette

// Type sizes: big enough to read at arm's length on a phone (the canvas is 1080 units wide).
constexpr float kTitleSize = 96;
constexpr float kButtonTextSize = 64;
constexpr float kBodySize = 52;
// The smallest touch target: 48 dp on a 1080-unit canvas of a ~411 dp wide phone is ~126 units.
constexpr float kMinTouch = 130;

// A UI object under `parent` pinned at `anchor` (a point of the parent), centred there.
engine::SceneObject* Node(const std::string& name, engine::Transform* parent, engine::Vec2 anchor, engine::Vec2 position,
                          engine::Vec2 size);
// A UI object filling its parent.
engine::SceneObject* Fill(const std::string& name, engine::Transform* parent);
// A flat or rounded image; decorative images let the pointer through (`raycast` false).
engine::Image* AddImage(engine::SceneObject* o, const engine::Color& color, float cornerRadius = 0,
                        bool raycast = false);
engine::Image* AddIcon(engine::SceneObject* o, engine::SpritePtr sprite, const engine::Color& color);
engine::Text* AddText(engine::SceneObject* o, const std::string& text, float size, const engine::Color& color,
                      bool bold = true, engine::TextAnchor anchor = engine::TextAnchor::MiddleCenter);
// A pill button with a centred caption (child "Label"); at least kMinTouch tall.
engine::Button* AddButton(engine::Transform* parent, const std::string& name, engine::Vec2 anchor,
                          engine::Vec2 position, engine::Vec2 size, const engine::Color& color,
                          const std::string& caption, float textSize = kButtonTextSize);
// A round icon button (child "Icon"), for the HUD and the corners of cards.
engine::Button* AddIconButton(engine::Transform* parent, const std::string& name, engine::Vec2 anchor,
                              engine::Vec2 position, float diameter, const engine::Color& color,
                              engine::SpritePtr icon, const engine::Color& iconColor);
// A switch row: caption on the left, a toggle on the right (track "Track", knob "Knob").
// The toggle is on when the feature is switched off (its knob moves left and the track greys).
engine::Toggle* AddSwitch(engine::Transform* parent, const std::string& name, engine::Vec2 position,
                          const std::string& caption, float width);

// A star in its empty slot: the object `name` shows the outline of a star, its child "Star" the
// star image returned (a gold star, tinted white when earned and palette::kStarUnearned when not).
engine::Image* AddStarSlot(engine::Transform* parent, const std::string& name, engine::Vec2 anchor,
                           engine::Vec2 position, float size, const engine::Color& slotColor = palette::kStarSlot);

// A full-screen page (a panel): root with its fade animator, a backing over the whole screen that
// takes the touches, and a title band at the top with a back button on its left.
struct PageParts {
  engine::SceneObject* root = nullptr;
  engine::SceneObject* band = nullptr;
  engine::Button* back = nullptr;
};
PageParts MakePage(engine::Transform* parent, const std::string& name, const std::string& title);

// A popup: root (fade group, animator with the popup states), a dim over everything behind it
// (it takes the touches meant for the screen below), and the card "Window" with a title band.
struct PopupParts {
  engine::SceneObject* root = nullptr;
  engine::SceneObject* window = nullptr;
  engine::SceneObject* band = nullptr;
  engine::Text* title = nullptr;
};
PopupParts MakePopup(engine::Transform* parent, const std::string& name, engine::Vec2 cardSize,
                     const engine::Color& cardColor, const engine::Color& bandColor, const std::string& title);

// Shows a switch's "off" look (its child "Off") exactly while its toggle is on.
class SwitchLook : public engine::Behaviour {
  TRICKSHOT_TYPE(SwitchLook)
 public:
  engine::Handle<engine::Toggle> toggle;
  engine::Handle<engine::SceneObject> offLook;
  void LateUpdate() override { Refresh(); }
  void OnEnable() override { Refresh(); }
  void Refresh() {
    if (toggle && offLook && offLook->activeSelf() != toggle->isOn()) offLook->SetActive(toggle->isOn());
  }
  void Reflect(engine::FieldVisitor&) override {}
};

// Gives a screen root its fade group and an animator (real time) over `controller`.
engine::Animator* AddScreenAnimator(engine::SceneObject* root, std::shared_ptr<engine::AnimatorController> controller);
// A shot icon's looping state "BulletIconPulse" (a gentle scale pulse, real time) after "Idle".
engine::Animator* AddPulseAnimator(engine::SceneObject* icon);
// A "pop" (scale up past full size and settle, real time) as the state `state`, entered from any
// state when the trigger `trigger` is set, or by playing it; "Idle" first.
engine::Animator* AddPopAnimator(engine::SceneObject* o, const std::string& state, const std::string& trigger);
// The popups' states "PopupSlideOpen" / "PopupSlideClosed": the dim fades, the card (child
// "Window") slides up into place and back down; each clip ends calling the screen's
// OpenAnimationComplete / CloseAnimationComplete.
std::shared_ptr<engine::AnimatorController> PopupAnimations();
// The panels' states "PanelFadeOpen" / "PanelFadeClosed": a short fade of the whole panel.
std::shared_ptr<engine::AnimatorController> PanelAnimations();
// The fade overlay's states "FadeOutOpen" / "FadeOutClosed": black in, then out.
std::shared_ptr<engine::AnimatorController> FadeAnimations();
// Seconds of each kind's open and close clips.
constexpr float kPopupOpenSeconds = 0.3f;
constexpr float kPopupCloseSeconds = 0.22f;
constexpr float kPanelFadeSeconds = 0.18f;
constexpr float kFadeSeconds = 0.35f;

}  // namespace trickshot::ui
