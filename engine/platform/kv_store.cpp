#include "engine/platform/kv_store.h"

#include "engine/core/log.h"
#include "engine/platform/paths.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

// Durability: the file uses SQLite's write-ahead log with synchronous=FULL and every Set or
// Delete runs as its own committed transaction before it returns.
// - Process killed right after a write (the case that matters on phones, where the system
//   kills apps at will): the commit is already in the WAL file, so the next open replays it.
// - Power loss: FULL syncs the WAL on every commit, so committed values survive that too.
//   (NORMAL would sync only at checkpoints and might lose the last writes.)
// WAL over a rollback journal because a commit then costs one append and one sync of a
// single file instead of journal + database + directory syncs, and a corrupted write never
// touches the database file itself. Writes are a handful per level, so one sync each is cheap.

namespace engine {

namespace {

constexpr const char* kLogPrefix = "Key-value store";
// Written into the file header so a database of another program is not mistaken for ours.
constexpr int32_t kApplicationId = 0x54534B56;  // "TSKV"
constexpr int32_t kSchemaVersion = 1;
// A second process of the game holding the write lock: wait briefly, never stall a frame long.
constexpr int kBusyTimeoutMs = 250;

enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

// True for the result codes that mean the file's content is bad; every other failure (a full
// disk, an I/O error, no permission, a lock, no memory) passes and must never cost the file.
bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Runs one statement that returns no rows we need; the error text on failure.
std::optional<std::string> Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return std::nullopt;
  std::string text = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return text;
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

// The first column of every row of a one-column query, or the error text.
struct Rows {
  std::vector<std::string> values;
  std::optional<std::string> error;
};

Rows QueryColumn(sqlite3* db, const char* sql) {
  Rows rows;
  Statement statement = Prepare(db, sql);
  if (!statement) {
    rows.error = sqlite3_errmsg(db);
    return rows;
  }
  int step;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement.get(), 0);
    rows.values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
  }
  if (step != SQLITE_DONE) rows.error = sqlite3_errmsg(db);
  return rows;
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &utc);
  return buffer;
}

// Renames `file` (and SQLite's companion files, whose contents belong to it) to a free
// "<file>.corrupt-<stamp>[-n]" name. Returns the new path, or empty with `error` set.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error) {
  const std::string base = file.string() + ".corrupt-" + UtcStamp();
  std::filesystem::path aside = base;
  std::error_code code;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, code)); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, aside, code);
  if (code) {
    error = code.message();
    return {};
  }
  // A stale WAL or journal next to a fresh file would be replayed into it: move them too.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::filesystem::path companion = file.string() + suffix;
    if (std::filesystem::exists(std::filesystem::symlink_status(companion, code))) {
      std::filesystem::rename(companion, aside.string() + suffix, code);
    }
  }
  return aside;
}

}  // namespace

struct KeyValueStore::Statements {
  Statement put;
  Statement remove;
  Statement remove_all;
  Statement begin;
  Statement commit;
  Statement rollback;
};

