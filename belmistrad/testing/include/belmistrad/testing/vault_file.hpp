#pragma once
// A vault file as the engine lays it out, for tests outside the engine that
// look at the files between two opens: the newest committed state one file
// holds and where its blocks lie, and sealed spines and root records made from
// it for a test to write into the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "belmistrad/error.hpp"
#include "belmistrad/testing/records.hpp"

namespace belmistrad::testing {

// The first tract block of a vault the engine formats (banded layout).
std::uint64_t format_tract_start();

// The newest committed state one file holds, found the way the heal probes it.
struct FileState {
  // The newest spine, as the file holds it.
  struct Head {
    std::uint64_t gen = 0;
    std::uint64_t tract = 0;   // tract length in blocks
    std::uint64_t hamtat = 0;  // tract position of the index's top block
    Block block{};
  };
  // The newest root record (banded files only).
  struct Root {
    std::uint64_t gen = 0;
    std::uint64_t at = 0;     // first block of the current spine band
    std::uint64_t slots = 0;  // spine slots in the band
    Block block{};
  };
  // A block the head's index reaches: where it lies and what it holds.
  struct Live {
    std::uint64_t block = 0;
    RecordKind kind = RecordKind::node;
    Key key{};                // the value's key (leaves and furrows)
    std::uint64_t index = 0;  // furrows: the furrow's number within its value
  };

  Head head;
  std::uint64_t head_block = 0;
  std::uint64_t band_base = 0;  // first block of the spine band holding the head
  std::uint64_t tract_start = 0;
  std::optional<Root> root;
  std::vector<Live> live;

  // The block of the key's leaf, if it is live.
  std::optional<std::uint64_t> leaf_block(const Key& key) const;
  // The block of furrow `index` of the key's value, if it is live.
  std::optional<std::uint64_t> furrow_block(const Key& key, std::uint64_t index) const;
  std::uint64_t root_block() const { return tract_start + head.hamtat; }
};
std::optional<FileState> file_state(const std::filesystem::path& file);

// A sealed block and the file block it belongs in.
struct Placed {
  std::uint64_t block = 0;
  Block content{};
};

// A spine made from the state's head with these fields changed; it goes into
// its gen's slot of a ring of 2^ring slots from the head's band base.
struct SpineEdit {
  std::uint64_t gen = 0;
  std::optional<std::uint8_t> ring;  // the head's when absent
  std::optional<std::int64_t> time;  // the head's when absent
  bool chained = false;              // names the head as the spine before it
  bool empty_index = false;          // names no index
};
Placed edited_spine(const FileState& state, const SpineEdit& edit);

// The root record after the state's newest one, naming a ring of 2^ring slots;
// none for a file without root records.
std::optional<Placed> next_root(const FileState& state, std::uint8_t ring);

// The genesis spine of a file of `blocks` blocks in the legacy layout (a ring
// of 256 spine slots from block 0, the tract behind it); it goes into block 0.
Block legacy_genesis_spine(std::uint64_t blocks, std::int64_t time);

}  // namespace belmistrad::testing
