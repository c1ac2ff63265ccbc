// The phonebook in the vault: loaded once per session, persisted at most every
// 30 s through the persist worker.

#include <memory>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::peers {

namespace {

using network::zemk::PeerStorePersistRequest;

// The persist worker on a thread of its own; it ends when the channel closes.
bool start_persist_thread(AppState& app, base::Receiver<PeerStorePersistRequest> requests) {
  auto rx = std::make_shared<base::Receiver<PeerStorePersistRequest>>(std::move(requests));
  return app.thread_starter("phonebook-persist", [rx, services = app.services] {
    network::zemk::peer_store_persist_worker(*rx, services->clock());
  });
}

base::Sender<PeerStorePersistRequest>& persist_channel(AppState& app) {
  if (!app.peer_store_persist_tx) {
    auto [tx, rx] = base::channel<PeerStorePersistRequest>();
    const bool started = app.phonebook_seams.persist_worker ? app.phonebook_seams.persist_worker(std::move(rx))
                                                            : start_persist_thread(app, std::move(rx));
    if (!started) base::fatal("failed to spawn thread");
    app.peer_store_persist_tx = std::move(tx);
  }
  return *app.peer_store_persist_tx;
}

// Whether the spacing since the last persistence has passed (a fresh reading:
// the tick may have run long).
bool persist_due(const AppState& app) {
  if (!app.phonebook_persisted_at) return true;
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  return *app.phonebook_persisted_at <= now && now - *app.phonebook_persisted_at >= kPersistSpacing;
}

void persist_if_due(AppState& app, base::Clock::Monotonic tick_start) {
  if (!app.phonebook_dirty || !persist_due(app)) return;
  app.phonebook_dirty = false;
  app.phonebook_persisted_at = tick_start;
  const std::optional<yelb::EntryKey> key = phonebook_entry_key(app);
  const ::zemk::DeviceSigner* device = app.services->device_keys();
  if (!app.storage || !app.peer_store || !key || device == nullptr) return;
  PeerStorePersistRequest request{app.peer_store->lock().rows(), app.storage, device->ed25519(), *key,
                                  std::make_shared<base::DurableWrites::Ticket>(base::DurableWrites::raise(app.durable_writes))};
  (void)persist_channel(app).send(std::move(request));  // a worker that ended drops it
}

void report_edge(const AppState& app, base::Clock::Monotonic edge_start) {
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  const auto took = now > edge_start ? std::chrono::duration_cast<std::chrono::milliseconds>(now - edge_start)
                                     : std::chrono::milliseconds(0);
  if (took <= kSlowEdge) return;
  logging::info("PERF: phonebook publish+persist edge took {}ms (UI thread)",
                {logging::LogValue::of_unsigned(static_cast<std::uint64_t>(took.count()))});
}

}  // namespace

std::optional<yelb::EntryKey> phonebook_entry_key(const AppState& app) {
  if (!app.live_session) return std::nullopt;
  return storage::entry_key(storage::entry_names::peers, app.live_session->parts[kIdentityBindingPart].span());
}

void phonebook_load(AppState& app) {
  if (!app.storage || app.phonebook_loaded || !app.live_session || !app.peer_store) return;
  app.phonebook_loaded = true;
  (void)network::zemk::load_peer_snapshot(*app.peer_store, *app.storage, *phonebook_entry_key(app));
}

void phonebook_persist(AppState& app, base::Clock::Monotonic tick_start, base::Clock::Monotonic edge_start) {
  persist_if_due(app, tick_start);
  report_edge(app, edge_start);
}

}  // namespace qorvat::app::peers
