#include "engine/core/object.h"

#include <vector>

namespace engine {

namespace {

// The slot table behind every Handle: a slot's generation grows each time its object dies, so
// old handles stop resolving. Generation 0 is never used by a live object.
struct SlotTable {
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

SlotTable& Slots() {
  // Never destroyed: handles held in other statics (cached assets, singleton instances) may be
  // read while the process exits, after a function-local table would already be gone.
  static SlotTable* table = new SlotTable;
  return *table;
}

}  // namespace

Object::Object() {
  SlotTable& t = Slots();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = uint32_t(t.slots.size());
    t.slots.push_back({});
  }
  SlotTable::Slot& s = t.slots[slot_];
  s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  s.object = this;
  generation_ = s.generation;
  ++t.live;
}

Object::~Object() {
  SlotTable& t = Slots();
  SlotTable::Slot& s = t.slots[slot_];
  s.object = nullptr;
  ++s.generation;  // handles to this object no longer resolve
  if (s.generation == 0) s.generation = 1;
  t.freeSlots.push_back(slot_);
  --t.live;
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
  SlotTable& t = Slots();
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  const SlotTable::Slot& s = t.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return Slots().live; }

}  // namespace engine
