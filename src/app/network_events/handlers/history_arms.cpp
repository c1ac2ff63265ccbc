/*
 * Serves pages of conversation history to friends and siblings, and takes in the pages they send.
 * The handlers check a frame, choose its key and post the sealing or opening to the seal worker.
 * Results come back through two channels that take_history_pages drains, sending the built pages
 * and handing the opened ones to the merge seam. Friends share the history key of their chain,
 * while siblings use a key derived from the fleet epoch. Contacts can change while a job runs, so
 * a built page is checked again before it is sent.
 */
#include "qorvat/app/network_events/handlers/history_arms.hpp"

#include <algorithm>
#include <limits>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/history/history_jobs.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"

namespace qorvat::app {

// The first participant that isn't us, or nothing when there is no other. If our own id is
// unavailable, the first entry is returned as it stands.
std::optional<types::Id32> peer_participant(AppState& app, const types::FriendshipChains& chains) {
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  for (const types::Id32& p : chains.participants) {
    if (!ours || p != *ours) return p;
  }
  return std::nullopt;
}

namespace {

using logging::LogValue;
namespace ns = network::status;

// The key a page is sealed or opened under, with the contact whose
// conversation it belongs to.
struct PageKey {
  sync::PageSeal seal;
  // An index into app.contacts, meant for use within the same handler; anything that outlives it
  // takes the contact's id.
  std::size_t contact = 0;
};

// The friend of the chains record of `token` that holds `signer`, with the record's history key.
std::optional<PageKey> friendship_seal(AppState& app, const DrainKey& token, const DrainKey& signer) {
  // Knowing the token is not enough: the chain needs a history key, and the signer must be a
  // device of that chain's peer, whose ceremony is Complete.
  const std::optional<std::size_t> record = chains_record_for_token(app.friendships, token);
  if (!record) return std::nullopt;
  const types::FriendshipChains& chains = app.friendships[*record].second;
  const std::optional<types::Id32> peer = peer_participant(app, chains);
  if (!chains.history_key || !peer) return std::nullopt;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (!c.sibling && c.identity_key == *peer && c.clutch_state == types::ClutchState::Complete &&
        contact_holds_device(c, signer)) {
      // The 0 fills the place where a fleet seal carries its epoch; a friendship key belongs to no
      // epoch.
      return PageKey{sync::PageSeal{sync::PageSeal::Kind::friendship, 0, *chains.history_key}, i};
    }
  }
  return std::nullopt;
}

// The label keeps this key apart from the "ckpt_root" key, which is derived from the same epoch
// secret. Sender and receiver must use the same label or no page opens.
base::Secret<32> page_key_of(const ::zemk::FleetEpochSeal& epoch) {
  return ::zemk::epoch_seal_key(epoch.secret.span(), "hist_page");
}

// Why a request from `signer` for `token` is not served.
std::string rejection(AppState& app, const DrainKey& token, const DrainKey& signer) {
  // Retraces the conditions of friendship_seal to word the log line, and decides nothing itself. A
  // condition changed there needs the same change here.
  const std::optional<std::size_t> record = chains_record_for_token(app.friendships, token);
  if (!record) return "no chain for token";
  if (!app.friendships[*record].second.history_key) return "chain has no history key";
  const auto holder = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
    return !c.sibling && contact_holds_device(c, signer);
  });
  if (holder == app.contacts.end()) {
    return base::format("device {} unknown to every friend contact (stale fold / era split)", short_id(signer));
  }
  if (holder->clutch_state != types::ClutchState::Complete) {
    return base::format("device {} belongs to {} but the contact is NOT mutual", short_id(signer),
                        short_id(holder->identity_hash));
  }
  return base::format("device {} known to {} but not bound to this token's chain", short_id(signer),
                      short_id(holder->identity_hash));
}

// Remembers a served request: its time, and its id among the last eight.
void guard_served(AppState& app, const DrainKey& token, const DrainKey& rid, std::int64_t now) {
  // Indexing creates the record on a token's first use, so calling this is what makes the map
  // grow.
  sync::HistoryGuardRecord& record = app.history_request_guard[token];
  record.last_served = now;
  record.recent.push_back(rid);
  if (record.recent.size() > sync::kGuardedRequestIds) {
    // Drops from the front until the limit is met. With eight allowed, the ninth id pushes out the
    // oldest; a longer list would be cut down in the same single erase.
    record.recent.erase(record.recent.begin(),
                        record.recent.end() - static_cast<std::ptrdiff_t>(sync::kGuardedRequestIds));
  }
}

