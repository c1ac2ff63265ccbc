#pragma once
// The engine side of opening the device vault: the two block files are opened
// and reconciled, the vault is opened, formatted when blank, or opened by the
// pruning repair when the engine refuses it.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/clock.hpp"
#include "belmistrad/block_device.hpp"
#include "belmistrad/vault.hpp"
#include "yelb/error.hpp"
#include "yelb/repair_tally.hpp"
#include "yelb/vault_files.hpp"

namespace yelb {

// When the open reads the committed index: all of it before the vault is
// handed out (damage both files share is pruned and counted at once), or only
// its top, the rest read by the storage thread while it is idle (and before
// any reap), the losses counted when that is done.
enum class IndexRead : std::uint8_t { at_open, in_background };

// When a file the open finds lost or behind the other is rebuilt: before the
// vault is handed out, or while it serves from the whole file alone (the
// storage thread rebuilds it between requests, telling Restoring events,
// and it mirrors again once whole).
enum class Rebuild : std::uint8_t { before_open, while_serving };

struct OpenedVault {
  // Its commits send the spine out with its blocks, one sync of each file
  // (both at once).
  belmistrad::Vault vault;
  std::uint64_t values_lost = 0;  // values the open could not reach on either file
  bool mirror_diverged = false;   // reconciliation copied blocks
  // The repairs the engine tells while this vault is open (the open's own,
  // those of reading the index after it, and the rest of the session's).
  std::shared_ptr<RepairTally> repairs = std::make_shared<RepairTally>();
};

// Opens one of the two block files by its path.
using BlockDeviceOpener = std::function<belmistrad::VaultResult<std::unique_ptr<belmistrad::BlockDevice>>(
    const std::filesystem::path& file)>;

// How long an open that finds the vault's files held by another process
// (one just killed whose lock the system has not let go yet) tries again
// before it reports In use, asking `clock` to wait `every` between tries; it
// logs one line when it starts waiting. Without a clock it reports at once.
struct InUseRetry {
  base::Clock* clock = nullptr;
  std::chrono::milliseconds wait{0};
  std::chrono::milliseconds every{100};
};
// What the program's start waits for a vault another process still holds.
inline constexpr std::chrono::milliseconds kStartInUseWait{5000};

std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& paths,
                                                      IndexRead index = IndexRead::at_open,
                                                      InUseRetry retry = {},
                                                      Rebuild rebuild = Rebuild::before_open);
// The same over block devices `open_device` makes (the program's: open_block_device).
std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& paths,
                                                      const BlockDeviceOpener& open_device,
                                                      IndexRead index = IndexRead::at_open,
                                                      InUseRetry retry = {},
                                                      Rebuild rebuild = Rebuild::before_open);

// Logs what settling an open found lost on both files (the lines an open
// that read the whole index writes).
void log_settled(const belmistrad::RepairReport& found);

}  // namespace yelb
