// Records kept in reusable slots, as the physics worlds keep their bodies, colliders and joints:
// a freed slot is taken again before the list grows, and each reuse raises the slot's generation
// so that ids naming the old record go stale.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A fresh record (default values, the slot's next generation) at a free slot or a new one; its index.
template <class Record>
uint32_t TakeSlot(std::vector<std::unique_ptr<Record>>& records, std::vector<uint32_t>& freeSlots) {
  uint32_t index;
  if (!freeSlots.empty()) {
    index = freeSlots.back();
    freeSlots.pop_back();
  } else {
    index = uint32_t(records.size());
    records.push_back(std::make_unique<Record>());
  }
  Record& record = *records[index];
  const uint32_t generation = record.generation + 1;
  record = Record{};
  record.generation = generation;
  return index;
}

}  // namespace engine
