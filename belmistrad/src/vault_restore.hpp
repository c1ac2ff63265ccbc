#pragma once
// A file of the pair rebuilt from the other while the vault serves from that
// other alone, in steps the vault's thread takes between its requests.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "belmistrad/block_device.hpp"
#include "belmistrad/events.hpp"
#include "heal_device.hpp"

namespace belmistrad {

class VaultCore;

class BackgroundRestore {
 public:
  // `blank_from`: the device's blocks from there on are blank (see
  // Vault::restore_beside).
  BackgroundRestore(std::unique_ptr<BlockDevice> device, VaultFile file, std::uint64_t blank_from)
      : dst_(std::move(device)),
        file_(file),
        blank_from_(std::min(blank_from, dst_->length_blocks())) {}
  BackgroundRestore(const BackgroundRestore&) = delete;
  BackgroundRestore& operator=(const BackgroundRestore&) = delete;
  ~BackgroundRestore();

  // Once the open's index read is done, takes the committed state's blocks
  // as the live map holds them and from then on keeps what the vault writes;
  // each step copies up to `budget` of those blocks (unsynced). The last step,
  // taken with nothing pending, copies what was written meanwhile, syncs, then
  // copies the spines and root records as the heal does, the head last, and
  // puts the file back into the mirror: true then. A crash anywhere leaves
  // the file naming its own older state, so the next open rebuilds it again.
  VaultResult<bool> step(VaultCore& core, std::uint64_t budget, std::int64_t now);

 private:
  VaultResult<void> plan(VaultCore& core);
  VaultResult<void> finish(VaultCore& core);

  std::unique_ptr<BlockDevice> dst_;
  VaultFile file_;
  std::uint64_t blank_from_;
  BlockDevice* src_ = nullptr;  // the mirror's, once planned
  std::vector<std::uint64_t> blocks_;
  std::size_t next_ = 0;
  std::optional<RestoreProgress> told_;
};

}  // namespace belmistrad
