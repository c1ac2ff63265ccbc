// The drafts steps of the tick and the draft store's two verbs the
// application calls: stash and persist.

#include "qorvat/ui/qorvat_app/drafts.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using conversation::Draft;
using conversation::DraftLink;

// The compose box as a draft would hold it (token left zero).
Draft capture(const QorvatApp& app) {
  Draft d;
  d.reply_to = app.compose_refs.reply_to;
  d.edit_of = app.compose_refs.edit_of;
  d.react_to = app.compose_refs.react_to;
  if (!app.compose_box) return d;
  d.text = app.compose_box->text();
  for (const vimra::widgets::StyledSpan& s : app.compose_box->spans) {
    if (s.replaced) d.links.push_back(DraftLink{*s.replaced, s.start, s.end});
  }
  return d;
}

bool empty_capture(const Draft& d) { return d.text.empty() && !d.reply_to && !d.edit_of && !d.react_to; }

std::vector<Draft>::iterator draft_of(std::vector<Draft>& drafts, const conversation::Id32& token) {
  return std::ranges::find(drafts, token, &Draft::token);
}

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

// The load starts once a vault is open.
void start_load(AppState& app, base::Clock::Monotonic now) {
  if (app.drafts_loaded || app.drafts_loading()) return;
  if (app.drafts_load_retry_at && now < *app.drafts_load_retry_at) return;
  auto vault = drafts_vault(app);
  if (!vault) return;
  app.drafts_load_retry_at.reset();
  auto [tx, rx] = base::oneshot<DraftsLoad>();
  app.drafts_receiver.emplace(std::move(rx));
  const bool posted = qorvat::app::post_boxed_job(app.seal_worker, [vault = std::move(vault), tx = std::move(tx),
                                                       wake = proxy_wake(app.event_proxy)]() mutable {
    load_drafts_and_offers(std::move(vault), std::move(tx), std::move(wake));
  });
  if (!posted) load_failed(app, "the load job could not be posted", std::nullopt);
}

// A record that does not read or does not open: nothing stored is worth
// keeping. Any other error leaves the stored drafts possibly intact.
bool damaged_record(const yelb::YelbError& e) {
  return e.kind == yelb::YelbError::Kind::Parse || e.kind == yelb::YelbError::Kind::Crypto;
}

// The loaded drafts go under those typed meanwhile. Only a damaged record
// lets the drafts start from what is in memory: after a vault that failed,
// the stored drafts may be intact, and a write now would replace them.
void take_in(AppState& app, base::Clock::Monotonic now) {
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

// The draft's links over the box's text: clamped to its length, a link that
// starts past the end dropped, an overlapped one replaced, kept by start.
void restore_links(vimra::widgets::MultiTextBox& box, const Draft& draft) {
  const std::size_t length = box.chars.size();
  for (const DraftLink& l : draft.links) {
    if (l.start >= length) continue;
    const std::size_t start = l.start;
    const std::size_t end = std::min<std::uint64_t>(l.end, length);
    if (start >= end) continue;
    std::erase_if(box.spans, [&](const vimra::widgets::StyledSpan& s) { return s.start < end && start < s.end; });
    auto at = std::ranges::upper_bound(box.spans, start, {}, &vimra::widgets::StyledSpan::start);
    box.spans.insert(at, vimra::widgets::StyledSpan{l.dest, start, end, theme::kLive});
  }
  box.text_stale = true;
}

void restore(QorvatApp& app, vimra::text::TextRenderer* renderer) {
  if (!app.compose_box || renderer == nullptr) return;  // stays pending
  app.draft_restore_pending = false;
  // The box was emptied by the switch: what it holds now was typed while the
  // drafts loaded, and wins over the stored draft as in the take-in.
  if (!empty_capture(capture(app))) return;
  if (app.open_conversation) {
    auto found = draft_of(app.drafts, *app.open_conversation);
    if (found != app.drafts.end()) {
      app.compose_box->set_text(found->text, *renderer);
      restore_links(*app.compose_box, *found);
      app.compose_refs = ComposeRefs{found->reply_to, found->edit_of, found->react_to};
    }
  }
  app.compose_fingerprint = compose_fingerprint_of(app);
}

// A restore after a switch, or else edits noticed by the fingerprint.
void restore_or_notice(QorvatApp& app, base::Clock::Monotonic tick_start, vimra::text::TextRenderer* renderer) {
  if (app.draft_restore_pending) {
    if (app.drafts_loaded) restore(app, renderer);
    return;
  }
  std::optional<ComposeFingerprint> now = compose_fingerprint_of(app);
  if (app.compose_fingerprint && *app.compose_fingerprint == now) return;
  app.compose_fingerprint = now;
  if (!stash_current_draft(app)) return;
  if (!app.drafts_dirty_since) app.drafts_dirty_since = tick_start;
  if (app.open_conversation && draft_of(app.drafts, *app.open_conversation) == app.drafts.end()) {
    persist_drafts(app);  // a cleared draft is written at once
  }
}

}  // namespace

std::optional<ComposeFingerprint> compose_fingerprint_of(const QorvatApp& app) {
  if (!app.compose_box) return std::nullopt;
  const vimra::widgets::MultiTextBox& box = *app.compose_box;
  return ComposeFingerprint{box.revision, box.spans.size(), box.caret, app.compose_refs};
}

bool stash_current_draft(QorvatApp& app) {
  if (!app.open_conversation) return false;
  Draft now = capture(app);
  now.token = *app.open_conversation;
  auto found = draft_of(app.drafts, now.token);
  if (found == app.drafts.end()) {
    if (empty_capture(now)) return false;
    app.drafts.push_back(std::move(now));
    return true;
  }
  if (empty_capture(now)) {
    app.drafts.erase(found);
    return true;
  }
  if (*found == now) return false;
  *found = std::move(now);
  return true;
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

void save_open_draft(QorvatApp& app) {
  if (stash_current_draft(app) && !app.drafts_dirty_since) app.drafts_dirty_since = app.clock().monotonic_now();
  if (app.drafts_dirty_since) persist_drafts(app);
}

void load_drafts_and_offers(std::shared_ptr<yelb::DeviceVault> vault, base::OneShotSender<DraftsLoad> reply,
                            base::EventWake wake) {
  (void)std::move(reply).send(conversation::load_drafts(*vault));
  base::post_event(wake, kDraftsLoadedEvent);
}

void drafts_tick(QorvatApp& app, base::Clock::Monotonic tick_start, vimra::text::TextRenderer* renderer) {
  start_load(app, tick_start);
  take_in(app, tick_start);
  restore_or_notice(app, tick_start, renderer);
  if (app.drafts_dirty_since && tick_start >= *app.drafts_dirty_since + kDraftsWriteDelay) persist_drafts(app);
}

}  // namespace qorvat::ui
