/*
 * Exercises a SQLite-backed key-value store through its public calls and checks the outcome from
 * outside: by reopening the file, reading it with raw SQLite, comparing bytes or counting captured
 * log lines. Fixtures give each test its own directory, and stores are scoped so that one is
 * closed before the next step depends on its file. Crash tests fork a child that dies without
 * clean-up, then the parent inspects what reached the disk. Damaged files and failing I/O are run
 * as parameter tables, the latter through a wrapper around SQLite's own file system that a global
 * switch makes fail. Later parts cover batches, nested write groups and background writing, where
 * the order and wholeness of writes matter.
 */
#include "engine/platform/kv_store.h"

#include "engine/core/log.h"
#include "engine/platform/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  // The process id keeps parallel test runs apart and the counter keeps directories within one run
  // apart: process 4242 gets "trickshot-kv-4242-0", then "trickshot-kv-4242-1". Process ids are
  // reused, so a leftover directory of the same name is removed first.
  TempDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("trickshot-kv-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Uses the overload that reports through an error code, because an exception leaving a
  // destructor would end the whole test run. Forked children leave by signal or _exit, so they do
  // not run this and the parent still finds the files.
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened yields an empty string rather than an error, so callers that need
// content must check for it.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The parent directory must already exist, and a failed write is
// not reported here.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files next to `file` whose names start with "<name>.corrupt-" (the moved-aside copies).
std::vector<fs::path> AsideCopies(const fs::path& file) {
  // Directories are collected as well as files, which the directory test relies on. The order is
  // whatever the directory iterator gives, so callers with more than one result must sort.
  std::vector<fs::path> found;
  const std::string prefix = file.filename().string() + ".corrupt-";
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can only match at the start, so this is a prefix test. Names
    // containing "-wal" or "-shm" are SQLite's companion files; skipping them keeps one moved
    // database counted as one copy.
    if (name.rfind(prefix, 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Relies on the order of the LogLevel values: levels that compare at or above Warning count, so a
// test can demand an exact number of complaints whatever their text.
int WarningsAndErrors(const LogCapture& log) {
  int count = 0;
  for (const auto& line : log.Lines()) count += line.level >= LogLevel::Warning ? 1 : 0;
  return count;
}

// Adds both severities so that a test can require one report about a file without fixing how
// severe it is.
int ReportsNaming(const LogCapture& log, const fs::path& file) {
  return log.Count(LogLevel::Warning, file.string()) + log.Count(LogLevel::Error, file.string());
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty directory.
// StoreFile() only names the path; nothing exists there until a test or a store creates it.
class KeyValueStoreTest : public ::testing::Test {
 protected:
  fs::path StoreFile() const { return dir_.path() / "prefs.sqlite"; }
  TempDir dir_;
};

TEST_F(KeyValueStoreTest, ValuesRoundTripInSessionAndAfterReopen) {
  const std::vector<int32_t> ints = {0, 1, -1, 42, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()};
  // These are values that a detour through decimal text or a loose comparison could spoil: a
  // negative zero, the smallest denormal, the extremes and both infinities.
  const std::vector<float> floats = {0.1f, -0.0f, 1.0f / 3.0f, std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  const std::vector<std::string> strings = {"",
                                            "plain",
                                            "it's \"quoted\" 'twice'",
                                            "第十二关：三颗星",
                                            "line\nbreak\ttab",
                                            std::string("embedded\0nul", 12),
                                            std::string(5000, 'x')};
  // The fallbacks 7, 7.0f and "?" do not occur in the lists above, so a lost entry cannot pass as
  // a stored one. Strings with an embedded NUL are built with an explicit length, since a plain
  // literal would stop at the NUL.
  auto check = [&](const KeyValueStore& store) {
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store.GetInt("int" + std::to_string(i), 7), ints[i]) << i;
    for (size_t i = 0; i < floats.size(); ++i) {
      // Compares bit patterns because == treats -0.0f and 0.0f as equal, which would hide a lost
      // sign.
      EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat("float" + std::to_string(i), 7.0f)),
                std::bit_cast<uint32_t>(floats[i]))
          << i;
    }
    for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(store.GetString("str" + std::to_string(i), "?"), strings[i]);
  };
  {
    KeyValueStore store(StoreFile());
    ASSERT_TRUE(store.IsPersistent());
    for (size_t i = 0; i < ints.size(); ++i) store.SetInt("int" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) store.SetFloat("float" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < strings.size(); ++i) store.SetString("str" + std::to_string(i), strings[i]);
    check(store);
  }
  KeyValueStore reopened(StoreFile());
  // 6 ints, 8 floats and 7 strings make 21 entries; a key written under two rows or dropped would
  // change the count.
  EXPECT_EQ(reopened.Size(), ints.size() + floats.size() + strings.size());
  check(reopened);
}

TEST_F(KeyValueStoreTest, NaNReadsBackAsNaN) {
  // The temporary store is destroyed at the end of this statement, so the file is closed before it
  // is reopened. SQLite converts a bound NaN to NULL, which makes this value a special case on the
  // way back.
  KeyValueStore(StoreFile()).SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  KeyValueStore reopened(StoreFile());
  EXPECT_TRUE(reopened.HasKey("nan"));
  // The fallback is 1.0f, so a NaN here can only come from the stored entry and not from a missing
  // or mistyped one.
  EXPECT_TRUE(std::isnan(reopened.GetFloat("nan", 1.0f)));
}

TEST_F(KeyValueStoreTest, FileHoldsSqliteIntegerRealAndText) {
  {
    KeyValueStore store(StoreFile());
    store.SetInt("i", -5);
    store.SetFloat("f", 0.25f);
    store.SetString("s", "中文");
  }
  sqlite3* db = nullptr;
  // Reads the table without the store class, so an error made the same way in its writing and
  // reading code would still show. Read-only mode keeps the check from altering the file.
  ASSERT_EQ(sqlite3_open_v2(StoreFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, typeof(value), value FROM entries ORDER BY key", -1, &query, nullptr),
            SQLITE_OK);
  std::vector<std::string> rows;
  while (sqlite3_step(query) == SQLITE_ROW) {
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(query, 1)) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(query, 2)));
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  // ORDER BY puts the rows in key order, not in the order i, f, s in which they were written. 0.25
  // is exact in binary, so its text form has no rounding digits.
  EXPECT_EQ(rows, (std::vector<std::string>{"f real 0.25", "i integer -5", "s text 中文"}));
}

TEST_F(KeyValueStoreTest, ReadingAnotherTypeGivesTheDefault) {
  KeyValueStore store(StoreFile());
  store.SetInt("int", 5);
  store.SetFloat("float", 2.5f);
  store.SetString("string", "7");
  struct Case {
    const char* key;
    int32_t expected_int;
    float expected_float;
    std::string expected_string;
  };
  // No conversion takes place between types: the string "7" is not parsed as an int and the int 5
  // is not widened to a float. Each fallback differs from the value stored under its key, so the
  // source of a result is clear.
  const Case cases[] = {
      {"int", 5, -1.0f, "default"},
      {"float", -1, 2.5f, "default"},
      {"string", -1, -1.0f, "7"},
      {"missing", -1, -1.0f, "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.GetInt(c.key, -1), c.expected_int) << c.key;
    EXPECT_EQ(store.GetFloat(c.key, -1.0f), c.expected_float) << c.key;
    EXPECT_EQ(store.GetString(c.key, "default"), c.expected_string) << c.key;
  }
}

TEST_F(KeyValueStoreTest, SettingAnotherTypeReplacesTheEntryAndItsType) {
  {
    KeyValueStore store(StoreFile());
    store.SetInt("k", 3);
    store.SetString("k", "three");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "three");
  }
  KeyValueStore reopened(StoreFile());
  // A size of 1 shows that the second write replaced the row; a leftover int row under the same
  // key would make it 2.
  EXPECT_EQ(reopened.Size(), 1u);
  EXPECT_EQ(reopened.GetInt("k", -1), -1);
  EXPECT_EQ(reopened.GetString("k"), "three");
}

TEST_F(KeyValueStoreTest, HasKeyDeleteKeyAndDeleteAllPersist) {
  {
    KeyValueStore store(StoreFile());
    store.SetInt("a", 1);
    store.SetFloat("b", 2.0f);
    store.SetString("c", "3");
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    // Keys are case-sensitive: "a" exists, "A" does not.
    EXPECT_FALSE(store.HasKey("A"));
    store.DeleteKey("a");
    // Deleting an absent key is a no-op and leaves the other entries alone.
    store.DeleteKey("not there");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 9), 9);
  }
  {
    KeyValueStore store(StoreFile());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    EXPECT_TRUE(store.HasKey("c"));
    store.DeleteAll();
    EXPECT_EQ(store.Size(), 0u);
    // A write after DeleteAll must survive it, so the clearing and the new entry have to reach the
    // file in call order.
    store.SetInt("after", 1);
  }
  KeyValueStore reopened(StoreFile());
  EXPECT_EQ(reopened.Size(), 1u);
  EXPECT_TRUE(reopened.HasKey("after"));
}

