#pragma once
// The spine block that records each commit, and the spine ring: the slots of
// the current band into which successive spines are written.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "belmistrad/mirror.hpp"

namespace belmistrad {

inline constexpr const char* kSchemaSpine = "belmistrad.spine";

// The latest time a spine may carry: the open commits at the head's time plus
// one and plus two, which must not overflow.
inline constexpr std::int64_t kLatestSpineTime = INT64_MAX - 2;

struct SpineBlock {
  std::uint64_t gen = 0;
  Seal prev{};              // spine hash of the previous spine; zeros for genesis
  std::uint8_t ring = 0;    // ring exponent
  std::uint64_t tract = 0;  // tract length in blocks
  Seal hamt{};              // seal of the index's top block; zeros when empty
  std::uint64_t hamtat = 0;
  std::uint64_t plow = 0;
  std::uint64_t live = 0;
  std::int64_t time = 0;    // whole seconds since the Unix epoch
  std::optional<std::uint64_t> reap;
  // Values the index holds; written by this engine, absent in older spines.
  // The open counts what a damaged index lost against it.
  std::optional<std::uint64_t> keys;
  // A spine that went out with the blocks it names, under one sync of each
  // file: the digest of the seals of every block appended from plow `from`
  // up to its plow, in order. The open takes such a spine only when one file
  // holds all of those blocks; spines without it were written after their
  // blocks were durable.
  std::optional<std::uint64_t> from;
  std::optional<Seal> appended;
  // With the digest: the values the commit put or removed, which an open
  // that cannot take the spine counts lost.
  std::optional<std::uint64_t> wrote;

  Block encode() const;
  bool operator==(const SpineBlock&) const = default;
};

// The seal of the spine's encoded block, which the next spine names as prev.
Seal spine_hash(const SpineBlock& spine);

// The digest a spine keeps of the seals of the blocks appended with it.
Seal appended_digest(std::span<const Seal> seals);

struct BlankSlot {
  bool operator==(const BlankSlot&) const = default;
};
struct InvalidSlot {
  std::string reason;  // never shown to anyone; kept for debugging
};
using SpineSlot = std::variant<BlankSlot, InvalidSlot, SpineBlock>;

// Judges one slot block. With `check_ring` the spine's exponent must be
// `expected_ring`; its gen must always land in `slot`, and its time must leave
// room to advance.
SpineSlot read_spine_slot(const Block& block, std::uint64_t slot, bool check_ring,
                          std::uint8_t expected_ring);

// The newest spine of a band and the slot it lies in.
struct RingHead {
  std::uint64_t slot = 0;
  SpineBlock spine;
};

// What a slot held when the ring was surveyed: nothing, something that is no
// spine of the slot, or a spine of that gen.
struct SlotSeen {
  enum class Kind : std::uint8_t { blank, invalid, spine };
  Kind kind = Kind::blank;
  std::uint64_t gen = 0;
  bool operator==(const SlotSeen&) const = default;
};

// Judges one slot of a band by its number.
using SlotReader = std::function<VaultResult<SpineSlot>(std::uint64_t slot)>;

// The valid spine with the highest gen among slots lo..hi. Gens rise slot by
// slot up to the head and then drop, so a binary search finds it; an invalid
// slot splits the search in two halves. Read errors are returned.
VaultResult<std::optional<RingHead>> search_head(const SlotReader& read, std::uint64_t lo,
                                                 std::uint64_t hi);

// The plow position beyond which writing could overwrite what the spine's
// state references: reap + tract when it records its reap, else its plow.
std::uint64_t plow_limit(const SpineBlock& spine);

class SpineRing {
 public:
  // A ring over `mirror` in the band at `base`, with its head found by a
  // survey of every slot of the band.
  static VaultResult<SpineRing> open(Mirror mirror, std::uint8_t ring, std::uint64_t base);

  SpineRing(Mirror mirror, std::uint64_t base, std::uint8_t ring)
      : mirror_(std::move(mirror)), base_(base), ring_(ring) {}

  Mirror& mirror() { return mirror_; }
  std::uint64_t base() const { return base_; }
  void set_base(std::uint64_t base) {
    base_ = base;
    appended_.clear();
  }
  std::uint8_t ring() const { return ring_; }
  std::uint64_t head_slot() const { return head_slot_; }
  const std::optional<SpineBlock>& head() const { return head_; }
  // For the open, which finds the head by reading the slots.
  void set_head(std::uint64_t slot, SpineBlock spine) {
    head_slot_ = slot;
    head_ = std::move(spine);
    appended_.clear();
  }

  // Checks that the spine chains onto the head, writes it into its slot and
  // makes it the head. On any failure the head stays.
  VaultResult<void> append(const SpineBlock& spine);
  // The same checks and write without a sync: the spine becomes durable with
  // the caller's next sync of both files, and the head only with adopt.
  VaultResult<void> stage(const SpineBlock& spine);
  // Makes a staged spine the head once the files were synced.
  void adopt(const SpineBlock& spine);

  // Reads slot `slot` of the band (primary, else secondary) and judges it with
  // the ring's exponent. A primary slot that holds no spine while the
  // secondary's does is damage: the secondary's spine is taken and written
  // back over the primary.
  VaultResult<SpineSlot> read_slot(std::uint64_t slot);
  // Binary search for the head among slots lo..hi.
  VaultResult<std::optional<RingHead>> find_head(std::uint64_t lo, std::uint64_t hi);
  // The spine with the highest gen in the whole band, every slot read (the
  // primary's in a few transfers) under read_slot's rule. A binary search
  // would take a slot zeroed in the middle of the written ones for the end
  // of the chain.
  VaultResult<std::optional<RingHead>> survey();
  // What the slot after the head held at the last survey.
  const SlotSeen& after_head() const { return after_head_; }
  // Plow limits of the newest min(head gen + 1, 4) spines, newest first; a slot
  // that does not hold the expected gen gives 0. Spines this ring wrote into
  // the current band are known without reading their slots.
  VaultResult<std::vector<std::uint64_t>> recent_limits();

 private:
  // The secondary's spine in `slot`, written back over the primary's block.
  std::optional<SpineBlock> secondary_spine(std::uint64_t slot);

  Mirror mirror_;
  std::uint64_t base_;
  std::uint8_t ring_;
  std::uint64_t head_slot_ = 0;
  std::optional<SpineBlock> head_;
  SlotSeen after_head_;
  // gen and plow limit of the spines append wrote (whole, read back) into the
  // current band, newest last; the four newest at most.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> appended_;
};

}  // namespace belmistrad
