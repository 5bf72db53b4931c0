// The command line of the trickshot executable.
#include "app/options.h"

#include <gtest/gtest.h>

namespace trickshot {
namespace {

// Feeds argument lists, without the program's name, to ParseOptions and checks the AppOptions it
// fills or the error text it gives. A good list returns true; a bad value, an unknown option or a
// pair that does not go together returns false with a message for the user. The tests also pin the
// defaults, and which of them change with another option, such as the frame count with a
// screenshot and the width with the editor. Some reuse one options object for several calls.
TEST(Options, EveryOptionIsParsed) {
  AppOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--level", "3", "--funnel", "boss", "--data-dir", "/tmp/d", "--script", "s.txt",
                            "--report", "r.json", "--size", "720x1560", "--frame-rate", "30", "--safe-area",
                            "132,63,0,0", "--headless", "--frames", "90", "--verbose"},
                           o, error))
      << error;
  EXPECT_EQ(o.level, 3);
  EXPECT_EQ(o.funnel, "boss");
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.report, "r.json");
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1560);
  EXPECT_EQ(o.frameRate, 30);
  // The four insets come as top, bottom, left, right, so 132 is the top and 63 the bottom.
  EXPECT_FLOAT_EQ(o.safeTop, 132);
  EXPECT_FLOAT_EQ(o.safeBottom, 63);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 90);
  EXPECT_TRUE(o.verbose);
}

TEST(Options, TestSceneIsAskedForByName) {
  AppOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--headless"}, o, error));
  EXPECT_FALSE(o.testScene);  // the plain run is the game
  ASSERT_TRUE(ParseOptions({"--test-scene", "--headless"}, o, error));
  EXPECT_TRUE(o.testScene);
}

// No --frames is given, so the 30 comes from --screenshot itself.
TEST(Options, ScreenshotDefaultsToThirtyFrames) {
  AppOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--screenshot", "out.png"}, o, error));
  EXPECT_EQ(o.frames, 30);
  // The level is optional because 0 is a valid index; a default of 0 could not be told from a
  // level that was asked for.
  EXPECT_FALSE(o.level.has_value());
}

TEST(Options, BadArgumentsSayWhatIsWrong) {
  // The messages are compared whole, so a change of wording in the parser needs the same change
  // here. An argument that starts with two dashes is not taken as a value: "--script --headless"
  // reports the missing value.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--level"}, "--level needs a value"},
      {{"--test-scene", "--level", "2"}, "--test-scene shows the renderer's test scene and cannot be combined with --level"},
      {{"--level", "three"}, "--level needs a whole number of at least 0, not 'three'"},
      {{"--frames", "0"}, "--frames needs a whole number of at least 1, not '0'"},
      {{"--script", "--headless"}, "--script needs a value"},
      {{"--size", "big"}, "--size needs WIDTHxHEIGHT of at least 16x16, not 'big'"},
      {{"--safe-area", "1,2,3"}, "--safe-area needs four insets in pixels, TOP,BOTTOM,LEFT,RIGHT, not '1,2,3'"},
      {{"--headless", "--screenshot", "a.png"}, "--screenshot renders in a window and cannot be combined with --headless"},
      {{"--data-dir", ""}, "--data-dir needs a directory, not an empty name"},
      {{"--soak", "0"}, "--soak needs a whole number of at least 1, not '0'"},
      {{"--soak", "3", "--script", "s.txt"}, "--soak plays each level's solution and cannot be combined with --script"},
      {{"--soak", "3", "--validate"}, "--soak and --validate are separate runs"},
  };
  for (const Case& c : cases) {
    // Names the option in the failure output, since the checks in the loop share their lines.
    SCOPED_TRACE(c.args[0]);
    // Fresh for each case, so nothing left by the case before can decide the result.
    AppOptions o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(Options, AssetRootsAndTheEditorAreParsed) {
  AppOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--asset-root", "/tmp/a", "--asset-root", "/tmp/b", "--level", "2"}, o, error)) << error;
  // A repeated --asset-root adds to the list and keeps the order given.
  EXPECT_EQ(o.assetRoots, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
  EXPECT_FALSE(o.edit);
  // The default width without --size, for comparison with the editor's 1400 below.
  EXPECT_EQ(o.width, 540);
  EXPECT_FALSE(ParseOptions({"--asset-root", ""}, o, error));
  EXPECT_EQ(error, "--asset-root needs a folder");
#if defined(TRICKSHOT_DEVELOPMENT)
  // The editor's window is wide unless a size is asked for.
  ASSERT_TRUE(ParseOptions({"--edit", "--level", "4"}, o, error)) << error;
  EXPECT_TRUE(o.edit);
  EXPECT_EQ(o.level, 4);
  EXPECT_EQ(o.width, 1400);
  ASSERT_TRUE(ParseOptions({"--edit", "--size", "1200x800"}, o, error)) << error;
  // A size that is asked for wins over the editor's wide default.
  EXPECT_EQ(o.width, 1200);
  EXPECT_FALSE(ParseOptions({"--edit", "--validate"}, o, error));
  EXPECT_EQ(error, "--edit opens the level editor and cannot be combined with --test-scene or --validate");
#else
  // Without TRICKSHOT_DEVELOPMENT the option does not exist, so it gets the same message as a
  // misspelled one.
  EXPECT_FALSE(ParseOptions({"--edit"}, o, error));
  EXPECT_EQ(error, "unknown option '--edit'");
#endif
}

TEST(Options, ThePublisherSimulatorSwitchesAreParsed) {
  AppOptions o;
  std::string error;
  // "5-12.5" is a span in seconds, from 5 until 12.5.
  ASSERT_TRUE(ParseOptions({"--adverts", "--ab-group", "B", "--offline", "5-12.5"}, o, error)) << error;
  EXPECT_TRUE(o.adverts);
  EXPECT_EQ(o.abGroup, "B");
  EXPECT_EQ(o.offlineFrom, 5.0f);
  EXPECT_EQ(o.offlineUntil, 12.5f);
  // The same object is parsed into again: the adverts and the end time from the first call must be
  // gone, so parsing starts from the defaults and not from what the object held.
  ASSERT_TRUE(ParseOptions({"--offline", "3"}, o, error)) << error;
  EXPECT_EQ(o.offlineFrom, 3.0f);
  EXPECT_FALSE(o.offlineUntil.has_value()) << "the connection never comes back";
  EXPECT_FALSE(o.adverts) << "adverts are off unless asked for";
  // A word, a span that ends before it starts, and a span without a start. "-3" has a single dash,
  // so it is still read as the value and refused for its form.
  for (const char* bad : {"soon", "5-2", "-3"}) {
    EXPECT_FALSE(ParseOptions({"--offline", bad}, o, error)) << bad;
    EXPECT_NE(error.find("--offline needs the seconds"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace trickshot