namespace {

// Why an existing file cannot be used as a store, and whether its content is at fault (it is
// then moved aside) or only the moment (a full disk, an I/O error: the file is left alone).
struct FileProblem {
  std::string reason;
  bool damaged = false;
};

// What is wrong with an existing file, or nothing if it can be used. Reads only, so a file of
// another program is moved aside exactly as it was.
std::optional<FileProblem> CheckExistingFile(sqlite3* db, bool& is_new) {
  is_new = false;
  auto failed = [db](const std::string& error) { return FileProblem{error, IsDamage(sqlite3_errcode(db))}; };
  Rows check = QueryColumn(db, "PRAGMA quick_check");
  if (check.error) return failed(*check.error);
  if (check.values.empty() || check.values.front() != "ok") {
    return FileProblem{
        "failed the integrity check: " + (check.values.empty() ? std::string("no result") : check.values.front()), true};
  }
  Rows application = QueryColumn(db, "PRAGMA application_id");
  if (application.error) return failed(*application.error);
  if (application.values.empty()) return FileProblem{"no application id", true};
  const long long application_id = std::atoll(application.values.front().c_str());
  Rows tables = QueryColumn(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (tables.error) return failed(*tables.error);
  if (application_id == 0 && tables.values.empty()) {
    is_new = true;
    return std::nullopt;
  }
  if (application_id != kApplicationId) {
    return FileProblem{application_id == 0
                           ? "it is a database of another format, without a key-value table"
                           : fmt::format("it is a database of another program, application id {:#x}", application_id),
                       true};
  }
  Rows columns = QueryColumn(db, "SELECT name FROM pragma_table_info('entries') ORDER BY cid");
  if (columns.error) return failed(*columns.error);
  if (columns.values != std::vector<std::string>{"key", "kind", "value"}) return FileProblem{"its entries table is damaged", true};
  return std::nullopt;
}

// Reads every entry of an open store; a row that does not fit the layout is counted in
// `malformed` and left out. False (with the error in `problem`) when the table cannot be read.
bool ReadEntries(sqlite3* db, std::map<std::string, KeyValueValue, std::less<>>& loaded, int& malformed,
                 std::string& problem) {
  Statement select = Prepare(db, "SELECT key, kind, value FROM entries");
  if (!select) {
    problem = sqlite3_errmsg(db);
    return false;
  }
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    const char* key_text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    std::string key(key_text != nullptr ? key_text : "", static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    const int kind = sqlite3_column_int(row, 1);
    const int stored = sqlite3_column_type(row, 2);
    if (kind == kKindInt && stored == SQLITE_INTEGER) {
      const sqlite3_int64 value = sqlite3_column_int64(row, 2);
      if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        loaded[std::move(key)] = static_cast<int32_t>(value);
        continue;
      }
    } else if (kind == kKindFloat && stored == SQLITE_FLOAT) {
      loaded[std::move(key)] = static_cast<float>(sqlite3_column_double(row, 2));
      continue;
    } else if (kind == kKindFloat && stored == SQLITE_NULL) {
      // SQLite stores NaN as NULL.
      loaded[std::move(key)] = std::numeric_limits<float>::quiet_NaN();
      continue;
    } else if (kind == kKindString && stored == SQLITE_TEXT) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
      loaded[std::move(key)] = std::string(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 2)));
      continue;
    }
    ++malformed;
  }
  if (step != SQLITE_DONE) {
    problem = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// "file:" URI of a path, for opening it with query parameters.
std::string FileUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : file.string()) {
    if (c == '?' || c == '#' || c == '%') uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else uri += c;
  }
  return uri;
}

std::optional<std::string> CreateSchema(sqlite3* db) {
  // No declared type on "value": SQLite then keeps exactly the type we bind.
  const std::string sql = fmt::format(
      "BEGIN IMMEDIATE;"
      "CREATE TABLE IF NOT EXISTS entries ("
      "  key TEXT PRIMARY KEY NOT NULL,"
      "  kind INTEGER NOT NULL,"
      "  value);"
      "PRAGMA application_id = {};"
      "PRAGMA user_version = {};"
      "COMMIT;",
      kApplicationId, kSchemaVersion);
  return Exec(db, sql.c_str());
}

}  // namespace

KeyValueStore::KeyValueStore() = default;

KeyValueStore::KeyValueStore(const std::filesystem::path& file) { Open(file); }

KeyValueStore::~KeyValueStore() {
  StopWriter();
  Close();
}

bool KeyValueStore::Open(const std::filesystem::path& file) {
  std::unique_lock lock(mutex_);
  DrainLocked(lock);
  CloseLocked();
  return OpenLocked(file);
}

void KeyValueStore::Close() {
  std::unique_lock lock(mutex_);
  DrainLocked(lock);
  CloseLocked();
}

void KeyValueStore::SetBackgroundWrites(bool on) {
  if (!on) {
    StopWriter();
    return;
  }
  std::lock_guard lock(mutex_);
  if (background_) return;
  background_ = true;
  stopping_ = false;
  writer_ = std::thread([this] { WriterLoop(); });
}

bool KeyValueStore::backgroundWrites() const {
  std::lock_guard lock(mutex_);
  return background_;
}

