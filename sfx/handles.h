// 32-bit ids for library objects handed to callers: a kind tag, a slot and a generation, so a
// stale, forged or foreign id is refused instead of being turned into a pointer.
#pragma once
#include <cstdint>
#include <vector>

template <typename T> class HandleTable {
  public:
    // kind: 1..15, different for every table, so an id of one table is refused by another.
    explicit HandleTable(uint32_t kind) : kind_(kind) {}

    uint32_t Add(T* object) {
        uint32_t slot = 0;
        while (slot < slots_.size() && slots_[slot].object) {
            slot++;
        }
        if (slot == slots_.size()) {
            if (slots_.size() >= kMaxSlots) {
                return 0;
            }
            slots_.push_back({});
        }
        slots_[slot].object = object;
        return (kind_ << 28) | (uint32_t(slots_[slot].generation) << 16) | (slot + 1);
    }

    T* Get(uint32_t id) const {
        uint32_t slot = (id & 0xFFFF) - 1;
        if (id == 0 || (id >> 28) != kind_ || slot >= slots_.size()) {
            return nullptr;
        }
        const Slot& s = slots_[slot];
        return ((id >> 16) & 0xFFF) == s.generation ? s.object : nullptr;
    }

    void Remove(uint32_t id) {
        if (!Get(id)) {
            return;
        }
        Slot& s = slots_[(id & 0xFFFF) - 1];
        s.object = nullptr;
        s.generation = uint16_t((s.generation + 1) & 0xFFF);
    }

  private:
    static constexpr uint32_t kMaxSlots = 0xFFFF;
    struct Slot {
        T* object = nullptr;
        uint16_t generation = 1;
    };
    uint32_t kind_;
    std::vector<Slot> slots_;
};