// Why a page built for the conversation of `contact` may no longer leave:
// the contact is gone, or the one it was sealed for is no longer its friend
// device, or no longer our sibling; empty when it may.
std::string_view gone_subject(AppState& app, const sync::ServedPage& page) {
  // Looked up by id, because the contact's index may have shifted while the worker was building
  // the page.
  const auto c = std::ranges::find(app.contacts, page.contact, &types::Contact::id);
  if (c == app.contacts.end()) return "its contact was deleted";
  // For a sibling the contact is only the subject of the page, so its clutch state doesn't matter;
  // the asking device has to be a live sibling still.
  if (page.for_sibling) {
    return live_sibling_for(app, page.requester) ? std::string_view() : "the asking device is no longer our sibling";
  }
  if (c->sibling || c->clutch_state != types::ClutchState::Complete || !contact_holds_device(*c, page.requester)) {
    return "the contact is no longer a friend";
  }
  return {};
}

// A built page leaves once the tick finds its subject still there.
void send_served_page(AppState& app, sync::ServedPage page) {
  if (const std::string_view why = gone_subject(app, page); !why.empty()) {
    logging::info("HISTORY: page for {} built but not sent \u2014 {}",
                  {LogValue::of_text(short_id(page.requester)), LogValue::of_text(std::string(why))});
    return;
  }
  if (!app.network_requests) return;
  logging::info("HISTORY: serving page ({} rows, more={}) to {}",
                {LogValue::of_unsigned(page.rows), LogValue::of_text(page.more ? "true" : "false"),
                 LogValue::of_text(page.request.addr.to_text())});
  (void)app.network_requests->pt.send(std::move(page.request));
}

}  // namespace

// The seam, when set, replaces the process time base. outside_time_window uses this time for its
// upper limit only.
std::int64_t shared_time_now(AppState& app) {
  if (app.history_seams.time_base_now) return app.history_seams.time_base_now();
  return network::process_time_base().now_ticks();
}

// Measures age against the caller's now, but the lead against the shared time. With both at 1000,
// 100 stale ticks and 10 ahead, stamps from 900 to 1010 pass, while 899 and 1011 are outside.
bool outside_time_window(AppState& app, std::int64_t now, std::int64_t sent, std::int64_t stale_ticks,
                         std::int64_t ahead_ticks) {
  // Zero counts as no timestamp and is never outside the window.
  if (sent == 0) return false;
  std::int64_t age = 0;
  // When the subtraction overflows, a negative stamp is taken as infinitely old, and any other as
  // having no age, which leaves it to the check on the lead.
  if (__builtin_sub_overflow(now, sent, &age)) age = sent < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  if (age > stale_ticks) return true;
  std::int64_t ahead = 0;
  // If the limit lies past the largest value, no stamp can exceed it.
  if (__builtin_add_overflow(shared_time_now(app), ahead_ticks, &ahead)) return false;
  return sent > ahead;
}

// A request for 0 rows still gets one, and a request above kHistoryPageRows is cut to that number.
std::uint32_t history_page_size(std::uint32_t limit) {
  return limit == 0 ? 1 : std::min(limit, kHistoryPageRows);
}

std::string_view dash_string() { return "-"; }

void on_history_request(AppState& app, StatusCall&, const ns::HistoryRequestReceived& u) {
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  const bool stale = outside_time_window(app, now, static_cast<std::int64_t>(u.created), kHistoryStaleTicks, kHistoryAheadTicks);
  // A token without a record reads as one that never served anything.
  if (auto guard = app.history_request_guard.find(u.tok); guard != app.history_request_guard.end()) {
    const sync::HistoryGuardRecord& record = guard->second;
    // A repeated request id is dropped however much time has passed, as long as it is among the
    // remembered ones.
    if (std::ranges::find(record.recent, u.rid) != record.recent.end()) return;
    // The interval is counted per token, so two devices asking for the same conversation share it.
    if (now - record.last_served < kHistoryFloodTicks) return;
  }
  if (stale) return;

  // The friend's key is tried first. Only when that fails may a live sibling read the
  // conversation, and then only with an epoch in hand, since the page is sealed under the epoch's
  // key.
  std::optional<PageKey> key = friendship_seal(app, u.tok, u.signer);
  if (!key && live_sibling_for(app, u.signer) && app.fleet_epoch_seal) {
    if (const std::optional<std::size_t> f = find_contact_by_conversation_id(app, u.tok)) {
      key = PageKey{sync::PageSeal{sync::PageSeal::Kind::fleet, app.fleet_epoch_seal->epoch,
                                   page_key_of(*app.fleet_epoch_seal)},
                    *f};
    }
  }
  const ::zemk::DeviceSigner* device = app.services->device_keys();
  // Without a key there is no conversation either, so the single check below also covers the uses
  // of key further down.
  const std::optional<DrainKey> conversation = key ? contact_token(app, app.contacts[key->contact]) : std::nullopt;
  if (!conversation || !app.storage || !app.network_requests || !app.worker_channels || device == nullptr) {
    logging::info("HISTORY: request rejected \u2014 {}", {LogValue::of_text(rejection(app, u.tok, u.signer))});
    return;
  }
  // Only a request that is served moves the guard: a request that may not
  // read the conversation can neither hold its owner off nor grow the map.
  guard_served(app, u.tok, u.rid, now);
  // The job carries its own values, with the contact's id and not its index, because app.contacts
  // may change before the worker gets to it.
  sync::HistoryServeJob job{std::move(key->seal),
                            app.worker_channels->served_pages.tx,
                            app.event_wake,
                            app.contacts[key->contact].id,
                            u.from,
                            app.storage,
                            *conversation,
                            static_cast<std::int64_t>(u.before),
                            history_page_size(u.limit),
                            u.tok,
                            u.rid,
                            *sync::sibling_frame_signer(app),
                            u.signer,
                            sync::sibling_frame_now(app)};
  (void)qorvat::app::post_boxed_job(app.seal_worker,
                       [job = std::move(job)]() mutable { sync::serve_history_page(std::move(job)); });
}