void KeyValueStore::StopWriter() {
  {
    std::unique_lock lock(mutex_);
    if (!background_) return;
    DrainLocked(lock);
    background_ = false;
    stopping_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void KeyValueStore::DrainLocked(std::unique_lock<std::mutex>& lock) {
  drained_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void KeyValueStore::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to write
    KeyValueBatch batch = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    const bool open = db_ != nullptr;
    // The file is the writer's alone while it writes: everything else that touches it drains first.
    lock.unlock();
    const bool ok = !open || WriteBatchLocked(batch);
    lock.lock();
    writing_ = false;
    if (!ok) NoteBatchFailure(batch);
    if (queue_.empty()) drained_.notify_all();
  }
}

void KeyValueStore::CloseLocked() {
  if (!group_.empty() && db_ != nullptr && !WriteBatchLocked(group_)) unsaved_ = true;
  group_ = {};
  if (unsaved_ && db_ != nullptr) SaveLocked();
  if (unsaved_ && !file_.empty()) {
    Log::Error("{}: {} closed with values that could not be written", kLogPrefix, file_.string());
  }
  statements_.reset();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  file_.clear();
  entries_.clear();
  unsaved_ = false;
}

// One attempt at opening `file` as a store. On failure, `problem` says why and
// `file_is_bad` whether the file itself is at fault (and should be moved aside).
bool KeyValueStore::TryOpenLocked(const std::filesystem::path& file, std::string& problem, bool& file_is_bad) {
  problem.clear();
  file_is_bad = false;
  std::error_code code;
  const auto status = std::filesystem::symlink_status(file, code);
  const bool exists = std::filesystem::exists(status);
  if (exists && std::filesystem::is_directory(std::filesystem::status(file, code))) {
    problem = "it is a directory, not a file";
    file_is_bad = true;
    return false;
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    problem = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    // A file that cannot even be opened (no permission, a bad folder) is not damaged by that.
    file_is_bad = db != nullptr && exists && IsDamage(sqlite3_errcode(db));
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  auto fail = [&](std::string reason, bool bad) {
    problem = std::move(reason);
    file_is_bad = bad;
    sqlite3_close_v2(db);
    return false;
  };

  bool is_new = false;
  if (auto found = CheckExistingFile(db, is_new)) return fail(found->reason, found->damaged);
  Rows mode = QueryColumn(db, "PRAGMA journal_mode = WAL");
  if (mode.error) return fail(*mode.error, IsDamage(sqlite3_errcode(db)));
  if (mode.values.empty() || mode.values.front() != "wal") {
    // Some file systems cannot hold the WAL's shared index; the rollback journal with
    // FULL syncs is just as durable, only slower per commit.
    Log::Dev("{}: {} uses journal mode {}", kLogPrefix, file.string(),
             mode.values.empty() ? "?" : mode.values.front());
  }
  if (auto error = Exec(db, "PRAGMA synchronous = FULL")) return fail(*error, false);
  if (is_new) {
    if (auto error = CreateSchema(db)) return fail(*error, false);
  }

  // Load every entry; a row that does not fit our layout is skipped (and reported).
  std::map<std::string, Value, std::less<>> loaded;
  int malformed = 0;
  std::string read_problem;
  if (!ReadEntries(db, loaded, malformed, read_problem)) return fail(read_problem, IsDamage(sqlite3_errcode(db)));

  auto statements = std::make_unique<Statements>();
  statements->put = Prepare(db, "INSERT OR REPLACE INTO entries (key, kind, value) VALUES (?1, ?2, ?3)");
  statements->remove = Prepare(db, "DELETE FROM entries WHERE key = ?1");
  statements->remove_all = Prepare(db, "DELETE FROM entries");
  statements->begin = Prepare(db, "BEGIN IMMEDIATE");
  statements->commit = Prepare(db, "COMMIT");
  statements->rollback = Prepare(db, "ROLLBACK");
  if (!statements->put || !statements->remove || !statements->remove_all || !statements->begin ||
      !statements->commit || !statements->rollback) {
    return fail(sqlite3_errmsg(db), false);
  }
  if (malformed > 0) {
    Log::Warning("{}: {} has {} entries of an unknown layout; they read as missing", kLogPrefix, file.string(),
                 malformed);
  }
  db_ = db;
  statements_ = std::move(statements);
  entries_ = std::move(loaded);
  file_ = file;
  Log::Dev("{}: opened {} ({} entries)", kLogPrefix, file.string(), entries_.size());
  return true;
}

bool KeyValueStore::OpenLocked(const std::filesystem::path& file) {
  if (file.empty()) return false;
  std::string problem;
  bool file_is_bad = false;
  if (TryOpenLocked(file, problem, file_is_bad)) return true;

  if (!file_is_bad) {
    // A passing trouble (full disk, I/O, permission, a lock): the file stays as it is.
    if (LoadReadOnlyLocked(file)) {
      Log::Error("{}: cannot open {} for writing ({}); playing on with its {} values in memory, changes last only "
                 "for this run",
                 kLogPrefix, file.string(), problem, entries_.size());
    } else {
      Log::Error("{}: cannot open {} ({}); values last only for this run", kLogPrefix, file.string(), problem);
    }
    return false;
  }
  std::string move_error;
  const std::filesystem::path aside = MoveAside(file, move_error);
  if (aside.empty()) {
    Log::Error("{}: {} is unusable ({}) and cannot be moved aside ({}); values last only for this run",
               kLogPrefix, file.string(), problem, move_error);
    return false;
  }
  std::string second_problem;
  bool second_bad = false;
  if (TryOpenLocked(file, second_problem, second_bad)) {
    Log::Warning("{}: {} is unusable ({}); moved it to {} and started an empty store", kLogPrefix, file.string(),
                 problem, aside.filename().string());
    return true;
  }
  Log::Error("{}: {} is unusable ({}); moved it to {}, but a new file cannot be created ({}); values last only "
             "for this run",
             kLogPrefix, file.string(), problem, aside.filename().string(), second_problem);
  return false;
}

bool KeyValueStore::LoadReadOnlyLocked(const std::filesystem::path& file) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(file, code)) return false;
  // Read-only first; then the file alone ("immutable": no WAL or lock files are made), which may
  // miss the last commits of a store that was not closed, but writes nothing anywhere.
  const std::string uris[] = {FileUri(file), FileUri(file) + "?immutable=1"};
  for (const std::string& uri : uris) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::map<std::string, Value, std::less<>> loaded;
    int malformed = 0;
    std::string problem;
    const bool ok = opened == SQLITE_OK && ReadEntries(db, loaded, malformed, problem);
    sqlite3_close_v2(db);
    if (ok) {
      entries_ = std::move(loaded);
      return true;
    }
  }
  return false;
}