TEST_F(KeyValueStoreTest, KeysWithQuotesSqlAndChineseStayDistinct) {
  // Keys that would go wrong if pasted into SQL text, matched with LIKE or cut at a NUL. The last
  // two share the start "nul" and would collide if they were treated as C strings.
  const std::vector<std::string> keys = {"'",
                                         "\"",
                                         "'; DROP TABLE entries; --",
                                         "a' OR '1'='1",
                                         "%",
                                         "_",
                                         "?1",
                                         "\\",
                                         "",
                                         "key with spaces",
                                         "PlayerData:starsInLevel12",
                                         "玩家数据:关卡星数",
                                         std::string("nul\0inside", 10),
                                         std::string("nul\0other", 9)};
  {
    KeyValueStore store(StoreFile());
    // Each key gets its own number, index plus 100, so a mix-up shows which key was hit: "%" is at
    // index 4 and holds 104.
    for (size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int32_t>(i) + 100);
    // As a LIKE pattern "%" matches any key, so a pattern-based delete would empty the table. Only
    // this one entry may go, leaving 13 of 14.
    store.DeleteKey("%");
  }
  KeyValueStore reopened(StoreFile());
  EXPECT_EQ(reopened.Size(), keys.size() - 1);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == "%") {
      EXPECT_FALSE(reopened.HasKey(keys[i]));
    } else {
      EXPECT_EQ(reopened.GetInt(keys[i], -1), static_cast<int32_t>(i) + 100) << "key #" << i;
    }
  }
}

