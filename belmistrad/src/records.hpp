#pragma once
// The records of the tract: interior nodes of the HAMT index, the leaves that
// hold values (lone, extent, and the older direct form) and furrow blocks that
// carry the chunks of a large value. Each is one sealed block.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "belmistrad/error.hpp"
#include "route.hpp"
#include "belmistrad/runs.hpp"

namespace belmistrad {

inline constexpr const char* kSchemaNode = "belmistrad.hamt";
inline constexpr const char* kSchemaLone = "belmistrad.lone";
inline constexpr const char* kSchemaExtent = "belmistrad.extent";
inline constexpr const char* kSchemaDirect = "belmistrad.direct";
inline constexpr const char* kSchemaFurrow = "belmistrad.furrow";

// A pointer to a sealed block of the tract.
struct StoredPtr {
  std::uint64_t pos = 0;
  Seal seal{};
  bool operator==(const StoredPtr&) const = default;
};

// One child place of a node or the index root. Dirty exists only in memory and
// names a node of the index's dirty node table.
struct ChildSlot {
  enum class State : std::uint8_t { Empty, Stored, Dirty };
  State state = State::Empty;
  std::uint64_t at = 0;  // Stored: tract position; Dirty: node number
  Seal seal{};           // Stored only

  static ChildSlot empty() { return {}; }
  static ChildSlot stored(std::uint64_t pos, const Seal& seal) {
    return {State::Stored, pos, seal};
  }
  static ChildSlot stored(const StoredPtr& p) { return stored(p.pos, p.seal); }
  static ChildSlot dirty(std::uint64_t node) { return {State::Dirty, node, {}}; }

  bool is_empty() const { return state == State::Empty; }
  bool is_stored() const { return state == State::Stored; }
  bool is_dirty() const { return state == State::Dirty; }
  StoredPtr pointer() const { return {at, seal}; }
  bool operator==(const ChildSlot&) const = default;
};

struct HamtNode {
  std::uint8_t depth = 0;
  Key route{};
  std::array<ChildSlot, kFanout> children{};

  static HamtNode make(std::uint8_t depth, const Key& route) { return {depth, route, {}}; }
  // Bit i set for every non-empty child i.
  std::uint32_t presence() const;
  bool operator==(const HamtNode&) const = default;

  // The sealed node block. Every non-empty child must be stored.
  Block encode() const;
};

struct LoneLeaf {
  Key key{};
  base::Bytes value;
  bool operator==(const LoneLeaf&) const = default;
};

struct ExtentLeaf {
  Key key{};
  std::uint64_t size = 0;
  std::vector<ExtentRun> runs;
  bool operator==(const ExtentLeaf&) const = default;

  // Fails with the overflow text past kMaxExtentRuns runs.
  static std::expected<Block, std::string> encode(const Key& key, std::uint64_t size,
                                                  std::span<const ExtentRun> runs);
};

// The older form of a large value's leaf: one position per furrow. Never written
// by the engine; encode exists for tests and tools that build old files.
struct DirectLeaf {
  Key key{};
  std::uint64_t size = 0;
  std::vector<std::uint64_t> positions;
  bool operator==(const DirectLeaf&) const = default;
};

struct FurrowLeaf {
  Key key{};
  std::uint64_t index = 0;
  base::Bytes payload;
  bool operator==(const FurrowLeaf&) const = default;
};

using DecodedRecord = std::variant<HamtNode, LoneLeaf, ExtentLeaf, DirectLeaf, FurrowLeaf>;

Block encode_lone_leaf(const Key& key, base::ByteView value);
Block encode_furrow_leaf(const Key& key, std::uint64_t index, base::ByteView payload);
Block encode_direct_leaf(const Key& key, std::uint64_t size,
                         std::span<const std::uint64_t> positions);

// Decodes a tract block whose seal was already checked; failures are texts.
std::expected<DecodedRecord, std::string> decode_record(const Block& block);

}  // namespace belmistrad