bool KeyValueStore::WriteEntry(const std::string& key, const Value& value) {
  sqlite3_stmt* put = statements_->put.get();
  sqlite3_reset(put);
  sqlite3_clear_bindings(put);
  // Keys and values are always bound as parameters, never spliced into SQL text.
  sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(put, 2, static_cast<int>(value.index()));
  if (const auto* i = std::get_if<int32_t>(&value)) {
    sqlite3_bind_int64(put, 3, *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    // float -> double -> float is exact, so the value reads back bit for bit.
    sqlite3_bind_double(put, 3, static_cast<double>(*f));
  } else {
    const std::string& s = std::get<std::string>(value);
    sqlite3_bind_text(put, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  const int step = sqlite3_step(put);
  sqlite3_reset(put);
  sqlite3_clear_bindings(put);
  return step == SQLITE_DONE;
}

void KeyValueStore::NoteWriteFailure(std::string_view what) {
  // Report the first failure only; later ones are the same problem until a Save succeeds.
  if (!unsaved_) {
    Log::Error("{}: cannot write {} to {} ({}); kept in memory, will retry on Save", kLogPrefix, what,
               file_.string(), sqlite3_errmsg(db_));
  }
  unsaved_ = true;
}

KeyValueBatch& KeyValueBatch::Add(std::string_view key, KeyValueValue value) {
  writes_.push_back(Write{std::string(key), std::move(value)});
  return *this;
}

KeyValueBatch& KeyValueBatch::DeleteKey(std::string_view key) {
  writes_.push_back(Write{std::string(key), std::nullopt});
  return *this;
}

void KeyValueStore::Put(std::string_view key, Value value) {
  KeyValueBatch one;
  one.Add(key, std::move(value));
  std::lock_guard lock(mutex_);
  ApplyLocked(one);
}

void KeyValueStore::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (entries_.find(key) == entries_.end()) return;
  KeyValueBatch one;
  one.DeleteKey(key);
  ApplyLocked(one);
}

void KeyValueStore::Apply(const KeyValueBatch& batch) {
  if (batch.empty()) return;
  std::lock_guard lock(mutex_);
  ApplyLocked(batch);
}

bool KeyValueStore::GroupOpenForThisThread() const {
  return group_depth_ > 0 && group_thread_ == std::this_thread::get_id();
}

void KeyValueStore::ApplyLocked(const KeyValueBatch& batch) {
  for (const KeyValueBatch::Write& w : batch.writes()) {
    if (w.value) entries_.insert_or_assign(w.key, *w.value);
    else entries_.erase(w.key);
  }
  if (db_ == nullptr) return;
  if (GroupOpenForThisThread()) {
    for (const KeyValueBatch::Write& w : batch.writes()) group_.writes_.push_back(w);
    return;
  }
  CommitLocked(batch);
}

void KeyValueStore::CommitLocked(KeyValueBatch batch) {
  if (background_) {
    queue_.push_back(std::move(batch));
    wake_.notify_one();
    return;
  }
  if (!WriteBatchLocked(batch)) NoteBatchFailure(batch);
}

void KeyValueStore::NoteBatchFailure(const KeyValueBatch& batch) {
  const KeyValueBatch::Write& first = batch.writes().front();
  if (batch.size() > 1) NoteWriteFailure(fmt::format("{} values that belong together", batch.size()));
  else if (first.value) NoteWriteFailure(fmt::format("\"{}\"", first.key));
  else NoteWriteFailure(fmt::format("the removal of \"{}\"", first.key));
}

bool KeyValueStore::WriteBatchLocked(const KeyValueBatch& batch) {
  auto run = [](sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    const int step = sqlite3_step(statement);
    sqlite3_reset(statement);
    return step == SQLITE_DONE;
  };
  auto write = [&](const KeyValueBatch::Write& w) {
    if (w.value) return WriteEntry(w.key, *w.value);
    sqlite3_stmt* remove = statements_->remove.get();
    sqlite3_reset(remove);
    sqlite3_bind_text(remove, 1, w.key.data(), static_cast<int>(w.key.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(remove) == SQLITE_DONE;
    sqlite3_reset(remove);
    sqlite3_clear_bindings(remove);
    return done;
  };
  // Outside an explicit transaction each statement is its own committed transaction.
  if (batch.size() == 1) return write(batch.writes().front());
  bool ok = run(statements_->begin.get());
  for (size_t i = 0; ok && i < batch.size(); ++i) ok = write(batch.writes()[i]);
  ok = ok && run(statements_->commit.get());
  if (!ok && !sqlite3_get_autocommit(db_)) run(statements_->rollback.get());
  return ok;
}

KeyValueStore::WriteGroup::WriteGroup(KeyValueStore& store) : store_(store) {
  std::lock_guard lock(store_.mutex_);
  if (store_.group_depth_ > 0 && store_.group_thread_ != std::this_thread::get_id()) {
    joined_ = false;  // another thread's group is open: this thread writes straight through
    return;
  }
  store_.group_thread_ = std::this_thread::get_id();
  ++store_.group_depth_;
}

KeyValueStore::WriteGroup::~WriteGroup() {
  if (!joined_) return;
  std::lock_guard lock(store_.mutex_);
  if (--store_.group_depth_ > 0) return;
  KeyValueBatch batch = std::move(store_.group_);
  store_.group_ = {};
  if (batch.empty() || store_.db_ == nullptr) return;
  store_.CommitLocked(std::move(batch));
}

void KeyValueStore::SetInt(std::string_view key, int32_t value) { Put(key, value); }

void KeyValueStore::SetFloat(std::string_view key, float value) { Put(key, value); }

void KeyValueStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

int32_t KeyValueStore::GetInt(std::string_view key, int32_t default_value) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return default_value;
  const auto* value = std::get_if<int32_t>(&it->second);
  return value != nullptr ? *value : default_value;
}

float KeyValueStore::GetFloat(std::string_view key, float default_value) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return default_value;
  const auto* value = std::get_if<float>(&it->second);
  return value != nullptr ? *value : default_value;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view default_value) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(default_value);
}

bool KeyValueStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return entries_.find(key) != entries_.end();
}