TEST_F(KeyValueStoreTest, SaveWithNothingPendingIsHarmless) {
  KeyValueStore store(StoreFile());
  EXPECT_TRUE(store.Save());
  store.SetInt("x", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(store.Save());
  // The first store is still open here, so the value is read from what has been committed to the
  // file and not from that store's memory.
  EXPECT_EQ(KeyValueStore(StoreFile()).GetInt("x"), 1);
}

TEST_F(KeyValueStoreTest, MemoryOnlyStoreKeepsValuesForTheRun) {
  // An empty path asks for a store without a file. Save() then returns false, as nothing can be
  // made durable, while reads and writes work as usual.
  KeyValueStore store{fs::path()};
  EXPECT_FALSE(store.IsPersistent());
  store.SetInt("a", 4);
  store.SetString("b", "x");
  EXPECT_EQ(store.GetInt("a"), 4);
  EXPECT_EQ(store.GetString("b"), "x");
  EXPECT_FALSE(store.Save());
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("a"));
}

TEST_F(KeyValueStoreTest, MissingFolderFallsBackToMemoryWithOneError) {
  LogCapture log;
  const fs::path file = dir_.path() / "no such folder" / "prefs.sqlite";
  KeyValueStore store(file);
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_EQ(log.Count(LogLevel::Error, file.string()), 1);
  EXPECT_EQ(WarningsAndErrors(log), 1);
  // A store given an explicit path does not create missing parent folders. The default store
  // differs: its data directory is created when needed.
  EXPECT_FALSE(fs::exists(file.parent_path()));
  store.SetInt("a", 1);
  EXPECT_EQ(store.GetInt("a"), 1);
}

// A write that fails (another process holds the write lock) stays in memory and Save()
// writes it once the lock is gone.
TEST_F(KeyValueStoreTest, FailedWriteIsKeptAndSavedLater) {
  KeyValueStore store(StoreFile());
  store.SetInt("before", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &other), SQLITE_OK);
  // A second connection in this process is enough, since SQLite handles locks per connection.
  // BEGIN EXCLUSIVE holds the write lock until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    LogCapture log;
    store.SetInt("during", 2);
    store.SetString("also", "x");
    // Two writes fail but only one error is logged, so a long lock does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot write"), 1);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(store.GetInt("during"), 2);
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Save() has to retry both writes that failed earlier, not just the latest one; the reopened
  // store below checks each.
  EXPECT_TRUE(store.Save());
  KeyValueStore reopened(StoreFile());
  EXPECT_EQ(reopened.GetInt("before"), 1);
  EXPECT_EQ(reopened.GetInt("during"), 2);
  EXPECT_EQ(reopened.GetString("also"), "x");
}

// A file held by another process is busy, not damaged: it must not be moved aside.
TEST_F(KeyValueStoreTest, FileLockedByAnotherProcessIsLeftAlone) {
  KeyValueStore(StoreFile()).SetInt("kept", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &other), SQLITE_OK);
  // In exclusive locking mode the connection keeps its lock after COMMIT, and the insert is what
  // makes it take that lock. The row's kind 0 is read back below as an int.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                                "INSERT INTO entries VALUES ('other', 0, 2); COMMIT;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    LogCapture log;
    KeyValueStore store(StoreFile());
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_EQ(log.Count(LogLevel::Error, StoreFile().string()), 1);
    EXPECT_EQ(WarningsAndErrors(log), 1);
  }
  sqlite3_close(other);
  EXPECT_TRUE(AsideCopies(StoreFile()).empty());
  // Opens only after the other connection has closed and released its lock. Both rows must be
  // there, the earlier one and the one written by the lock holder.
  KeyValueStore reopened(StoreFile());
  EXPECT_EQ(reopened.GetInt("kept"), 1);
  EXPECT_EQ(reopened.GetInt("other"), 2);
}

// Durability: a child process writes, then dies without any clean-up the moment the last
// call returns; every value must be in the file.
enum class Death { Kill, Exit };

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages; without it the output would show raw bytes.
void PrintTo(Death death, std::ostream* out) { *out << (death == Death::Kill ? "SIGKILL" : "_exit(0)"); }

class KeyValueDurabilityTest : public KeyValueStoreTest, public ::testing::WithParamInterface<Death> {};

TEST_P(KeyValueDurabilityTest, WritesSurviveTheProcessDyingRightAfter) {
  constexpr int kCount = 200;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit or a signal on each path. Returning would run the rest of
  // the test, and the fixture's clean-up, a second time in the child.
  if (child == 0) {
    // Deliberately never destroyed: the process ends with the store open.
    auto* store = new KeyValueStore(StoreFile());
    // Exit code 3 marks a store that could not open its file. In the SIGKILL case it fails the
    // WIFSIGNALED check, in the other the comparison with 0.
    if (!store->IsPersistent()) _exit(3);
    store->SetInt("gone", 1);
    for (int i = 0; i < kCount; ++i) {
      store->SetInt("int" + std::to_string(i), i * 7);
      store->SetFloat("float" + std::to_string(i), static_cast<float>(i) / 8.0f);
      store->SetString("string" + std::to_string(i), "值" + std::to_string(i));
    }
    store->DeleteKey("gone");
    store->SetInt("last", 12345);
    if (GetParam() == Death::Kill) raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (GetParam() == Death::Kill) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  LogCapture log;
  KeyValueStore store(StoreFile());
  // Opening after an abrupt death is a normal start, so whatever the dead process left behind must
  // not cause a complaint.
  EXPECT_EQ(WarningsAndErrors(log), 0);
  EXPECT_EQ(store.GetInt("last"), 12345);
  EXPECT_FALSE(store.HasKey("gone"));
  // 200 ints, 200 floats and 200 strings plus "last" make 601; "gone" was written and deleted
  // again, so it does not count.
  EXPECT_EQ(store.Size(), static_cast<size_t>(3 * kCount + 1));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(store.GetInt("int" + std::to_string(i), -1), i * 7);
    // Dividing by 8 is exact in binary for these small numbers, 3 / 8 being 0.375, so plain
    // equality is enough.
    EXPECT_EQ(store.GetFloat("float" + std::to_string(i), -1.0f), static_cast<float>(i) / 8.0f);
    EXPECT_EQ(store.GetString("string" + std::to_string(i)), "值" + std::to_string(i));
  }
}

