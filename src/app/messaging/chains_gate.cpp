#include "qorvat/app/messaging/chains_gate.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void persist_chains(AppState& app, types::FriendshipChains snapshot, std::vector<qorvat::app::GatedSignal> gated) {
  auto vault = app.services->store_for_identity();
  if (!vault) return;
  (void)app.chains_writer.post(qorvat::app::ChainsPersistRequest{std::move(snapshot), std::move(vault), std::move(gated),
                                                    base::DurableWrites::raise(app.durable_writes)},
                               app.services, app.durable_writes);
}

void take_chains_stored(AppState& app) {
  app.chains_writer.revive_if_handed_back(app.services, app.durable_writes);
  for (const qorvat::app::ChainsStored& s : app.chains_writer.take_stored()) {
    std::uint64_t& durable = app.chains_durable[s.friendship_id];
    durable = std::max(durable, s.change_counter);
    logging::log_record(logging::Level::debug, "STORAGE: chains of {} stored at change {}",
                        {logging::LogValue::of_text(base::to_hex(base::ByteView(s.friendship_id).first(4))),
                         logging::LogValue::of_unsigned(s.change_counter)});
  }
}

}  // namespace qorvat::app
