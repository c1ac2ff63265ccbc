#pragma once
// Index nodes that lookups decoded, kept by position and seal. A stored block is
// never changed while a pointer with its seal names it (copy-on-write, and reaping
// moves only blocks no pointer reaches), so a hit is the block as it was read and
// checked. Direct-mapped; a node near the top is not pushed out by a deeper one
// most of the time, since every lookup passes the top levels.

#include <cstdint>
#include <memory>
#include <vector>

#include "belmistrad/records.hpp"

namespace belmistrad {

class NodeCache {
 public:
  static constexpr std::size_t kSlots = 4096;

  const HamtNode* find(const StoredPtr& ptr) const;
  void put(const StoredPtr& ptr, const HamtNode& node);
  void clear() { slots_.clear(); }

 private:
  struct Slot {
    bool used = false;
    StoredPtr ptr;
    HamtNode node;
  };
  static std::size_t slot_of(std::uint64_t pos);

  std::vector<Slot> slots_;  // kSlots once the first node comes
  std::uint32_t collisions_ = 0;
};

}  // namespace belmistrad
