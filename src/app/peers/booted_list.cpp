// The booted list: lifting a boot when its friend is added again, and the
// ledger written back to the vault.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::peers {

using logging::info;
using logging::LogValue;

bool lift_boot(AppState& app, std::span<const std::uint8_t, 32> handle_proof) {
  const std::size_t removed = std::erase_if(app.booted_contacts, [&](const storage::BootedRow& row) {
    return std::ranges::equal(row.hp, handle_proof);
  });
  if (removed == 0) return false;
  info("BOOT: {} re-added \xE2\x80\x94 the boot is lifted", {hex4(base::ByteView(handle_proof.data(), 32))});
  persist_booted_list(app);
  return true;
}

void write_booted_ledger(std::vector<storage::BootedRow> rows, const std::shared_ptr<yelb::DeviceVault>& vault) {
  const base::Secret<32> seed = storage::vault_seed(*vault);
  const auto key = storage::entry_key(storage::entry_names::booted, seed.span());
  std::string failure;
  if (rows.empty()) {
    // An empty ledger is no entry, never an empty document.
    if (auto deleted = vault->delete_entry(key); !deleted) failure = yelb::yelb_error_fmt(deleted.error());
  } else if (auto document = storage::encode_booted_ledger(rows); !document) {
    failure = document.error();
  } else if (auto put = vault->put(key, *document); !put) {
    failure = yelb::yelb_error_fmt(put.error());
  }
  if (failure.empty()) return;
  info("BOOT: booted ledger write failed ({} entr(ies) stay in RAM, the next boot or merge retries): {}",
       {LogValue::of_unsigned(rows.size()), LogValue::of_text(failure)});
}

void persist_booted_list(AppState& app) {
  if (!app.storage) return;
  // The write runs on the seal worker from a copy; the UI thread goes on.
  (void)qorvat::app::post_boxed_job(app.seal_worker, [vault = app.storage, rows = app.booted_contacts]() mutable {
    write_booted_ledger(std::move(rows), vault);
  });
}

}  // namespace qorvat::app::peers
