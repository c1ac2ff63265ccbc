#pragma once
// What the index walks learned of stored blocks, kept by position and seal: the
// nodes they decoded or wrote, and the keys of lone leaves. A stored block is
// never changed while a pointer with its seal names it (copy-on-write, and reaping
// moves only blocks no pointer reaches; a wiped block is forgotten), so a hit is
// the block as it was read and checked, or as it was written and read back.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "records.hpp"

namespace belmistrad {

// A fixed number of slots made a page at a time as they are first written, so a
// small vault never pays for the whole table.
template <typename Slot, std::size_t kSlots>
class PagedSlots {
 public:
  static constexpr std::size_t kPage = 64;
  static_assert(kSlots % kPage == 0);

  const Slot* find(std::size_t i) const {
    const auto& page = pages_[i / kPage];
    return page ? &(*page)[i % kPage] : nullptr;
  }
  Slot& at(std::size_t i) {
    auto& page = pages_[i / kPage];
    if (!page) page = std::make_unique<std::array<Slot, kPage>>();
    return (*page)[i % kPage];
  }
  Slot* find_mut(std::size_t i) {
    auto& page = pages_[i / kPage];
    return page ? &(*page)[i % kPage] : nullptr;
  }
  void clear() {
    for (auto& page : pages_) page.reset();
  }

 private:
  std::array<std::unique_ptr<std::array<Slot, kPage>>, kSlots / kPage> pages_;
};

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

  PagedSlots<Slot, kSlots> slots_;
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

  PagedSlots<Slot, kSlots> slots_;
};

}  // namespace belmistrad
