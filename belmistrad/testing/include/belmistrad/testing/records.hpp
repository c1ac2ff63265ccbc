#pragma once
// The engine's block records as tests, benchmarks and fuzz harnesses outside the
// engine see them: what kind of tract record a block holds, blocks of each kind
// written by the engine's own encoders, and whether what the engine decodes from
// a block it writes again the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "belmistrad/error.hpp"

namespace belmistrad::testing {

// Children of one index node.
inline constexpr std::size_t kNodeChildren = 32;
// Root record slots at the start of a banded file.
inline constexpr std::uint64_t kRootSlotCount = 4;

enum class RecordKind : std::uint8_t { node, lone_leaf, extent_leaf, direct_leaf, furrow };

// The kind of tract record a block whose seal holds decodes as, or none.
std::optional<RecordKind> record_kind(const Block& block);

// The leaf of a value small enough for one block.
Block lone_leaf_block(const Key& key, base::ByteView value);

// A child of an index node stored at tract position `pos`.
struct NodeChild {
  std::size_t slot = 0;  // below kNodeChildren
  std::uint64_t pos = 0;
  Seal seal{};
};
// The index node at `depth` on the route of `route`.
Block node_block(std::uint8_t depth, const Key& route, std::span<const NodeChild> children);

// One block of each kind the engine writes (a node, the three leaves, a furrow,
// a root record and a spine), with the slot it belongs in: a root record's
// root slot, a spine's ring slot, 0 for tract records.
struct SampleBlock {
  std::string name;
  std::uint64_t slot = 0;
  Block block{};
};
std::vector<SampleBlock> sample_blocks();

// What came of reading a block as one kind of record and writing it again.
enum class RoundTrip : std::uint8_t {
  not_read,    // the block holds no such record
  same,        // written again, it reads back as it was read
  changed,     // written again, it reads back different, or not at all
  unsealed,    // written again, it does not carry its seal
  unwritable,  // what was read cannot be written (the engine's encoder refused it)
};
// As a tract record (node or leaf).
RoundTrip record_round_trip(const Block& block);
// As the root record of root slot `slot` (below kRootSlotCount).
RoundTrip root_round_trip(const Block& block, std::uint64_t slot);
// As the spine of ring slot `slot`, its ring exponent unchecked.
RoundTrip spine_round_trip(const Block& block, std::uint64_t slot);

}  // namespace belmistrad::testing
