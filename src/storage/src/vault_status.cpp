/*
 * Collects a snapshot of the vault's state and sends it, then lets the holder refresh the restore
 * progress alone. A snapshot is sent in every case: without a vault, or when the stats call fails,
 * it keeps its default values.
 */
#include "qorvat/storage/vault_status.hpp"

namespace qorvat::storage {

void vault_status_job(std::shared_ptr<yelb::DeviceVault> vault, base::Sender<VaultStatus> sender) {
  VaultStatus status;
  if (vault) {
    if (auto stats = vault->call(yelb::Stats{})) {
      status.stats = stats->to_bytes();
      status.counter = vault->values_lost();
      status.flag = vault->query_flag() ? 1 : 0;
      status.repairs = {vault->repairs(belmistrad::VaultFile::primary),
                        vault->repairs(belmistrad::VaultFile::secondary)};
      status.restore = vault->last_restore();
      status.alone = vault->serving_alone();
    }
  }
  (void)sender.send(status);
}

bool restore_running(const VaultStatus& status) {
  return status.restore && status.restore->done < status.restore->total;
}

bool take_restore_progress(VaultStatus& status, const yelb::DeviceVault& vault) {
  auto now = vault.last_restore();
  // Returns true only on a change, so callers can skip needless updates.
  if (now == status.restore) return false;
  status.restore = now;
  return true;
}

}  // namespace qorvat::storage
