/*
 * Keeps tables of allowed ranges per owner type and applies them by walking an object's reflected
 * fields. CheckFieldRanges collects the owner's rows by path and runs a RangeVisitor, which
 * corrects values in place and reports each correction. UnmatchedFieldRanges makes the same walk
 * without a report, to find rows whose path was never visited. The registry is shared by the whole
 * process and guarded by a mutex.
 */
#include "engine/data/field_ranges.h"

#include "engine/core/log.h"

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace engine {

namespace {

// Holds pointers to the callers' rows, not copies. Take the mutex before touching `rows`.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::vector<const FieldRange*>, std::less<>> rows;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // used by loaders until the process ends
  return *registry;
}

// Walks an owner's fields with two paths: the table's ("waypoints[].position") and the report's
// ("waypoints[3].position"). Loading, so a list's length can be cut.
class RangeVisitor final : public FieldVisitor {
 public:
  // `file` is kept as a view, so its text must outlive the visitor. `basePath` starts the reported
  // path only; table paths stay relative to the owner.
  RangeVisitor(std::map<std::string, const FieldRange*, std::less<>> rows, std::string_view file,
               std::string_view basePath, DataReport* report)
      : rows_(std::move(rows)), file_(file), report_(report), where_(basePath) {}

  int changed() const { return changed_; }
  const std::set<std::string, std::less<>>& seen() const { return seen_; }

  bool IsLoading() const override { return true; }
  void Visit(std::string_view name, bool&) override { Note(name); }
  void Visit(std::string_view name, int& value) override { Number(name, value); }
  void Visit(std::string_view name, float& value) override { Number(name, value); }
  void Visit(std::string_view name, double& value) override { Number(name, value); }
  void Visit(std::string_view name, std::string& value) override {
    const FieldRange* row = Find(name);
    if (!row || double(value.size()) <= row->max) return;
    // Size exceeds the limit here, so value[cut] is in bounds. Stepping back over UTF-8
    // continuation bytes avoids splitting a character: with a limit of 4, "abcé" has 5 bytes, byte
    // 4 is the second half of "é", and the cut moves to 3, leaving "abc".
    size_t cut = row->max > 0 ? size_t(row->max) : 0;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
    Report(name, fmt::format("a text of {} bytes, longer than the {} {} allowed; cut to {} bytes", value.size(), row->max,
                             row->unit, cut));
    value.resize(cut);
  }
  void Visit(std::string_view name, Vec2& value) override { Components<2>(name, value); }
  void Visit(std::string_view name, Vec3& value) override { Components<3>(name, value); }
  void Visit(std::string_view name, Vec4& value) override { Components<4>(name, value); }
  void Visit(std::string_view name, Quat&) override { Note(name); }
  void Visit(std::string_view name, Color&) override { Note(name); }
  void VisitEnum(std::string_view name, int&, std::span<const std::string_view>) override { Note(name); }
  void VisitReference(std::string_view name, Object*&, const std::function<bool(Object*)>&) override { Note(name); }
  void VisitAsset(std::string_view name, std::shared_ptr<Asset>&, const AssetType&) override { Note(name); }
  bool BeginRecord(std::string_view name) override {
    Push(name);
    return true;
  }
  void EndRecord() override { Pop(); }
  bool BeginList(std::string_view name, size_t& size) override {
    // The row for a list's length uses the list's own path, such as "waypoints", and only its
    // maximum counts. It is looked up before Push, while the path still ends at the parent.
    if (const FieldRange* row = Find(name); row && double(size) > row->max) {
      const size_t keep = row->max > 0 ? size_t(row->max) : 0;
      Report(name, fmt::format("a list of {} entries, more than the {} {} allowed; the first {} are kept", size, row->max,
                               row->unit, keep));
      // Written back through the reference, so the code reflecting the list sees the shorter
      // length.
      size = keep;
    }
    Push(name);
    return true;
  }
  // The index goes into the reported path only. Inside "waypoints", element 3 gives "waypoints[]"
  // for lookup and "waypoints[3]" for the report, so one row covers all elements.
  void BeginElement(size_t index) override {
    frames_.push_back({pattern_.size(), where_.size()});
    pattern_ += "[]";
    where_ += fmt::format("[{}]", index);
  }
  void EndElement() override { Pop(); }
  void EndList() override { Pop(); }

 private:
  // Lengths of both paths before a step down. Paths only grow between Push and Pop, so cutting
  // back to these lengths restores them without copying strings.
  struct Frame {
    size_t pattern, where;
  };

  static void Append(std::string& path, std::string_view name) {
    // An unnamed value takes the path it is in, so a plain number visited without a name inside a
    // list element matches a row for "name[]".
    if (name.empty()) return;
    if (!path.empty() && path.back() != '.') path += '.';
    path += name;
  }
  std::string PatternOf(std::string_view name) const {
    std::string key = pattern_;
    Append(key, name);
    return key;
  }
  void Push(std::string_view name) {
    frames_.push_back({pattern_.size(), where_.size()});
    Append(pattern_, name);
    Append(where_, name);
  }
  // Needs a matching Push or BeginElement before it, since it reads the last frame without
  // checking for one.
  void Pop() {
    pattern_.resize(frames_.back().pattern);
    where_.resize(frames_.back().where);
    frames_.pop_back();
  }
  // Marks a field as visited without applying a range. A row for a bool, enum, colour or similar
  // field therefore counts as matched but changes nothing.
  void Note(std::string_view name) { seen_.insert(PatternOf(name)); }
  const FieldRange* Find(std::string_view name) {
    const std::string key = PatternOf(name);
    // Recorded even when no row exists; UnmatchedFieldRanges later compares the rows with this
    // set.
    seen_.insert(key);
    auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : it->second;
  }
  void Report(std::string_view name, std::string reason) {
    // Counted before the null check, so changed() is right even when no report is wanted.
    ++changed_;
    if (!report_) return;
    std::string path = where_;
    Append(path, name);
    report_->Add(std::string(file_), std::move(path), std::move(reason));
  }

  template <class T>
  bool Bring(const FieldRange& row, T& value, std::string_view name, std::string_view component) {
    const double v = double(value);
    if (std::isfinite(v) && v >= row.min && v <= row.max) return false;
    // With a range of 0..10, 12 becomes 10 and -3 becomes 0. NaN and both infinities go to the
    // minimum, because the upper bound is chosen for finite values only.
    const double bound = std::isfinite(v) && v > row.max ? row.max : row.min;
    const T before = value;
    value = static_cast<T>(bound);
    Report(name, fmt::format("{}{} is outside {}..{} {}; set to {}", component, before, row.min, row.max, row.unit, value));
    return true;
  }
  template <class T>
  void Number(std::string_view name, T& value) {
    if (const FieldRange* row = Find(name)) Bring(*row, value, name, "");
  }
  // One row limits every component separately, so a vector with two components out of range adds
  // two issues and counts as two changes.
  template <int N, class V>
  void Components(std::string_view name, V& value) {
    const FieldRange* row = Find(name);
    if (!row) return;
    static constexpr const char* kAxes[] = {"x ", "y ", "z ", "w "};
    for (int i = 0; i < N; ++i) Bring(*row, value[i], name, kAxes[i]);
  }

  std::map<std::string, const FieldRange*, std::less<>> rows_;
  std::string_view file_;
  DataReport* report_;
  std::string pattern_;
  std::string where_;
  std::vector<Frame> frames_;
  std::set<std::string, std::less<>> seen_;
  int changed_ = 0;
};

std::map<std::string, const FieldRange*, std::less<>> RowsByPath(std::string_view ownerType) {
  std::map<std::string, const FieldRange*, std::less<>> byPath;
  // emplace keeps the first row registered for a path; later rows with the same path are ignored.
  for (const FieldRange* row : FieldRangesOf(ownerType)) byPath.emplace(std::string(row->path), row);
  return byPath;
}

}  // namespace