void KeyValueStore::DeleteKey(std::string_view key) { Remove(key); }

void KeyValueStore::DeleteAll() {
  std::unique_lock lock(mutex_);
  entries_.clear();
  group_ = {};  // what a group collected is gone from memory too
  DrainLocked(lock);
  if (db_ == nullptr) return;
  sqlite3_stmt* remove_all = statements_->remove_all.get();
  sqlite3_reset(remove_all);
  const int step = sqlite3_step(remove_all);
  sqlite3_reset(remove_all);
  if (step != SQLITE_DONE) NoteWriteFailure("the removal of every entry");
}

bool KeyValueStore::Save() {
  std::unique_lock lock(mutex_);
  DrainLocked(lock);
  return SaveLocked();
}

bool KeyValueStore::SaveLocked() {
  if (db_ == nullptr) return false;
  if (!unsaved_) return true;
  // Memory is the truth: rewrite the whole table in one transaction (stores are small).
  auto run = [](sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    const int step = sqlite3_step(statement);
    sqlite3_reset(statement);
    return step == SQLITE_DONE;
  };
  bool ok = run(statements_->begin.get()) && run(statements_->remove_all.get());
  for (auto it = entries_.begin(); ok && it != entries_.end(); ++it) ok = WriteEntry(it->first, it->second);
  ok = ok && run(statements_->commit.get());
  if (!ok) {
    Log::Error("{}: saving {} failed ({}); values stay in memory", kLogPrefix, file_.string(), sqlite3_errmsg(db_));
    if (!sqlite3_get_autocommit(db_)) run(statements_->rollback.get());
    return false;
  }
  unsaved_ = false;
  Log::Info("{}: saved {} after an earlier write failure", kLogPrefix, file_.string());
  return true;
}

