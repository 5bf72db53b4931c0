/*
 * Checks how the data directory is picked from the environment, overridden, switched off and
 * created, and which file names may be joined to it. The choice is held in static state shared by
 * the whole process, so the fixture clears it after each test. Environment changes go through a
 * guard object that undoes them at scope exit. Tests that touch the disk work under a scratch
 * directory named after the process id.
 */
#include "engine/platform/paths.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the pointer from getenv may stop being valid
    // once setenv changes the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass string literals.
  const char* name_;
  // Empty means the variable was unset before, which the destructor restores differently from a
  // variable set to "".
  std::optional<std::string> old_;
};

class DataPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("trickshot-paths-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // An empty path drops both an override and the no-directory mode, so neither leaks into the
    // next test.
    DataPaths::SetDataDirectory({});
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(DataPathsTest, DefaultFollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // An unset, empty or relative XDG_DATA_HOME falls back to HOME; only an absolute one is used.
  const Case cases[] = {
      {"/xdg/data", "/home/player", "/xdg/data/trickshot"},
      {nullptr, "/home/player", "/home/player/.local/share/trickshot"},
      {"", "/home/player", "/home/player/.local/share/trickshot"},
      {"relative/ignored", "/home/player", "/home/player/.local/share/trickshot"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataPaths::DefaultDataDirectory(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(DataPaths::DataDirectory(), c.expected);
  }
}

TEST_F(DataPathsTest, OverrideWinsAndEmptyRestoresDefault) {
  ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
  // The ".." is folded away although "custom" was never created, and a relative path is later
  // anchored at the current directory.
  DataPaths::SetDataDirectory(root_ / "custom" / ".." / "chosen");
  EXPECT_EQ(DataPaths::DataDirectory(), root_ / "chosen");
  DataPaths::SetDataDirectory("relative-dir");
  EXPECT_EQ(DataPaths::DataDirectory(), fs::current_path() / "relative-dir");
  DataPaths::SetDataDirectory({});
  EXPECT_EQ(DataPaths::DataDirectory(), fs::path("/xdg/trickshot"));
}

TEST_F(DataPathsTest, ARunWithNoDataDirectoryWritesNothingAndSaysNothing) {
  ScopedEnv xdg("XDG_DATA_HOME", (root_ / "xdg").c_str());
  DataPaths::UseNoDataDirectory();
  LogCapture log;
  EXPECT_TRUE(DataPaths::HasNoDataDirectory());
  EXPECT_TRUE(DataPaths::DataDirectory().empty());
  EXPECT_TRUE(DataPaths::FileInDataDirectory("prefs.sqlite").empty());
  EXPECT_FALSE(DataPaths::EnsureDataDirectory());
  EXPECT_FALSE(fs::exists(root_ / "xdg")) << "nothing is created";
  EXPECT_TRUE(log.Lines().empty()) << "having no data directory on purpose is not an error";
  DataPaths::SetDataDirectory({});
  EXPECT_FALSE(DataPaths::HasNoDataDirectory());
  EXPECT_EQ(DataPaths::DataDirectory(), root_ / "xdg" / "trickshot");
}

TEST_F(DataPathsTest, EnsureCreatesNestedDirectory) {
  const fs::path target = root_ / "a" / "b" / "c";
  DataPaths::SetDataDirectory(target);
  EXPECT_TRUE(DataPaths::EnsureDataDirectory());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(DataPaths::EnsureDataDirectory());
}

TEST_F(DataPathsTest, EnsureReportsADirectoryThatCannotBeCreated) {
  std::ofstream(root_ / "file") << "in the way";
  // The first target is itself a regular file, the second needs that file as its parent; each must
  // log one error naming the path.
  for (const fs::path& target : {root_ / "file", root_ / "file" / "below"}) {
    DataPaths::SetDataDirectory(target);
    LogCapture log;
    EXPECT_FALSE(DataPaths::EnsureDataDirectory());
    EXPECT_EQ(log.Count(LogLevel::Error, target.string()), 1);
  }
}

TEST_F(DataPathsTest, FileNamesMustStayInsideTheDataDirectory) {
  struct Case {
    const char* name;
    bool safe;
  };
  // A ".." counts only as a whole path component, so "..hidden" passes while "a/.." fails even
  // though it would not leave the directory.
  const Case cases[] = {
      {"prefs.sqlite", true}, {"saves/slot1.json", true}, {"..hidden", true},  {"中文.txt", true},
      {"", false},            {"..", false},               {"../x", false},     {"a/../../x", false},
      {"a/..", false},        {"/etc/passwd", false},      {"./x", false},      {"dir/", false},
  };
  DataPaths::SetDataDirectory(root_);
  for (const Case& c : cases) {
    EXPECT_EQ(DataPaths::IsSafeRelativeName(c.name), c.safe) << c.name;
    LogCapture log;
    const fs::path resolved = DataPaths::FileInDataDirectory(c.name);
    if (c.safe) {
      EXPECT_EQ(resolved, root_ / c.name);
      EXPECT_EQ(log.Count(LogLevel::Warning, "refused"), 0);
    } else {
      EXPECT_TRUE(resolved.empty()) << c.name;
      EXPECT_EQ(log.Count(LogLevel::Warning, "refused"), 1) << c.name;
    }
  }
  // The explicit length keeps the embedded NUL; built from the literal alone, the string would end
  // after "a".
  EXPECT_FALSE(DataPaths::IsSafeRelativeName(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace engine