// Test names may hold only letters, digits and underscores, so the suffixes are spelled out
// instead of reusing the PrintTo text with its parentheses.
INSTANTIATE_TEST_SUITE_P(Deaths, KeyValueDurabilityTest, ::testing::Values(Death::Kill, Death::Exit),
                         [](const auto& test_info) { return test_info.param == Death::Kill ? "SigKill" : "UnderscoreExit"; });

// A real store file with enough entries to span many pages.
std::string MakeRealStoreBytes(const fs::path& scratch) {
  {
    KeyValueStore store(scratch);
    // 400 values of 200 characters come to 80,000 bytes of text, so cutting the file in half loses
    // real pages. The inner scope closes the store before its bytes are read.
    for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
  }
  return ReadBytes(scratch);
}

// Another program's SQLite database: valid, but not ours.
std::string MakeForeignDatabaseBytes(const fs::path& scratch) {
  // Leaves the application id unset and has no entries table. The case with id 7 below is its
  // counterpart: it has the expected table name but carries another program's mark, and is
  // reported differently.
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  return ReadBytes(scratch);
}

// One row of the bad-file table. make may use the scratch path to build a database on disk and
// returns the bytes to plant; captureless lambdas convert to this plain function pointer.
struct BadFileCase {
  const char* name;
  std::string (*make)(const fs::path& scratch);  // the bad file's bytes
  const char* reason;                              // part of the report line
};

// The reasons separate how far a file gets before it is refused: no SQLite header, a valid header
// with missing content, or an intact database that belongs to something else.
const BadFileCase kBadFiles[] = {
    {"GarbageBytes",
     [](const fs::path&) {
       std::string bytes;
       // A fixed formula gives the same bytes on each run. It starts 13, 151, so the file does not
       // begin like an SQLite header, whose first byte is 'S'.
       for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
       return bytes;
     },
     "not a database"},
    {"TruncatedStore",
     [](const fs::path& scratch) {
       const std::string full = MakeRealStoreBytes(scratch);
       return full.substr(0, full.size() / 2);
     },
     "malformed"},
    {"HeaderOnlyStore",
     [](const fs::path& scratch) { return MakeRealStoreBytes(scratch).substr(0, 60); },
     "malformed"},
    {"JsonFile", [](const fs::path&) { return std::string(R"({"PlayerData:selectedLevelIdx": 3})"); },
     "not a database"},
    {"ForeignDatabase", MakeForeignDatabaseBytes, "another format"},
    {"OtherProgramsDatabase",
     [](const fs::path& scratch) {
       sqlite3* db = nullptr;
       sqlite3_open(scratch.c_str(), &db);
       sqlite3_exec(db, "PRAGMA application_id = 7; CREATE TABLE entries(key, kind, value);", nullptr, nullptr,
                    nullptr);
       sqlite3_close(db);
       return ReadBytes(scratch);
     },
     "another program"},
};

void PrintTo(const BadFileCase& bad, std::ostream* out) { *out << bad.name; }

class KeyValueBadFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<BadFileCase> {};

// Plants the bad bytes, opens a store on them and then looks at three things: the report, the copy
// set aside and the fresh file. The scratch file lies in the same directory but lacks the
// ".corrupt-" prefix, so AsideCopies does not pick it up.
TEST_P(KeyValueBadFileTest, IsReportedOnceMovedAsideAndReplaced) {
  const std::string original = GetParam().make(dir_.path() / "scratch.sqlite");
  ASSERT_FALSE(original.empty());
  WriteBytes(StoreFile(), original);
  {
    LogCapture log;
    KeyValueStore store(StoreFile());
    EXPECT_EQ(WarningsAndErrors(log), 1);
    EXPECT_EQ(ReportsNaming(log, StoreFile()), 1);
    EXPECT_EQ(log.Count(GetParam().reason), 1) << (log.Lines().empty() ? "" : log.Lines().back().text);
    ASSERT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.Size(), 0u);
    // The truncated case once held "key1", so the fallback also shows that entries from a damaged
    // file are not partly carried over.
    EXPECT_EQ(store.GetInt("key1", 5), 5);
    EXPECT_EQ(store.GetString("key1", "d"), "d");
    store.SetInt("new", 8);
  }
  const auto aside = AsideCopies(StoreFile());
  ASSERT_EQ(aside.size(), 1u);
  // The copy must match byte for byte, so the store may not repair or write to the bad file before
  // moving it.
  EXPECT_EQ(ReadBytes(aside.front()), original);

  LogCapture log;
  KeyValueStore reopened(StoreFile());
  // The new file has to open cleanly the next time; a complaint here would mean each start
  // discards the store again.
  EXPECT_EQ(WarningsAndErrors(log), 0);
  EXPECT_EQ(reopened.GetInt("new"), 8);
  EXPECT_EQ(reopened.Size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, KeyValueBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(KeyValueStoreTest, DirectoryAtTheFilePathIsMovedAside) {
  // The directory is not empty, so it can only be put aside by renaming it whole; its content is
  // checked under the new name below.
  fs::create_directories(StoreFile());
  WriteBytes(StoreFile() / "inside.txt", "keep me");
  {
    LogCapture log;
    KeyValueStore store(StoreFile());
    EXPECT_EQ(WarningsAndErrors(log), 1);
    EXPECT_EQ(ReportsNaming(log, StoreFile()), 1);
    EXPECT_EQ(log.Count("directory"), 1);
    ASSERT_TRUE(store.IsPersistent());
    store.SetFloat("volume", 0.75f);
  }
  const auto aside = AsideCopies(StoreFile());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside.front() / "inside.txt"), "keep me");
  EXPECT_TRUE(fs::is_regular_file(StoreFile()));
  EXPECT_EQ(KeyValueStore(StoreFile()).GetFloat("volume"), 0.75f);
}

