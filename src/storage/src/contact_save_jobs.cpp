/*
 * Builds deferred jobs that write contact state to the vault. Each job owns its contact copies and
 * a share of the vault, so it does not depend on the caller's objects when it runs; a failure is
 * only logged. A job is good for one run: it gives up the vault at its end, and a second run would
 * dereference null.
 */
#include "qorvat/storage/contact_save_jobs.hpp"

#include <utility>

#include "qorvat/storage/log_helpers.hpp"
#include "qorvat/types/contact_state.hpp"

namespace qorvat::storage {

namespace {

void log_failure(std::string_view message, const yelb::YelbError& error) {
  log_info_values(message, {display_to_string(yelb::yelb_error_fmt(error))});
}

}  // namespace

std::move_only_function<void()> persist_contact_state(std::shared_ptr<yelb::DeviceVault> vault,
                                                      types::Contact snapshot) {
  return [vault = std::move(vault), snapshot = std::move(snapshot)]() mutable {
    if (auto stored = types::store_contact_state(snapshot, *vault); !stored) {
      log_failure("CONTACT: state persist failed: {}", stored.error());
    }
    snapshot = types::Contact{};
    vault.reset();
  };
}

std::move_only_function<void()> save_contact_worker(std::shared_ptr<yelb::DeviceVault> vault,
                                                    std::vector<types::Contact> snapshots) {
  return [vault = std::move(vault), snapshots = std::move(snapshots)]() mutable {
    for (const types::Contact& c : snapshots) {
      // A failed contact is logged and the ones after it are still stored.
      if (auto stored = types::store_contact_state(c, *vault); !stored) {
        log_failure("CONTACT: published-name persist failed: {}", stored.error());
      }
    }
    snapshots.clear();
    vault.reset();
  };
}

}  // namespace qorvat::storage
