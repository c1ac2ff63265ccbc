#include "qorvat/app/conversations/draft_store.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using conversation::Draft;

// The identity's vault once it is bound to the identity's seed (the drafts
// entry is keyed by it); null before.
std::shared_ptr<yelb::DeviceVault> drafts_vault(const AppState& app) {
  auto vault = app.services->store_for_identity();
  if (!vault || !vault->vault_seed()) return nullptr;
  return vault;
}

// A load that gave no drafts: logged once while the failure lasts, tried
// again from `retry_at` on (none: the next tick).
void load_failed(AppState& app, std::string_view why, std::optional<base::Clock::Monotonic> retry_at) {
  app.drafts_receiver.reset();
  app.drafts_load_retry_at = retry_at;
  if (app.drafts_load_fault_logged) return;
  app.drafts_load_fault_logged = true;
  logging::log_record(logging::Level::info, "STORAGE: drafts not loaded \u2014 writes wait, the load is retried: {}",
                      {logging::LogValue::of_text(std::string(why))});
}

// A record that does not read or does not open: nothing stored is worth
// keeping. Any other error leaves the stored drafts possibly intact.
bool damaged_record(const yelb::YelbError& e) {
  return e.kind == yelb::YelbError::Kind::Parse || e.kind == yelb::YelbError::Kind::Crypto;
}

}  // namespace

std::vector<Draft>::iterator draft_of(std::vector<Draft>& drafts, const conversation::Id32& token) {
  return std::ranges::find(drafts, token, &Draft::token);
}

void start_drafts_load(AppState& app, base::Clock::Monotonic now) {
  if (app.drafts_loaded || app.drafts_loading()) return;
  if (app.drafts_load_retry_at && now < *app.drafts_load_retry_at) return;
  auto vault = drafts_vault(app);
  if (!vault) return;
  app.drafts_load_retry_at.reset();
  auto [tx, rx] = base::oneshot<DraftsLoad>();
  app.drafts_receiver.emplace(std::move(rx));
  const bool posted = qorvat::app::post_boxed_job(app.seal_worker, [vault = std::move(vault), tx = std::move(tx),
                                                       wake = app.event_wake]() mutable {
    load_drafts_and_offers(std::move(vault), std::move(tx), std::move(wake));
  });
  if (!posted) load_failed(app, "the load job could not be posted", std::nullopt);
}

// The loaded drafts go under those typed meanwhile. Only a damaged record
// lets the drafts start from what is in memory: after a vault that failed,
// the stored drafts may be intact, and a write now would replace them.
void take_in_drafts(AppState& app, base::Clock::Monotonic now) {
  if (!app.drafts_receiver) return;
  auto got = app.drafts_receiver->try_recv();
  if (!got) {
    if (got.error() == base::RecvError::closed) load_failed(app, "the load ended without an answer", std::nullopt);
    return;
  }
  if (!*got && !damaged_record((*got).error())) {
    load_failed(app, yelb::yelb_error_fmt((*got).error()), now + kDraftsLoadRetry);
    return;
  }
  app.drafts_receiver.reset();
  app.drafts_loaded = true;
  app.drafts_load_retry_at.reset();
  app.drafts_load_fault_logged = false;
  if (!*got) {
    logging::log_record(logging::Level::info,
                        "STORAGE: drafts unreadable \u2014 starting empty, the next write replaces them: {}",
                        {logging::LogValue::of_text(yelb::yelb_error_fmt(got->error()))});
  } else {
    for (Draft& loaded : **got) {
      if (draft_of(app.drafts, loaded.token) == app.drafts.end()) app.drafts.push_back(std::move(loaded));
    }
  }
  if (app.drafts_dirty_since) persist_drafts(app);
}

void persist_drafts(AppState& app) {
  if (!app.drafts_loaded) return;
  auto vault = drafts_vault(app);
  if (!vault) return;
  app.drafts_dirty_since.reset();
  const bool posted = qorvat::app::post_boxed_job(app.seal_worker, [drafts = app.drafts, vault = std::move(vault),
                                                       services = app.services,
                                                       ticket = base::DurableWrites::raise(app.durable_writes)] {
    (void)conversation::store_drafts(*vault, drafts, services->clock());
  });
  if (posted) {
    app.drafts_write_fault_logged = false;
    return;
  }
  // The dropped job's ticket has already lowered the count. The drafts stay
  // unsaved: every edge tries again, the timed write a minute from now.
  app.drafts_dirty_since = app.clock().monotonic_now();
  if (app.drafts_write_fault_logged) return;
  app.drafts_write_fault_logged = true;
  logging::log_record(logging::Level::info,
                      "STORAGE: drafts write not posted ({} draft(s) stay in RAM, the next edge retries)",
                      {logging::LogValue::of_unsigned(app.drafts.size())});
}

void save_open_draft(AppState& app) {
  const bool stashed = app.screen_signals.stash_open_draft && app.screen_signals.stash_open_draft();
  if (stashed && !app.drafts_dirty_since) app.drafts_dirty_since = app.clock().monotonic_now();
  if (app.drafts_dirty_since) persist_drafts(app);
}

void load_drafts_and_offers(std::shared_ptr<yelb::DeviceVault> vault, base::OneShotSender<DraftsLoad> reply,
                            base::EventWake wake) {
  (void)std::move(reply).send(conversation::load_drafts(*vault));
  base::post_event(wake, kDraftsLoadedEvent);
}

}  // namespace qorvat::app
