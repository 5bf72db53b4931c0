// Field ranges: the documented bounds of reflected numbers, text lengths and list lengths, kept in
// tables per owner type (a component or data asset type name) and checked by the loaders.
//
//   const FieldRange kLevelRanges[] = {
//       {"amountOfBullets", 0, 50, "shots"},
//       {"levelBulletTypes", 0, 20, "groups"},                   // a list: its length
//       {"levelBulletTypes[].amountOfBullets", 0, 50, "shots"},  // a field of every element
//   };
//   RegisterFieldRanges("Level", kLevelRanges);
//
// A row names a field by its path inside the owner, as the owner's Reflect visits it: record
// fields joined by '.', every list element written "[]". It applies by the field's kind:
// - int, float, double: the value itself; a value outside [min, max] (or not finite) is brought
//   to the nearest bound;
// - Vec2, Vec3, Vec4: each component, in the same way;
// - string: its length in bytes; a longer string is cut at `max` bytes (on a UTF-8 boundary);
// - list: its length; a longer list keeps its first `max` elements.
// Every change is reported with the file, the path of the value ("levelBulletTypes[2].amountOfBullets")
// and the range, so a file with a wild value loads as a playable one and says what it changed.
//
// The object-tree loader checks every component after its fields are read, the data-asset loader
// every asset, so the game and the level validator (which loads files afresh) see the same
// problems. Tables are registered once at start-up; registering an owner again adds rows.
#pragma once

#include "engine/core/reflect.h"
#include "engine/data/data_report.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct FieldRange {
  std::string_view path;  // "player.bulletSettings[].maxBounces"
  double min = 0;
  double max = 0;
  std::string_view unit;  // what the number counts, for messages: "ricochets", "seconds", "bytes"
};

// Adds rows for `ownerType`. The rows must outlive the process (static tables).
void RegisterFieldRanges(std::string_view ownerType, std::span<const FieldRange> rows);
// The rows registered for `ownerType`, in registration order.
std::vector<const FieldRange*> FieldRangesOf(std::string_view ownerType);
// Every owner type with rows.
std::vector<std::string_view> FieldRangeOwners();

// Checks the fields that `reflect` visits against the rows of `ownerType` and brings every value
// outside its range into it. Each change is reported as (file, basePath + path, reason). Returns
// how many values were changed; 0 when the owner has no rows.
int CheckFieldRanges(std::string_view ownerType, const std::function<void(FieldVisitor&)>& reflect, std::string_view file,
                     std::string_view basePath, DataReport& report);

// The paths of `ownerType`'s rows that name no field `reflect` visits (typing mistakes in a table),
// given an owner whose lists each hold at least one element. Values outside a range are brought
// into it, as CheckFieldRanges does, without a report.
std::vector<std::string> UnmatchedFieldRanges(std::string_view ownerType,
                                              const std::function<void(FieldVisitor&)>& reflect);

}  // namespace engine
