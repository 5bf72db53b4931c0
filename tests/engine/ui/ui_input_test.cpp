// Pointer events: hit testing, click delivery (and a release off the element blocking it), groups
// that block or lock, invisible touch areas, draw-order priority, toggles, pressed looks, sliders,
// text fields and actions bound by method name.
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/core/log.h"
#include "tests/engine/ui/ui_test_util.h"

namespace engine::testing_ui {
namespace {

// Drives UI elements with simulated touches and keys and checks the events they raise. Counter
// gives button actions a method to call by name, and the InputTest fixture makes buttons and
// counts their clicks. A test builds its elements, runs Frame() so that they have screen
// rectangles, and then sends presses, moves and releases in window pixels, while elements are
// placed in canvas units. The results are checked straight after the pointer helpers return.
struct Counter : Behaviour {
  TRICKSHOT_TYPE(Counter)
 public:
  int calls = 0;
  void DeclareMethods(MethodTable& m) override { m.Add("Count", [this] { ++calls; }); }
};

struct InputTest : UiFixture {
  Canvas* canvas = MakeCanvas();
  Button* MakeButton(const char* name, Vec2 position, Vec2 size = {300, 150}, Transform* parent = nullptr) {
    RectTransform* rt = Child(name, parent ? parent : &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    // The image gives the button an area to hit. The button's targetGraphic is not set here, yet
    // the group test reads its tint, so the button must find this image itself.
    rt->sceneObject().AddComponent<Image>();
    return rt->sceneObject().AddComponent<Button>();
  }
  int clicks = 0;
  // The subscription captures the fixture, and all buttons passed here add to the same counter.
  void Count(Button* b) {
    b->onClick.Subscribe([this] { ++clicks; });
  }
};

TEST_F(InputTest, TapClicksOnceAndRunsTheBoundAction) {
  Button* button = MakeButton("Play", {0, 0});
  Count(button);
  auto* target = CreateObject("Target")->AddComponent<Counter>();
  button->actions.push_back({target, "Count"});
  button->actions.push_back({target, "Missing"});  // warns, changes nothing
  // The capture starts before the tap because the unknown method is reported when the action runs.
  LogCapture log;
  Frame();
  const Vec2 at = Centre(RectOf(button->sceneObject()));
  Press(at);
  EXPECT_EQ(clicks, 0) << "a click needs the release";
  EXPECT_TRUE(button->isPressed());
  Release(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(target->calls, 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Counter on Target has no method \"Missing\""), 1);
  EXPECT_FALSE(button->isPressed());
}

TEST_F(InputTest, ReleaseOffTheElementIsNoClick) {
  Button* button = MakeButton("Play", {0, 0});
  Count(button);
  Frame();
  // At a scale of 0.5 the button reaches 75 pixels sideways and about 38 up from its centre, so
  // the offsets of 400 and 300 below are well clear of it.
  const Vec2 at = Centre(RectOf(button->sceneObject()));
  Press(at);
  Move(at + Vec2(400, 0));
  Release(at + Vec2(400, 0));
  // The press began on the button, but the click is decided by where the release falls.
  EXPECT_EQ(clicks, 0);
  // Pressing elsewhere and releasing on the button is no click either.
  Press(at + Vec2(400, 0));
  Release(at);
  EXPECT_EQ(clicks, 0);
  // Moving off and back before the release still clicks.
  Press(at);
  Move(at + Vec2(0, 300));
  Move(at);
  Release(at);
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, GroupsBlockAndLockAndTouchAreasCatch) {
  Button* button = MakeButton("Play", {0, 0});
  Count(button);
  // A full-screen invisible blocker over the button.
  RectTransform* blocker = Child("Blocker", &canvas->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  blocker->sceneObject().AddComponent<TouchArea>();
  Frame();
  const Vec2 at = Centre(RectOf(button->sceneObject()));
  Tap(at);
  EXPECT_EQ(clicks, 0) << "the blocker swallows the tap";
  EXPECT_TRUE(ui.IsPointerOverUI());
  EXPECT_EQ(ui.drawList().vertices.size(), 4u) << "the touch area draws nothing; the button's image does";

  auto* group = blocker->sceneObject().AddComponent<CanvasGroup>();
  // The blocker keeps its touch area, but its group now takes it out of hit testing, so the tap
  // reaches the button below. No Frame() is called in between: the change has to count for the
  // very next tap.
  group->blocksRaycasts = false;
  Tap(at);
  EXPECT_EQ(clicks, 1) << "a group that does not block lets the tap through";

  blocker->sceneObject().SetActive(false);
  auto* lock = button->sceneObject().AddComponent<CanvasGroup>();
  // Locking stops the click and shows the disabled look; unlocking the group below brings clicks
  // back, taking the count from 1 to 2.
  lock->interactable = false;
  Tap(at);
  EXPECT_EQ(clicks, 1) << "a locked group's button does not click";
  Frame();
  EXPECT_EQ(button->targetGraphic->tint(), button->colors.disabledColor);
  lock->interactable = true;
  Tap(at);
  EXPECT_EQ(clicks, 2);

  // A point near the window's corner is far from the centred button, and both the system's method
  // and the free function must report that nothing is there.
  Move({5, 5});
  EXPECT_FALSE(ui.IsPointerOverUI());
  EXPECT_FALSE(IsPointerOverUI());
  Move(at);
  EXPECT_TRUE(IsPointerOverUI());
}

TEST_F(InputTest, TopmostElementWinsByHierarchyAndSortOrder) {
  Button* below = MakeButton("Below", {0, 0});
  Button* above = MakeButton("Above", {50, 0});  // later sibling: drawn on top
  int belowClicks = 0, aboveClicks = 0;
  below->onClick.Subscribe([&] { ++belowClicks; });
  above->onClick.Subscribe([&] { ++aboveClicks; });
  Frame();
  // In canvas units the buttons span -150 to 150 and -100 to 200 across, so they share -100 to
  // 150. At a scale of 0.5 the 25 pixels are 50 units, inside both.
  const Vec2 overlap = Centre(RectOf(below->sceneObject())) + Vec2(25, 0);
  Tap(overlap);
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 0);
  // A sub-canvas with a higher sort order comes first although it is the earlier sibling.
  auto* sub = below->sceneObject().AddComponent<Canvas>();
  sub->overrideSorting = true;
  sub->sortingOrder = 5;
  Tap(overlap);
  EXPECT_EQ(belowClicks, 1);
  // The root canvas and the sub-canvas make one layer each.
  EXPECT_EQ(ui.stats().layers, 2);
}

TEST_F(InputTest, ToggleRaisesItsEventForCodeChangesAndTaps) {
  RectTransform* rt = Child("Toggle", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
  rt->sceneObject().AddComponent<Image>();
  auto* toggle = rt->sceneObject().AddComponent<Toggle>();
  RectTransform* check = Child("Check", &rt->transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
  toggle->graphic = check->sceneObject().AddComponent<Image>();
  std::vector<bool> seen;
  toggle->onValueChanged.Subscribe([&](bool on) { seen.push_back(on); });
  Frame();
  EXPECT_TRUE(toggle->isOn());
  toggle->SetIsOn(false);
  toggle->SetIsOn(false);  // no change, no event
  // Only the first call changes the value, so the list holds a single event.
  EXPECT_EQ(seen, (std::vector<bool>{false}));
  EXPECT_FALSE(toggle->graphic->enabled());
  // Changes the state and the check mark but raises no event, so the list keeps its one entry.
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(toggle->graphic->enabled());
  Tap(Centre(*rt));
  // The silent call had turned the toggle on again, so the tap turns it off; the second false
  // comes from the tap.
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
}

TEST_F(InputTest, SliderFollowsThePointer) {
  RectTransform* track = Child("Slider", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 80});
  auto* slider = track->sceneObject().AddComponent<Slider>();
  // The fill is pinned to the track's left edge at full height with no width. The slider shows its
  // value by moving anchorMax.x, so 0.75 makes the fill three quarters of the track.
  RectTransform* fill = Child("Fill", &track->transform(), {0, 0}, {0, 1}, {0, 0}, {0, 0});
  slider->fillRect = fill;
  track->sceneObject().AddComponent<Image>();
  // -1 lies outside the slider's range, so a missing event cannot pass for a value.
  float last = -1;
  slider->onValueChanged.Subscribe([&](float v) { last = v; });
  Frame();
  const engine::Rect r = track->ScreenRect();
  Press({r.x + r.width * 0.75f, r.y + r.height / 2});
  EXPECT_NEAR(slider->value(), 0.75f, 1e-3f);
  EXPECT_NEAR(last, 0.75f, 1e-3f);
  EXPECT_NEAR(fill->anchorMax.x, 0.75f, 1e-3f);
  // The pointer is still down, so the move drags the value from 0.75 to 0.25.
  Move({r.x + r.width * 0.25f, r.y + r.height / 2});
  Release({r.x + r.width * 0.25f, r.y + r.height / 2});
  EXPECT_NEAR(slider->value(), 0.25f, 1e-3f);
  slider->SetValue(7);
  EXPECT_EQ(slider->value(), 1) << "clamped to the range";
}

TEST_F(InputTest, TextFieldTakesTypedTextWithinItsLimit) {
  RectTransform* rt = Child("Field", &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 120});
  rt->sceneObject().AddComponent<Image>();
  auto* field = rt->sceneObject().AddComponent<InputField>();
  RectTransform* textRect = Child("Text", &rt->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  field->textComponent = textRect->sceneObject().AddComponent<Text>();
  RectTransform* ph = Child("Placeholder", &rt->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* placeholder = ph->sceneObject().AddComponent<Text>();
  placeholder->text = "关卡名";  // characters the baked atlas has
  field->placeholder = placeholder;
  // The limit counts characters, not bytes: "关卡ab" is 4 characters but 8 bytes in UTF-8.
  field->characterLimit = 4;
  std::vector<std::string> changes, submits, ends;
  field->onValueChanged.Subscribe([&](const std::string& t) { changes.push_back(t); });
  field->onSubmit.Subscribe([&](const std::string& t) { submits.push_back(t); });
  field->onEndEdit.Subscribe([&](const std::string& t) { ends.push_back(t); });
  Frame();
  EXPECT_TRUE(placeholder->enabled());
  Tap(Centre(*rt));
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(input.textInputWanted());
  Frame([](InputState& s) { s.TextEntered("关卡ab"); });
  EXPECT_EQ(field->text(), "关卡ab");
  EXPECT_FALSE(placeholder->enabled());
  // The field is full, so nothing is added and no change event is raised; the list of changes
  // checked below has no entry for it.
  Frame([](InputState& s) { s.TextEntered("cd"); });
  EXPECT_EQ(field->text(), "关卡ab") << "the limit is 4 characters";
  Frame([](InputState& s) { s.KeyPressed(Key::Backspace); });
  EXPECT_EQ(field->text(), "关卡a");
  EXPECT_EQ(field->textComponent->text, "关卡a");
  // Backspace is let go before Return goes down, so that the two keys are not held together.
  Frame([](InputState& s) {
    s.KeyReleased(Key::Backspace);
    s.KeyPressed(Key::Return);
  });
  EXPECT_EQ(submits, (std::vector<std::string>{"关卡a"}));
  EXPECT_FALSE(field->isFocused());
  // Submitting also gives up the focus, and with it the request for text input.
  EXPECT_FALSE(input.textInputWanted());
  EXPECT_EQ(changes, (std::vector<std::string>{"关卡ab", "关卡a"}));
  // Focus again, then a tap elsewhere ends the edit.
  Tap(Centre(*rt));
  ASSERT_TRUE(field->isFocused());
  Tap({5, 5});
  EXPECT_FALSE(field->isFocused());
  // One end came from Return and the other from the tap outside the field.
  EXPECT_EQ(ends.size(), 2u);
}

}  // namespace
}  // namespace engine::testing_ui