bool KeyValueStore::IsPersistent() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

std::filesystem::path KeyValueStore::FilePath() const {
  std::lock_guard lock(mutex_);
  return file_;
}

size_t KeyValueStore::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

namespace {

struct DefaultStore {
  std::mutex mutex;
  // Never destroyed: callers keep references, and the log may be gone at exit. Nothing is
  // lost by skipping the close, since every write is already committed.
  KeyValueStore* store = new KeyValueStore();
  bool opened = false;
};

DefaultStore& DefaultState() {
  static DefaultStore* state = new DefaultStore();
  return *state;
}

}  // namespace

KeyValueStore& KeyValueStore::Default() {
  DefaultStore& state = DefaultState();
  std::lock_guard lock(state.mutex);
  if (!state.opened) {
    state.opened = true;
    if (DataPaths::EnsureDataDirectory()) {
      state.store->Open(DataPaths::FileInDataDirectory(kDefaultFileName));
    } else {
      state.store->Close();
    }
  }
  return *state.store;
}

KeyValueStore& KeyValueStore::OpenDefault(const std::filesystem::path& directory) {
  DefaultStore& state = DefaultState();
  std::lock_guard lock(state.mutex);
  state.opened = true;
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (!std::filesystem::is_directory(directory, error)) {
    Log::Error("{}: cannot create the directory {}; values last only for this run", kLogPrefix, directory.string());
    state.store->Close();
  } else {
    state.store->Open(directory / std::string(kDefaultFileName));
  }
  return *state.store;
}

void KeyValueStore::ResetDefault() {
  DefaultStore& state = DefaultState();
  std::lock_guard lock(state.mutex);
  state.store->Close();
  state.opened = false;
}

}  // namespace engine