TEST_F(KeyValueStoreTest, SecondBadFileGetsItsOwnAsideName) {
  LogCapture log;
  for (int round = 0; round < 2; ++round) {
    // The second round overwrites the good file that the first round's store left behind, so the
    // store meets a bad file twice at the same path.
    WriteBytes(StoreFile(), "garbage round " + std::to_string(round) + std::string(600, '#'));
    KeyValueStore store(StoreFile());
    EXPECT_TRUE(store.IsPersistent());
  }
  auto aside = AsideCopies(StoreFile());
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(aside[0]).substr(0, 15), ReadBytes(aside[1]).substr(0, 15)};
  // Directory order is unspecified, so the contents are sorted before comparing. The first 15
  // characters are exactly "garbage round 0" or "garbage round 1".
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"garbage round 0", "garbage round 1"}));
  EXPECT_EQ(log.Count(LogLevel::Warning, "prefs.sqlite is unusable (file is not a database); moved it to prefs.sqlite.corrupt-"),
            2);
}

// The default store and the data directory are shared by the whole process. TearDown runs before
// the fixture removes its directory, so the default store is let go first and later tests do not
// inherit its path.
class KeyValueDefaultStoreTest : public KeyValueStoreTest {
 protected:
  void TearDown() override {
    KeyValueStore::ResetDefault();
    DataPaths::SetDataDirectory({});
  }
};

TEST_F(KeyValueDefaultStoreTest, DefaultLivesInTheDataDirectoryAndReopens) {
  const fs::path data = dir_.path() / "data" / "nested";
  DataPaths::SetDataDirectory(data);
  // Resetting after the directory changes makes the next Default() open a store there, even if an
  // earlier call had already created one elsewhere.
  KeyValueStore::ResetDefault();
  KeyValueStore& store = KeyValueStore::Default();
  EXPECT_EQ(store.FilePath(), data / "prefs.sqlite");
  EXPECT_EQ(&KeyValueStore::Default(), &store);
  store.SetInt("PlayerData:UnlockedLevelIdx", 6);
  KeyValueStore::ResetDefault();
  // Default() is called again because the reference obtained before the reset must not be used
  // after it.
  EXPECT_EQ(KeyValueStore::Default().GetInt("PlayerData:UnlockedLevelIdx"), 6);
  EXPECT_TRUE(fs::is_regular_file(data / "prefs.sqlite"));
}

TEST_F(KeyValueDefaultStoreTest, OpenDefaultSwitchesDirectory) {
  KeyValueStore::OpenDefault(dir_.path() / "one").SetString("abtest_group", "B");
  // Switching replaces the default store, so references from earlier OpenDefault calls must not be
  // kept. The value written to "one" has to be in its file by then, as the last line reads it
  // back.
  KeyValueStore& second = KeyValueStore::OpenDefault(dir_.path() / "two");
  EXPECT_FALSE(second.HasKey("abtest_group"));
  EXPECT_EQ(KeyValueStore::OpenDefault(dir_.path() / "one").GetString("abtest_group"), "B");
}

