#pragma once
// What an open finds lost: the pointers it cut from the index and the values
// and commits that went with them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "belmistrad/error.hpp"

namespace belmistrad {

// A pointer whose target is all zeros: a wiped value whose unlink was never committed.
struct StalePointer {
  std::uint64_t pos = 0;
  Seal seal{};
  Key route{};
  std::uint32_t depth = 0;  // of the block the pointer names
  bool operator==(const StalePointer&) const = default;
};

// A pointer whose target, or one of whose furrows, is unreadable, unsealed,
// foreign or mismatched; its value is lost.
struct DanglingPointer {
  std::string message;
  Key route{};
  Seal seal{};
  std::uint64_t pos = 0;
  std::optional<Key> key;
  std::uint32_t depth = 0;  // of the block the pointer names
  bool operator==(const DanglingPointer&) const = default;
};

// What an open cut from the index and what the files lost. Pointers are
// stale when their block is blank on both files, dangling when it is damaged
// on both (only the repair open prunes those; the ordinary open fails).
struct RepairReport {
  std::vector<StalePointer> stale;
  std::vector<DanglingPointer> dangling;
  // Values the head's index held that the open could not reach: counted
  // against the head's own count of values, else one per pruned pointer.
  std::uint64_t values_lost = 0;
  // The slot after the head shows a newer spine that was written and is lost:
  // the last commit may be gone.
  bool newer_spine_lost = false;
  // No root record was whole on either file: it was written again from the
  // spine ring it names.
  bool root_rebuilt = false;
  // The newest root record was damaged or older on one file: it was written
  // there again from the other.
  bool root_mended = false;
};

// ordinary: the open reads and checks every block of the committed index, and
// refuses on damage found on both files. repair: it prunes what is lost
// instead. deferred: it reads only the top of the index and leaves the rest
// to Vault::settle, where the head spine says where its blocks lie (else it
// opens as ordinary).
enum class OpenMode : std::uint8_t { ordinary, repair, deferred };

}  // namespace belmistrad
