#pragma once
// The vault status job: reads the open vault's usage figures on a thread of
// its own and sends them back in one message.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/channel.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::storage {

inline constexpr std::uint8_t kVaultStatusUnread = 2;

struct VaultStatus {
  std::array<std::uint8_t, 56> stats{};  // the vault thread's statistics, as they arrived
  std::uint64_t counter = 0;             // the handle's own counter (values a repair lost)
  std::uint8_t flag = kVaultStatusUnread;  // query_flag's answer; 2: nothing could be read
  // Blocks of the primary [0] and the mirror file [1] written again from the
  // other since the open, by kind; the last rebuild of a whole file; the file
  // that serves alone.
  std::array<belmistrad::RepairCounts, 2> repairs{};
  std::optional<yelb::RepairTally::Restore> restore;
  std::optional<belmistrad::VaultFile> alone;
};

// Runs once on `vault`, the signed-in identity's vault: sends exactly one
// VaultStatus (flag 2 without a vault or when the vault thread is gone). A
// dropped receiver is ignored.
void vault_status_job(std::shared_ptr<yelb::DeviceVault> vault, base::Sender<VaultStatus> sender);

// Whether `status` shows a rebuild still under way.
bool restore_running(const VaultStatus& status);
// Takes the rebuild's progress from the handle (no request to the vault
// thread): true when it moved on since `status` was read.
bool take_restore_progress(VaultStatus& status, const yelb::DeviceVault& vault);

}  // namespace qorvat::storage
