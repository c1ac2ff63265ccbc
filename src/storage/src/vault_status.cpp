#include "qorvat/storage/vault_status.hpp"

#include "qorvat/services/store_cache.hpp"

namespace qorvat::storage {

void vault_status_job(base::Sender<VaultStatus> sender) {
  VaultStatus status;
  if (auto vault = services::cached_store_for_identity()) {
    if (auto stats = vault->call(yelb::Stats{})) {
      status.stats = stats->to_bytes();
      status.counter = vault->values_lost();
      status.flag = vault->query_flag() ? 1 : 0;
    }
  }
  (void)sender.send(status);
}

}  // namespace qorvat::storage
