// The game's one table of ranges: the bounds of every tunable of the settings asset, of the text
// data and of the level fields, registered with the engine's field-range check (see
// engine/data/field_ranges.h). The loaders check every file against it once, at load, and bring
// a wild value into range with a report naming the file and the value's path; the level
// validator loads the files afresh and so reports the same problems. The headers that declare the
// fields state the same ranges next to the unit and effect of each.
//
// Each owner type (a data asset or a component) has its own rows in tunable_ranges.cpp; a new
// kind of prop adds a table for its component there, or registers one of its own with
// engine::RegisterFieldRanges.
#pragma once

#include "engine/data/field_ranges.h"

namespace trickshot {

// The most shots a level may give, counting every shot group.
inline constexpr int kMaxLevelShots = 50;

// Registers every table (safe to call more than once).
void RegisterTunableRanges();

}  // namespace trickshot