// Chooses a key by who signed the page, and posts the opening only when both a key and a contact
// were found.
void on_history_page(AppState& app, StatusCall&, const ns::HistoryPageReceived& u) {
  std::optional<base::Secret<32>> key;
  std::optional<std::size_t> contact;
  const bool from_sibling = live_sibling_for(app, u.signer).has_value();
  if (from_sibling) {
    // The epoch on the page is what selects the key, so a sibling page without one can't be
    // matched to either epoch we hold.
    if (!u.ek) {
      logging::info("HISTORY: sibling page from {} carries no epoch \u2014 pre-epoch build, dropped (flag-day)",
                    {LogValue::of_text(short_id(u.signer))});
    } else if (app.fleet_epoch_seal && *u.ek == app.fleet_epoch_seal->epoch) {
      // With epochs 7 and 6 held, pages sealed at 7 or 6 get a key. A page at 8 or 5 gets none and
      // makes us ask for state; siblings answer only if they are past 7.
      key = page_key_of(*app.fleet_epoch_seal);
    } else if (app.fleet_epoch_previous && *u.ek == app.fleet_epoch_previous->epoch) {
      key = page_key_of(*app.fleet_epoch_previous);
    } else {
      const std::uint64_t k = app.fleet_epoch_seal ? app.fleet_epoch_seal->epoch : 0;
      logging::info("HISTORY: fleet page sealed at k={} but our spine is at k={} \u2014 requesting state from the fleet",
                    {LogValue::of_unsigned(*u.ek), LogValue::of_unsigned(k)});
      // The page is not kept for later: key stays empty, so it is dropped below even if newer
      // state arrives soon after.
      request_spine_state(app, k);
    }
    contact = find_contact_by_conversation_id(app, u.tok);
  } else if (const std::optional<std::size_t> record = chains_record_for_token(app.friendships, u.tok)) {
    const types::FriendshipChains& chains = app.friendships[*record].second;
    const std::optional<types::Id32> peer = peer_participant(app, chains);
    if (chains.history_key && peer) {
      key = *chains.history_key;
      const auto found = std::ranges::find(app.contacts, *peer, &types::Contact::identity_key);
      if (found != app.contacts.end()) contact = static_cast<std::size_t>(found - app.contacts.begin());
    }
  }
  if (!key || !contact) {
    logging::info("HISTORY: page from {} DROPPED \u2014 {} (from_sibling={})",
                  {LogValue::of_text(short_id(u.signer)),
                   LogValue::of_text(!key ? "no key (fleet key missing, or no chain/history_key for this token)"
                                          : "token resolves to no contact"),
                   LogValue::of_text(from_sibling ? "true" : "false")});
    return;
  }
  if (!app.worker_channels) return;
  // Taken before the key is moved into the job, which leaves nothing here to compute it from.
  const std::uint32_t ours = sync::key_fingerprint(*key);
  sync::HistoryOpenJob job{app.worker_channels->history_pages.tx,
                           u.data,
                           u.skf ? sync::fingerprint_text(static_cast<std::uint32_t>(*u.skf)) : std::string(dash_string()),
                           std::move(*key),
                           u.tok,
                           u.rid,
                           u.signer,
                           app.event_wake,
                           ours};
  (void)qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { sync::open_history_page(std::move(job)); });
}

// Reacts to the two channels, not to a status, so install_history_arms does not register it and it
// has to be called on its own. Each call empties both queues without waiting.
void take_history_pages(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  while (auto page = app.worker_channels->served_pages.rx.try_recv()) send_served_page(app, std::move(*page));
  while (auto page = app.worker_channels->history_pages.rx.try_recv()) {
    // The page has already left the queue by this point, whether or not a merge seam is set.
    if (app.history_seams.merge_history_page) app.history_seams.merge_history_page(app, std::move(*page));
  }
}

void install_history_arms(StatusHandlers& handlers) {
  // The status type named here is the one the handler takes as its last parameter, so the two
  // change together.
  add_status_arm<ns::HistoryRequestReceived>(handlers, on_history_request);
  add_status_arm<ns::HistoryPageReceived>(handlers, on_history_page);
}

}  // namespace qorvat::app
