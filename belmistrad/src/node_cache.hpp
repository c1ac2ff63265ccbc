#pragma once
// What the index walks learned of stored blocks, kept by position and seal: the
// nodes they decoded or wrote, and the keys of lone leaves. A stored block is
// never changed while a pointer with its seal names it (copy-on-write, and reaping
// moves only blocks no pointer reaches; a wiped block is forgotten), so a hit is
// the block as it was read and checked, or as it was written and read back.

#include <cstdint>
#include <memory>
#include <vector>

#include "records.hpp"

namespace belmistrad {

// Direct-mapped; a node near the top is not pushed out by a deeper one most of
// the time, since every walk passes the top levels.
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

// The keys of lone leaves (a value within one block). One slot per position
// modulo kSlots, so the latest kSlots blocks of the plow never push each other out.
class LeafKeyCache {
 public:
  static constexpr std::size_t kSlots = 8192;

  const Key* find(const StoredPtr& ptr) const;
  void put(const StoredPtr& ptr, const Key& key);
  // Drops what is kept for a position whose block is being overwritten in place.
  void forget(std::uint64_t pos);
  void clear() { slots_.clear(); }

 private:
  struct Slot {
    bool used = false;
    StoredPtr ptr;
    Key key{};
  };

  std::vector<Slot> slots_;  // kSlots once the first key comes
};

}  // namespace belmistrad