TEST_F(KeyValueDefaultStoreTest, UncreatableDataDirectoryFallsBackToMemory) {
  WriteBytes(dir_.path() / "file", "in the way");
  // A regular file sits where a parent directory would be needed, so creating the data directory
  // fails whatever the permissions.
  DataPaths::SetDataDirectory(dir_.path() / "file" / "data");
  KeyValueStore::ResetDefault();
  LogCapture log;
  KeyValueStore& store = KeyValueStore::Default();
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_EQ(log.Count(LogLevel::Error, (dir_.path() / "file" / "data").string()), 1);
  store.SetInt("a", 2);
  EXPECT_EQ(store.GetInt("a"), 2);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------
// Writes that belong together.

TEST_F(KeyValueStoreTest, ABatchIsAppliedWholeInMemoryAndInTheFile) {
  KeyValueStore store(StoreFile());
  store.SetInt("gone", 1);
  KeyValueBatch batch;
  batch.SetInt("stars", 3).SetInt("level", 4).SetFloat("volume", 0.5f).SetString("name", "值").DeleteKey("gone").SetInt("level", 5);
  // The size counts recorded operations, not distinct keys: five sets and one delete, with "level"
  // in there twice.
  EXPECT_EQ(batch.size(), 6u);
  store.Apply(batch);
  EXPECT_EQ(store.GetInt("level"), 5) << "the later write of a key wins";
  EXPECT_FALSE(store.HasKey("gone"));
  KeyValueStore reopened(StoreFile());
  EXPECT_EQ(reopened.GetInt("stars"), 3);
  EXPECT_EQ(reopened.GetInt("level"), 5);
  EXPECT_EQ(reopened.GetFloat("volume"), 0.5f);
  EXPECT_EQ(reopened.GetString("name"), "值");
  EXPECT_FALSE(reopened.HasKey("gone"));
}

// A batch that cannot be committed leaves the file as it was: none of its writes, not some.
TEST_F(KeyValueStoreTest, ABatchThatCannotBeCommittedLeavesNoneOfItsWritesInTheFile) {
  KeyValueStore store(StoreFile());
  store.SetInt("stars", 1);
  store.SetInt("level", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    LogCapture log;
    store.Apply(KeyValueBatch().SetInt("stars", 3).SetInt("level", 2));
    // One message covers the whole batch and gives its number of values, in contrast to the
    // single-write message checked earlier.
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot write 2 values that belong together"), 1);
  }
  EXPECT_EQ(store.GetInt("level"), 2) << "memory has the batch";
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  {
    // A second store sees only committed data. Finding 1 and 1 rules out a half-applied batch,
    // which would show 3 and 1.
    KeyValueStore file(StoreFile());  // what a kill now would leave
    EXPECT_EQ(file.GetInt("stars"), 1);
    EXPECT_EQ(file.GetInt("level"), 1);
  }
  EXPECT_TRUE(store.Save());
  KeyValueStore saved(StoreFile());
  EXPECT_EQ(saved.GetInt("stars"), 3);
  EXPECT_EQ(saved.GetInt("level"), 2);
}

TEST_F(KeyValueStoreTest, AWriteGroupSavesEverythingWhenItsOutermostScopeEnds) {
  KeyValueStore store(StoreFile());
  {
    KeyValueStore::WriteGroup group(store);
    // Nothing from the group goes to the file until the outer scope ends: closing the inner group
    // does not commit, and a batch applied inside it waits along with the single writes.
    store.SetInt("stars", 3);
    {
      KeyValueStore::WriteGroup inner(store);
      store.SetInt("level", 4);
      store.Apply(KeyValueBatch().SetInt("unlocked", 4));
    }
    EXPECT_EQ(store.GetInt("level"), 4) << "reads see the group's writes at once";
    EXPECT_EQ(KeyValueStore(StoreFile()).Size(), 0u) << "the file gets nothing before the outermost group ends";
    // Another thread's writes go straight through.
    std::thread([&store] { store.SetInt("other", 1); }).join();
    // Grouping is tied to the thread that opened the group. The other thread's write lands while
    // the group is still open, so the group cannot be holding the file's write lock in the
    // meantime.
    EXPECT_EQ(KeyValueStore(StoreFile()).GetInt("other"), 1);
  }
  KeyValueStore reopened(StoreFile());
  EXPECT_EQ(reopened.GetInt("stars"), 3);
  EXPECT_EQ(reopened.GetInt("level"), 4);
  EXPECT_EQ(reopened.GetInt("unlocked"), 4);
}

// A child killed inside a group, after some of its writes: the file has none of them.
TEST_F(KeyValueStoreTest, AKillInsideAWriteGroupLeavesTheOldValues) {
  KeyValueStore(StoreFile()).SetInt("level", 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* store = new KeyValueStore(StoreFile());
    // Held by pointer so that no destructor ends the group; the signal arrives while both writes
    // are still pending.
    auto* group = new KeyValueStore::WriteGroup(*store);
    store->SetInt("stars", 3);
    store->SetInt("level", 2);
    (void)group;
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  KeyValueStore store(StoreFile());
  EXPECT_EQ(store.GetInt("level"), 1);
  EXPECT_FALSE(store.HasKey("stars"));
}

// Background writes: the caller does not wait for the disk, and the file still only ever holds
// whole batches, in order.
TEST_F(KeyValueStoreTest, BackgroundWritesReachTheFileWholeAndInOrder) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The store and its background writer are created after the fork, since fork carries only the
    // calling thread into the child.
    auto* store = new KeyValueStore(StoreFile());
    store->SetBackgroundWrites(true);
    if (!store->IsPersistent() || !store->backgroundWrites()) _exit(3);
    // Two values that belong together, many times over; the kill lands while the writer works.
    for (int i = 1; i <= 2000; ++i) {
      store->Apply(KeyValueBatch().SetInt("stars", i).SetInt("level", i));
      if (i == 1000) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the writer start
    }
    if (store->GetInt("level") != 2000) _exit(4);  // memory has every write at once
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // If the child exited instead of being killed, the message shows its code: 3 for a failed
  // set-up, 4 for memory lagging behind the writes.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  KeyValueStore store(StoreFile());
  // Whatever the writer had committed: a prefix of the batches, each one whole.
  EXPECT_EQ(store.GetInt("stars"), store.GetInt("level"));
  // How many batches were committed depends on timing, so only the upper bound is fixed. Even with
  // none in the file the check above holds, as both reads then give the same default.
  EXPECT_LE(store.GetInt("level"), 2000);
}

TEST_F(KeyValueStoreTest, SaveWaitsForTheBackgroundWriter) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* store = new KeyValueStore(StoreFile());
    store->SetBackgroundWrites(true);
    for (int i = 0; i < 300; ++i) store->SetInt("int" + std::to_string(i), i);
    {
      KeyValueStore::WriteGroup group(*store);
      store->SetInt("stars", 3);
      store->DeleteKey("int0");
    }
    // Save() must return only after the queue, including the group just closed, is in the file;
    // the kill follows at once and leaves no time for late writes.
    if (!store->Save()) _exit(3);
    raise(SIGKILL);  // right after the flush point: everything is in the file
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  KeyValueStore store(StoreFile());
  EXPECT_FALSE(store.HasKey("int0"));
  EXPECT_EQ(store.GetInt("int299"), 299);
  EXPECT_EQ(store.GetInt("stars"), 3);
  // 300 numbered ints plus "stars" minus the deleted "int0" gives 300.
  EXPECT_EQ(store.Size(), 300u);
}

