// A persistent store of named int, float and string values (the player's preferences and
// progress), kept in one SQLite file.
//
// - Entries keep their type: reading an int entry as a float or string gives the default.
//   Setting a key with another type replaces the entry and its type.
// - Every Set/Delete is committed before it returns, so it survives the process being killed
//   right afterwards. Save() exists for callers that want an explicit flush point; it
//   rewrites whatever could not be written earlier and is harmless otherwise.
// - A file that is not a readable store (garbage, truncated, another format, a directory) is
//   reported once, moved aside as "<file>.corrupt-<UTC time>" (never deleted), and replaced
//   by a fresh empty store; if even that fails the values live in memory for this run.
// - A file that cannot be opened for a passing reason (a full disk, an I/O error, no permission,
//   another process holding it) is never moved: the store reads what it can from it, keeps
//   every value in memory for this run and says so once.
// - Writes that belong together (a win changes stars and progress) go in one KeyValueBatch, or
//   in a WriteGroup that collects them: memory takes them at once, the file in one transaction,
//   so a kill or a failed write leaves all of them or none.
// - Reads come from an in-memory copy loaded at open, so they never touch the disk.
// - With background writes on (SetBackgroundWrites), memory still takes every write at once, but
//   the file gets it from a writer thread: each Set/Delete, batch or group is queued whole and
//   committed in one transaction, in order, so the caller never waits for the disk. What is
//   committed survives a kill as before; a kill before the writer commits loses the newest
//   batches whole, never part of one. Save(), Close() and turning the writer off wait for it.
// All calls are thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine {

// A value of the store; the index is its type (0 int, 1 float, 2 string), also the "kind" column
// on disk.
using KeyValueValue = std::variant<int32_t, float, std::string>;

// Writes to apply together, all or nothing. A plain value: it can be built anywhere, kept, moved
// and handed whole to a store (or to a queue that writes it later).
class KeyValueBatch {
 public:
  KeyValueBatch& SetInt(std::string_view key, int32_t value) { return Add(key, value); }
  KeyValueBatch& SetFloat(std::string_view key, float value) { return Add(key, value); }
  KeyValueBatch& SetString(std::string_view key, std::string_view value) { return Add(key, std::string(value)); }
  KeyValueBatch& DeleteKey(std::string_view key);
  bool empty() const { return writes_.empty(); }
  size_t size() const { return writes_.size(); }

  // One write: a value to store, or nothing to remove the key. Later writes of a key win.
  struct Write {
    std::string key;
    std::optional<KeyValueValue> value;
  };
  const std::vector<Write>& writes() const { return writes_; }

 private:
  friend class KeyValueStore;
  KeyValueBatch& Add(std::string_view key, KeyValueValue value);
  std::vector<Write> writes_;
};

class KeyValueStore {
 public:
  // The store's file name inside the data directory.
  static constexpr std::string_view kDefaultFileName = "prefs.sqlite";

  // A closed store: values live in memory only until Open is called.
  KeyValueStore();
  // Opens (or creates) the store file at `file`; an empty path gives a memory-only store.
  explicit KeyValueStore(const std::filesystem::path& file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Closes the current file and opens `file` (empty: memory only); true if it is on disk.
  bool Open(const std::filesystem::path& file);
  // Flushes what is pending and closes the file; the store is empty and memory-only after.
  void Close();

  // Stores a 32-bit integer under `key`.
  void SetInt(std::string_view key, int32_t value);
  // The integer under `key`, or `default_value` if it is missing or not an integer.
  int32_t GetInt(std::string_view key, int32_t default_value = 0) const;
  // Stores a float under `key` (read back bit for bit; NaN reads back as a quiet NaN).
  void SetFloat(std::string_view key, float value);
  // The float under `key`, or `default_value` if it is missing or not a float.
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  // Stores a UTF-8 string under `key`.
  void SetString(std::string_view key, std::string_view value);
  // The string under `key`, or `default_value` if it is missing or not a string.
  std::string GetString(std::string_view key, std::string_view default_value = {}) const;
  // True if an entry of any type exists under `key`.
  bool HasKey(std::string_view key) const;
  // Removes the entry under `key`, if any.
  void DeleteKey(std::string_view key);
  // Removes every entry.
  void DeleteAll();
  // Writes anything an earlier failure left unwritten; true when the file holds every value.
  bool Save();

  // Applies every write of `batch`: in memory at once, in the file in one transaction (all or
  // nothing). Inside a WriteGroup of this thread the writes join the group instead.
  void Apply(const KeyValueBatch& batch);

  // While a group lives, every write its thread makes to the store (Set*, DeleteKey, Apply)
  // goes into one batch; reads see the new values at once, and the batch is applied when the
  // outermost group of the thread ends. Groups nest; writes of other threads go straight through.
  class WriteGroup {
   public:
    explicit WriteGroup(KeyValueStore& store);
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;

   private:
    KeyValueStore& store_;
    bool joined_ = true;
  };

  // Writes reach the file from a writer thread (see above); off by default. Turning it off waits
  // for the queued writes.
  void SetBackgroundWrites(bool on);
  bool backgroundWrites() const;

  // True when values go to a file (false: memory only).
  bool IsPersistent() const;
  // The store file, or empty for a memory-only store.
  std::filesystem::path FilePath() const;
  // How many entries the store holds.
  size_t Size() const;

  // The process-wide store: <data directory>/prefs.sqlite, opened on first use; memory-only when
  // the run has no data directory (DataPaths::UseNoDataDirectory).
  static KeyValueStore& Default();
  // Reopens the process-wide store in `directory` (created if missing) and returns it.
  static KeyValueStore& OpenDefault(const std::filesystem::path& directory);
  // Closes the process-wide store; the next Default() opens it again (for tests).
  static void ResetDefault();

 private:
  using Value = KeyValueValue;
  struct Statements;

  bool OpenLocked(const std::filesystem::path& file);
  bool TryOpenLocked(const std::filesystem::path& file, std::string& problem, bool& file_is_bad);
  // Loads what a file holds without writing to it (a full disk, no permission); false if nothing.
  bool LoadReadOnlyLocked(const std::filesystem::path& file);
  void CloseLocked();
  void Put(std::string_view key, Value value);
  void Remove(std::string_view key);
  // Takes one write into memory; into the open group of this thread, or the file, as it goes.
  void ApplyLocked(const KeyValueBatch& batch);
  bool WriteBatchLocked(const KeyValueBatch& batch);
  bool GroupOpenForThisThread() const;
  // Writes `batch` to the file now, or queues it for the writer thread; notes a failure.
  void CommitLocked(KeyValueBatch batch);
  // Waits (releasing the lock meanwhile) until the writer has written everything queued.
  void DrainLocked(std::unique_lock<std::mutex>& lock);
  void StopWriter();
  void WriterLoop();
  void NoteBatchFailure(const KeyValueBatch& batch);
  bool WriteEntry(const std::string& key, const Value& value);
  bool SaveLocked();
  void NoteWriteFailure(std::string_view what);

  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> entries_;
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  // Set when a write could not be committed: memory is ahead of the file until Save().
  bool unsaved_ = false;
  // The open write group: its thread, its depth, the writes it has collected.
  std::thread::id group_thread_;
  int group_depth_ = 0;
  KeyValueBatch group_;
  // The writer thread and its queue. While it runs, only it touches the file, except after a
  // drain with the lock held (the writer then waits for the lock to take more).
  bool background_ = false;
  std::thread writer_;
  std::deque<KeyValueBatch> queue_;
  bool writing_ = false;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::condition_variable drained_;
};

}  // namespace engine
