// The key-value store's reading of what a file holds. The first byte picks the form of the rest:
// even, a whole store file (damaged, foreign, truncated, healthy) that the store opens, moves
// aside or uses; odd, rows of (key, kind, SQLite value) written into a store file of the right
// layout, which the store must read back exactly where kind and value agree and skip otherwise.
// Either way the stored texts go through the JSON reader that records stored as text meet, and
// a batch written and read back after a reopen must come back whole.
#include "engine/core/log.h"
#include "engine/data/json_io.h"
#include "engine/platform/kv_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& Dir() {
  static const fs::path dir = [] {
    // Memory-backed when the system has it: every store write syncs, which a disk makes slow.
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("trickshot-fuzz-kv-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Row {
  std::string key;
  int kind = 0;
  int type = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string text;
};

// Reads rows from the input: [key length][key][kind][type][value...], integers little-endian.
std::vector<Row> ParseRows(const uint8_t* data, size_t size) {
  std::vector<Row> rows;
  size_t at = 0;
  auto take = [&](size_t n) {
    const size_t k = std::min(n, size - at);
    const uint8_t* p = data + at;
    at += k;
    return std::string(reinterpret_cast<const char*>(p), k);
  };
  while (at < size && rows.size() < 64) {
    Row r;
    r.key = take(data[at++] % 32);
    if (at >= size) break;
    r.kind = int(int8_t(data[at++])) % 4;
    if (at >= size) break;
    r.type = 1 + data[at++] % 5;  // SQLITE_INTEGER .. SQLITE_NULL
    const std::string payload = take(r.type == SQLITE_TEXT || r.type == SQLITE_BLOB ? (at < size ? data[at++] : 0) : 8);
    if (r.type == SQLITE_INTEGER) std::memcpy(&r.integer, (payload + std::string(8, '\0')).data(), 8);
    if (r.type == SQLITE_FLOAT) std::memcpy(&r.real, (payload + std::string(8, '\0')).data(), 8);
    r.text = payload;
    rows.push_back(std::move(r));
  }
  return rows;
}

void WriteRows(const fs::path& file, const std::vector<Row>& rows) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
               "PRAGMA application_id = 1414744918; PRAGMA user_version = 1;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  for (const Row& r : rows) {
    sqlite3_bind_text(insert, 1, r.key.data(), int(r.key.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, r.kind);
    switch (r.type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(insert, 3, r.integer); break;
      case SQLITE_FLOAT: sqlite3_bind_double(insert, 3, r.real); break;
      case SQLITE_TEXT: sqlite3_bind_text(insert, 3, r.text.data(), int(r.text.size()), SQLITE_STATIC); break;
      case SQLITE_BLOB: sqlite3_bind_blob(insert, 3, r.text.data(), int(r.text.size()), SQLITE_STATIC); break;
      default: sqlite3_bind_null(insert, 3); break;
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// The last row of each key, the one the table keeps.
std::vector<Row> LastOfEachKey(const std::vector<Row>& rows) {
  std::vector<Row> out;
  for (const Row& r : rows) {
    bool replaced = false;
    for (Row& o : out)
      if (o.key == r.key) {
        o = r;
        replaced = true;
      }
    if (!replaced) out.push_back(r);
  }
  return out;
}

// Seeds: a store as the game writes it (progress, stars, switches, a record as JSON text), as a
// whole file, and the same values as rows.
void WriteSeeds(const fs::path& dir) {
  const fs::path scratch = Dir() / "seed.sqlite";
  {
    engine::KeyValueStore store(scratch);
    engine::KeyValueBatch win;
    win.SetInt("PlayerData:starsInLevel3", 3)
        .SetInt("PlayerData:highestLevelPlayed", 3)
        .SetInt("PlayerData:selectedLevelIdx", 4)
        .SetInt("PlayerData:UnlockedLevelIdx", 4);
    store.Apply(win);
    store.SetInt("PlayerData:soundEnabled", 1);
    store.SetFloat("volume", 0.75f);
    store.SetString("abtest_group", "C");
    store.SetString("PlayerData:record", R"({"level": 3, "stars": [3, 2, 1]})");
  }
  std::ifstream in(scratch, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(dir / "store-file", std::ios::binary) << '\0' << file;
  std::string rows = "\x01";
  auto row = [&](std::string_view key, char kind, char type, std::string_view value) {
    rows += char(key.size());
    rows += key;
    rows += kind;
    rows += char(type - 1);
    if (type == SQLITE_TEXT) rows += char(value.size());
    rows += value;
  };
  row("PlayerData:selectedLevelIdx", 0, SQLITE_INTEGER, std::string("\x04\0\0\0\0\0\0\0", 8));
  row("volume", 1, SQLITE_FLOAT, std::string("\0\0\0\0\0\0\xe8\x3f", 8));
  row("abtest_group", 2, SQLITE_TEXT, "C");
  row("PlayerData:record", 2, SQLITE_TEXT, R"({"level": [1, {"a": 2}]})");
  std::ofstream(dir / "store-rows", std::ios::binary) << rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  if (const char* seeds = std::getenv("TRICKSHOT_FUZZ_SEED_DIR"); seeds && *seeds) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Dir(), ignored)) fs::remove_all(entry.path(), ignored);
  const fs::path file = Dir() / "prefs.sqlite";
  std::vector<Row> rows;
  if (data[0] % 2 == 0) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  } else {
    rows = LastOfEachKey(ParseRows(data + 1, size - 1));
    WriteRows(file, rows);
  }
  {
    engine::KeyValueStore store(file);
    for (const Row& r : rows) {
      const bool intFits = r.type == SQLITE_INTEGER && r.integer >= INT32_MIN && r.integer <= INT32_MAX;
      if (r.kind == 0 && intFits) Check(store.GetInt(r.key, -7) == int32_t(r.integer));
      if (r.kind == 1 && r.type == SQLITE_FLOAT && std::isfinite(r.real) && std::fabs(r.real) < 1e30)
        Check(store.GetFloat(r.key, -7) == float(r.real));
      if (r.kind == 2 && r.type == SQLITE_TEXT) {
        const std::string value = store.GetString(r.key, "?");
        engine::DataReport report;
        (void)engine::ParseJson(value, r.key, report);  // a record stored as its JSON text
      }
      if (r.kind == 3) Check(!store.HasKey(r.key));
    }
    if (!store.IsPersistent()) return 0;
    engine::KeyValueBatch batch;
    batch.SetInt("fuzz:a", int32_t(size)).SetString("fuzz:b", std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40)));
    const bool deletes = !rows.empty() && rows.front().key != "fuzz:a" && rows.front().key != "fuzz:b";
    if (deletes) batch.DeleteKey(rows.front().key);
    store.Apply(batch);
  }
  engine::KeyValueStore reopened(file);
  if (reopened.IsPersistent()) {
    Check(reopened.GetInt("fuzz:a", -1) == int32_t(size));
    if (!rows.empty() && rows.front().key != "fuzz:a" && rows.front().key != "fuzz:b") Check(!reopened.HasKey(rows.front().key));
  }
  return 0;
}