TEST_F(KeyValueStoreTest, TurningTheWriterOffOrClosingWritesWhatIsQueued) {
  {
    KeyValueStore store(StoreFile());
    store.SetBackgroundWrites(true);
    for (int i = 0; i < 100; ++i) store.SetInt("a" + std::to_string(i), i);
    store.SetBackgroundWrites(false);
    // Turning the writer off has to drain the queue before it returns, since the count is read
    // from the file straight away.
    EXPECT_EQ(KeyValueStore(StoreFile()).Size(), 100u);
    store.SetInt("after", 1);  // straight to the file again
    EXPECT_EQ(KeyValueStore(StoreFile()).GetInt("after"), 1);
    store.SetBackgroundWrites(true);
    store.SetInt("last", 7);
  }  // destroyed with the writer on
  EXPECT_EQ(KeyValueStore(StoreFile()).GetInt("last"), 7);
}

// ---------------------------------------------------------------------------------------------
// Passing troubles: a full disk, an I/O error, no permission. A file system that fails on cue is
// a VFS that wraps SQLite's own and answers with the chosen error.

enum class Fault { None, DiskFull, ReadError, NoPermission };
// The wrapper's callbacks look at this on each call, so changing it also affects files that are
// already open. Plain global state, meant to be changed only between store operations.
Fault g_fault = Fault::None;

// base must stay the first member: SQLite knows only the sqlite3_file pointer, and the callbacks
// cast it back to this struct.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;  // the wrapped file, allocated right after this struct
};

// The static is filled on the first call, which has to happen before the wrapper becomes the
// default. Looked up later, it would find the wrapper itself and each forwarded call would loop.
sqlite3_vfs* RealVfs() {
  static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  return real;
}

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// Closing passes through whatever fault is set, so the underlying handles are released even while
// other calls fail.
int FaultClose(sqlite3_file* f) {
  const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
  return rc;
}
// Only the read fault stops reads. With a full disk they still work, which is why that case
// expects the stored value to be visible.
int FaultRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  if (g_fault == Fault::ReadError) return SQLITE_IOERR_READ;
  return Real(f)->pMethods->xRead(Real(f), out, n, at);
}
int FaultWrite(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  if (g_fault == Fault::DiskFull) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), in, n, at);
}
// A full disk also refuses size changes here, matching the write callback.
int FaultTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (g_fault == Fault::DiskFull) return SQLITE_FULL;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int FaultSync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FaultSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int FaultLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int FaultUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int FaultCheckLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FaultControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int FaultSector(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int FaultDevice(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// WAL mode maps a shared index file that may have to grow, so a full disk fails here as well.
int FaultShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  if (g_fault == Fault::DiskFull) return SQLITE_FULL;
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int FaultShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void FaultShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int FaultShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }
int FaultFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  *out = nullptr;  // no memory-mapped reads: every read goes through FaultRead
  (void)f, (void)at, (void)n;
  return SQLITE_OK;
}
int FaultUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }  // nothing was fetched

// The order is fixed by SQLite's struct. The leading 3 is the interface version: version 2 added
// the shared-memory calls and version 3 fetch and unfetch, so lowering it would hide those
// entries.
const sqlite3_io_methods kFaultMethods = {3,           FaultClose,  FaultRead,       FaultWrite,       FaultTruncate,
                                          FaultSync,   FaultSize,   FaultLock,       FaultUnlock,      FaultCheckLock,
                                          FaultControl, FaultSector, FaultDevice,    FaultShmMap,      FaultShmLock,
                                          FaultShmBarrier, FaultShmUnmap, FaultFetch, FaultUnfetch};

int FaultOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<FaultFile*>(f);
  // SQLite calls xClose after a failed open only if pMethods is set. Clearing it first and setting
  // it only on success means that a refused open leaves nothing to close.
  file->base.pMethods = nullptr;
  // The wrapped file's storage begins right behind this struct; szOsFile in the constructor below
  // reserves the room for it.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  if (g_fault == Fault::NoPermission) return SQLITE_CANTOPEN;
  // On a full disk existing files still open, but creating one fails. With prefs.sqlite present
  // and a journal file missing, the first opens and the second gets SQLITE_FULL.
  if (g_fault == Fault::DiskFull && (flags & SQLITE_OPEN_CREATE) && name && access(name, F_OK) != 0) return SQLITE_FULL;
  const int rc = RealVfs()->xOpen(RealVfs(), name, file->real, flags, outFlags);
  if (rc == SQLITE_OK) file->base.pMethods = &kFaultMethods;
  return rc;
}
// These callbacks hand RealVfs() on instead of their own first argument, because the wrapped
// functions expect the object they belong to.
int FaultDelete(sqlite3_vfs*, const char* name, int sync) { return RealVfs()->xDelete(RealVfs(), name, sync); }
int FaultAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return RealVfs()->xAccess(RealVfs(), name, flags, out); }
int FaultFullPath(sqlite3_vfs*, const char* name, int n, char* out) { return RealVfs()->xFullPathname(RealVfs(), name, n, out); }
int FaultRandomness(sqlite3_vfs*, int n, char* out) { return RealVfs()->xRandomness(RealVfs(), n, out); }
int FaultSleep(sqlite3_vfs*, int us) { return RealVfs()->xSleep(RealVfs(), us); }
int FaultTime(sqlite3_vfs*, double* out) { return RealVfs()->xCurrentTime(RealVfs(), out); }
int FaultError(sqlite3_vfs*, int n, char* out) { return RealVfs()->xGetLastError(RealVfs(), n, out); }