// Stores the address of each row, so the table behind `rows` must stay alive and in place for as
// long as ranges are used, as a static array does.
void RegisterFieldRanges(std::string_view ownerType, std::span<const FieldRange> rows) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<const FieldRange*>& list = registry.rows[std::string(ownerType)];
  for (const FieldRange& row : rows) {
    bool known = false;
    // Rows are compared by address. Registering the same table again adds nothing, but an equal
    // row stored elsewhere is added.
    for (const FieldRange* r : list) known = known || r == &row;
    if (!known) list.push_back(&row);
  }
}

// Returns a copy made under the lock, so callers can go through it while other threads register
// rows.
std::vector<const FieldRange*> FieldRangesOf(std::string_view ownerType) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.rows.find(ownerType);
  return it == registry.rows.end() ? std::vector<const FieldRange*>{} : it->second;
}

// The views point at map keys. They stay valid because owners are never removed, map nodes do not
// move and the registry is never destroyed.
std::vector<std::string_view> FieldRangeOwners() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::string_view> owners;
  for (const auto& [owner, rows] : registry.rows) owners.push_back(owner);
  return owners;
}

// Returns the number of corrections made, 0 when all values fit. An owner without rows returns
// early and `reflect` is not called.
int CheckFieldRanges(std::string_view ownerType, const std::function<void(FieldVisitor&)>& reflect, std::string_view file,
                     std::string_view basePath, DataReport& report) {
  auto rows = RowsByPath(ownerType);
  if (rows.empty()) return 0;
  RangeVisitor visitor(std::move(rows), file, basePath, &report);
  reflect(visitor);
  return visitor.changed();
}

// The walk still corrects out-of-range values in the object behind `reflect`, silently. Elements
// of an empty list are not visited, so rows such as "waypoints[].position" come back as unmatched
// unless the list has an entry.
std::vector<std::string> UnmatchedFieldRanges(std::string_view ownerType,
                                              const std::function<void(FieldVisitor&)>& reflect) {
  auto rows = RowsByPath(ownerType);
  std::vector<std::string> unmatched;
  if (rows.empty()) return unmatched;
  // Passes a copy of the rows, because the loop below still needs them.
  RangeVisitor visitor(rows, "", "", nullptr);
  reflect(visitor);
  for (const auto& [path, row] : rows)
    if (!visitor.seen().count(path)) unmatched.push_back(path);
  return unmatched;
}

}  // namespace engine
