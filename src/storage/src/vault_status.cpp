#include "qorvat/storage/vault_status.hpp"

namespace qorvat::storage {

void vault_status_job(std::shared_ptr<yelb::DeviceVault> vault, base::Sender<VaultStatus> sender) {
  VaultStatus status;
  if (vault) {
    if (auto stats = vault->call(yelb::Stats{})) {
      status.stats = stats->to_bytes();
      status.counter = vault->values_lost();
      status.flag = vault->query_flag() ? 1 : 0;
    }
  }
  (void)sender.send(status);
}

}  // namespace qorvat::storage