// Installs the failing file system as SQLite's default for the life of the object.
class FaultyFileSystem {
 public:
  // Starts from a copy so that members not replaced here, such as the path length limit, keep
  // working values. The name must differ for SQLite to hold both systems side by side.
  FaultyFileSystem() {
    vfs_ = *RealVfs();
    vfs_.zName = "trickshot-faults";
    // SQLite allocates this many bytes per open file. If the wrapped system needs 120 and
    // FaultFile takes 16, the total is 136, and the real file starts at offset 16.
    vfs_.szOsFile = int(sizeof(FaultFile)) + RealVfs()->szOsFile;
    vfs_.xOpen = FaultOpen;
    vfs_.xDelete = FaultDelete;
    vfs_.xAccess = FaultAccess;
    vfs_.xFullPathname = FaultFullPath;
    vfs_.xRandomness = FaultRandomness;
    vfs_.xSleep = FaultSleep;
    vfs_.xCurrentTime = FaultTime;
    vfs_.xGetLastError = FaultError;
    vfs_.xCurrentTimeInt64 = nullptr;
    // Version 1 of the interface ends before xCurrentTimeInt64, so SQLite uses xCurrentTime and
    // ignores the later members.
    vfs_.iVersion = 1;
    // The 1 makes this the default, so a store that names no file system is routed through it.
    // SQLite keeps the pointer, so the object must stay at one address while registered.
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Clears the fault and makes the wrapped system the default again, so later tests run on normal
  // I/O. Databases opened through the wrapper must be closed before this runs.
  ~FaultyFileSystem() {
    g_fault = Fault::None;
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(RealVfs(), 1);
  }

 private:
  sqlite3_vfs vfs_{};
};

struct PassingFaultCase {
  const char* name;
  Fault fault;
  bool valuesReadable;  // whether the store can still read what the file holds
};

void PrintTo(const PassingFaultCase& c, std::ostream* out) { *out << c.name; }

class KeyValuePassingFaultTest : public KeyValueStoreTest, public ::testing::WithParamInterface<PassingFaultCase> {};

TEST_P(KeyValuePassingFaultTest, NeverMovesTheFileAsideAndPlaysOnInMemory) {
  {
    KeyValueStore healthy(StoreFile());
    healthy.SetInt("PlayerData:selectedLevelIdx", 7);
    healthy.SetString("abtest_group", "C");
  }
  // Taken with the healthy store closed and before the faults start. ReadBytes uses plain file
  // streams, so the wrapper does not affect these comparisons.
  const std::string before = ReadBytes(StoreFile());
  // Declared before the reopened store at the end, so reverse destruction order closes that store
  // before the wrapper is unregistered.
  FaultyFileSystem faults;
  g_fault = GetParam().fault;
  {
    LogCapture log;
    KeyValueStore store(StoreFile());
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_EQ(WarningsAndErrors(log), 1) << "said once";
    EXPECT_EQ(ReportsNaming(log, StoreFile()), 1);
    // With a full disk the file is still read and gives 7; when reading or opening fails, the
    // store starts empty and the fallback -1 comes back.
    EXPECT_EQ(store.GetInt("PlayerData:selectedLevelIdx", -1), GetParam().valuesReadable ? 7 : -1);
    store.SetInt("PlayerData:selectedLevelIdx", 8);  // plays on in memory
    EXPECT_EQ(store.GetInt("PlayerData:selectedLevelIdx"), 8);
    // The write in between must not add a second complaint, since the store has already said that
    // it is running from memory.
    EXPECT_EQ(WarningsAndErrors(log), 1);
  }
  g_fault = Fault::None;
  EXPECT_TRUE(AsideCopies(StoreFile()).empty()) << "a healthy store is never moved aside";
  // The 8 set under the fault stayed in memory: the file is byte for byte the same, and reopening
  // it gives 7 again.
  EXPECT_EQ(ReadBytes(StoreFile()), before);
  KeyValueStore reopened(StoreFile());
  EXPECT_TRUE(reopened.IsPersistent());
  EXPECT_EQ(reopened.GetInt("PlayerData:selectedLevelIdx"), 7);
  EXPECT_EQ(reopened.GetString("abtest_group"), "C");
}

INSTANTIATE_TEST_SUITE_P(Faults, KeyValuePassingFaultTest,
                         ::testing::Values(PassingFaultCase{"DiskFull", Fault::DiskFull, true},
                                           PassingFaultCase{"ReadError", Fault::ReadError, false},
                                           PassingFaultCase{"NoPermission", Fault::NoPermission, false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace engine
