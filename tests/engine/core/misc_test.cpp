/*
 * Holds independent tests for small core pieces: event subscription, the random source, log
 * capture, object handles, components made by name and number parsing. They share no fixture or
 * state, and a test that needs objects builds its own Engine. The development log switch is
 * global, so the test that changes it puts the old value back.
 */
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace engine;

namespace {

TEST(EventTest, HandlersRunInOrderAndMayUnsubscribeWhileRaised) {
  Event<int> e;
  std::vector<int> seen;
  // Captured by reference because the first handler is made before the second has an id. The real
  // id is filled in before the first raise.
  SubscriptionId second = 0;
  e.Subscribe([&](int v) {
    seen.push_back(v);
    e.Unsubscribe(second);  // the second handler must not run this time
    e.Subscribe([&](int w) { seen.push_back(w * 100); });  // runs from the next raise on
  });
  second = e.Subscribe([&](int v) { seen.push_back(-v); });
  e(1);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  // The first handler adds 2 and subscribes another late handler, while the one added by the first
  // raise adds 2 * 100 = 200. Left subscribed are the first handler and two late ones, which gives
  // the count of 3.
  e(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 200}));
  EXPECT_EQ(e.Count(), 3u);
  e.Clear();
  e(3);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
  RandomSource a(42), b(42), c(43);
  std::vector<uint32_t> sa, sb, sc;
  for (int i = 0; i < 8; ++i) {
    sa.push_back(a.NextU32());
    sb.push_back(b.NextU32());
    sc.push_back(c.NextU32());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  std::set<int> ints;
  for (int i = 0; i < 2000; ++i) {
    float v = a.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    int k = a.Range(-1, 1);  // upper bound excluded
    ASSERT_TRUE(k == -1 || k == 0);
    ints.insert(k);
    // The float overload may return its upper bound, unlike the integer one.
    float f = a.Range(2.0f, 3.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 3.0f);
    // The small excess over 1 allows for rounding in the length.
    ASSERT_LE(glm::length(a.InsideUnitSphere()), 1.0001f);
  }
  // Both -1 and 0 must turn up, so a source stuck on one value fails.
  EXPECT_EQ(ints.size(), 2u);
  // An empty integer range gives its lower bound.
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(LogTest, DevelopmentLinesFollowTheSwitch) {
  LogCapture capture;
  bool before = Log::Development();
  Log::SetDevelopment(false);
  Log::Dev("hidden {}", 1);
  Log::SetDevelopment(true);
  Log::Dev("shown {}", 2);
  Log::Warning("careful");
  // Restored before the checks, which read only what the capture already holds.
  Log::SetDevelopment(before);
  EXPECT_EQ(capture.Count("hidden"), 0);
  EXPECT_EQ(capture.Count(LogLevel::Detail, "shown 2"), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "careful"), 1);
}

TEST(HandleTest, HandlesOfRecycledSlotsDoNotResolveToTheNewObject) {
  Engine engine;
  Handle<SceneObject> old = CreateObject("old");
  // Destroys at once instead of at the end of the frame, so the slot is free for the very next
  // object.
  engine.scene().DestroyImmediate(old.get());
  SceneObject* fresh = CreateObject("fresh");  // may reuse the slot
  EXPECT_FALSE(old);
  EXPECT_EQ(Handle<SceneObject>(fresh)->name(), "fresh");
}

struct Named : Component {
  TRICKSHOT_TYPE(Named)
};

TEST(ComponentRegistryTest, ComponentsAreMadeByRegisteredName) {
  RegisterComponentType<Named>();
  Engine engine;
  SceneObject* o = CreateObject("o");
  LogCapture capture;
  EXPECT_NE(dynamic_cast<Named*>(o->AddComponentByName("Named")), nullptr);
  // An unregistered name gives null and one warning, and adds nothing.
  EXPECT_EQ(o->AddComponentByName("Nope"), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Nope"), 1);
}

TEST(NumberTextTest, OnlyAWholeFiniteDecimalWordIsANumber) {
  struct Case {
    const char* word;
    bool parsed;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5}, {"+2", true, 2}, {"-0.25", true, -0.25}, {"1e3", true, 1000}, {".5", true, 0.5},
      {"", false, 0},     {"+", false, 0}, {" 1", false, 0},       {"1 ", false, 0},    {"1.5abc", false, 0},
      {"0x10", false, 0}, {"inf", false, 0}, {"nan", false, 0},    {"1e999", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -7, so a parser that reports success without writing the value fails the
    // comparison below.
    double value = -7;
    EXPECT_EQ(ParseFiniteNumber(c.word, value), c.parsed) << "'" << c.word << "'";
    if (c.parsed) {
      EXPECT_DOUBLE_EQ(value, c.value) << "'" << c.word << "'";
    }
  }
}

}  // namespace
