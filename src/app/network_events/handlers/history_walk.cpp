/*
 * Asks peers for older pages of conversation history. Each run lists the conversations whose walk
 * needs something, picks one sibling device as a possible host, turns the peer routes into
 * candidates and then moves every matching HistoryState on by one step: resume, expire, wait or
 * ask. The state changes on the caller's side, while the frames are signed and sent later on the
 * seal worker from values the job owns. A request is therefore recorded as pending before it has
 * gone out, and that record is what keeps the next run from asking again.
 */
#include <algorithm>
#include <limits>

#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/history/history_peer_routes.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;
using conversation::HistoryState;

// Falls back to the short form of the identity hash when the contact has published no name, so log
// lines and candidates have a name to show.
std::string device_name(const types::Contact& c) {
  return c.published_name.empty() ? short_id(c.identity_hash) : c.published_name;
}

// The contact's LAN address lies outside our own LAN.
bool foreign_lan(AppState& app, const types::Contact& c) {
  // A contact with no LAN address gives false, so choose_history_host keeps its relay keys in the
  // first pass.
  return c.lan_ip && sync::lan_scope_of(network::IpAddr::v4(*c.lan_ip), sync::our_local_ip(app));
}

// Whether the walk has something to do for this conversation now: a parked
// walk to look at, a request in flight that expired, or an idle walk whose
// wait is over. The rest would be left as it is.
bool wants_attention(const HistoryState& h, std::int64_t now) {
  // The order matters: a finished walk wins over everything, a parked one is reported even if a
  // request is pending, and a pending request hides both at_once and next_attempt until it has
  // expired.
  if (h.hist_complete) return false;
  if (h.parked) return true;
  if (h.pending_request) return now - h.pending_request->sent >= kHistoryExpiryTicks;
  return h.at_once || now >= static_cast<std::int64_t>(h.next_attempt);
}

// Keeps the list of sent requests short by dropping the expired ones on each call. A pair of rid
// and conversation already listed gets a new time instead of a second entry.
void remember_request(AppState& app, const sync::Key32& rid, const sync::Key32& conversation, std::int64_t now) {
  std::erase_if(app.hist_requests, [&](const sync::HistRequest& r) { return now - r.sent_at >= kHistoryExpiryTicks; });
  auto same = std::ranges::find_if(app.hist_requests, [&](const sync::HistRequest& r) {
    return r.rid == rid && r.conversation == conversation;
  });
  if (same != app.hist_requests.end()) {
    same->sent_at = now;
  } else {
    app.hist_requests.push_back(sync::HistRequest{rid, conversation, now});
  }
}

std::string before_text(std::int64_t oldest) {
  // The largest int64 stands for a walk that has no oldest row yet, so the request asks from the
  // newest end.
  return oldest == std::numeric_limits<std::int64_t>::max() ? "HEAD" : std::to_string(oldest);
}

// One request the walk has recorded: its frame is still to be signed.
struct RequestOut {
  // Both tokens travel here under one name each: token is the one the route gave for the wire,
  // which need not be the token our own conversation is listed under.
  sync::Key32 token{}, rid{};
  std::int64_t before = 0, now = 0;
  network::status::PtSendRequest route;  // all but the frame
};

// Signs each request's frame and hands it to the transfer layer, in order.
// Runs on the seal worker: a walk may ask many conversations at once, and
// each frame's signatures take a millisecond or more.
void send_requests(base::Sender<network::status::PtSendRequest> sender, const network::wire::FrameSigner& signer,
                   std::vector<RequestOut> requests) {
  for (RequestOut& out : requests) {
    auto frame = network::wire::build_hist_req(out.token, out.before, kHistoryPageRows, out.rid, out.now, signer);
    if (!frame) {
      // A frame that cannot be built costs only its own request. The conversation still has its
      // pending request, so it is asked again only after that expires and the backoff has passed.
      logging::info("HISTORY: request build failed: {}", {LogValue::of_text(frame.error())});
      continue;
    }
    out.route.frame = std::move(*frame);
    (void)sender.send(std::move(out.route));
  }
}

}  // namespace

// Picks the sibling that can serve history, or none without a fleet key. Siblings that are locked
// out or have no pubkey are passed over; within a pass the first match in contact order wins.
std::optional<sync::WalkCandidate> choose_history_host(AppState& app) {
  if (!sync::load_fleet_key(app)) return std::nullopt;
  for (int pass = 1; pass <= 3; ++pass) {
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      const types::Contact& c = app.contacts[i];
      if (!c.sibling || c.locked_out || !c.pubkey) continue;
      // Pass 1 takes only siblings that are online. Passes 2 and 3 also take one whose presence
      // was never heard, but one that was heard and is now offline fails all three.
      if (pass == 1 ? !c.online : !(c.online || !c.presence_heard)) continue;
      const std::optional<sync::BestAddrs> best = sync::contact_best_addrs(c);
      std::vector<sync::Key32> keys = sync::contact_device_keys(c);
      // Passes 1 and 2 need an address; pass 3 does without one and needs relay keys instead. This
      // is also why best may be dereferenced below when pass is under 3.
      if (pass < 3 && !best) continue;
      if (pass == 3 && keys.empty()) continue;
      if (pass == 1 && foreign_lan(app, c)) keys.clear();
      sync::WalkCandidate host;
      host.contact = i;
      host.device = *c.pubkey;
      host.name = device_name(c);
      if (pass < 3) {
        host.best = best->primary;
        host.alternate = best->alternate;
      }
      host.relay_keys = std::move(keys);
      return host;
    }
  }
  return std::nullopt;
}

// Lists the routes whose contact belongs to a wanted conversation, in the order HistoryPeerRoutes
// yields them. The host is optional: without it only the peers' own routes can come up, and
// host->name is read just for routes marked via_sibling.
std::vector<sync::WalkCandidate> history_walk_candidates(AppState& app, const std::optional<sync::WalkCandidate>& host,
                                                         std::span<const sync::Key32> wanted) {
  std::vector<sync::WalkCandidate> out;
  if (wanted.empty()) return out;
  std::optional<sync::SiblingRoute> sibling;
  if (host) sibling = sync::SiblingRoute{host->device, host->best, host->alternate, host->relay_keys};
  sync::HistoryPeerRoutes routes(app, types::party_id(app.identity, false), std::move(sibling));
  while (std::optional<sync::HistoryPeerRoute> route = routes.next()) {
    const types::Contact& c = app.contacts[route->contact];
    const std::optional<conversation::Id32> token = contact_token(app, c);
    if (!token || std::ranges::find(wanted, *token) == wanted.end()) continue;
    out.push_back(sync::WalkCandidate{route->contact, *token, route->token, route->device_key,
                                      route->via_sibling ? host->name : device_name(c), route->primary, route->alternate,
                                      std::move(route->relay_keys)});
  }
  return out;
}

// Runs one step of the walk. The checks up to the signer come before any HistoryState is touched,
// so a run that cannot send leaves no request recorded and no wait started. A live call stops the
// run at once.
void run_history_walk(AppState& app, StatusCall&) {
  if (app.services->network_tables().media->live_call()) return;
  const ::zemk::DeviceSigner* device = app.services->device_keys();
  if (device == nullptr) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  std::vector<sync::Key32> wanted;
  for (const conversation::Conversation& conv : app.conversations) {
    if (conv.history && wants_attention(*conv.history, now)) wanted.push_back(conv.token);
  }
  if (wanted.empty()) return;
  const std::optional<sync::WalkCandidate> host = choose_history_host(app);
  const std::vector<sync::WalkCandidate> candidates = history_walk_candidates(app, host, wanted);
  if (app.peer_port == 0 || !app.network_requests) return;
  std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer) return;

  std::vector<RequestOut> requests;
  for (const sync::WalkCandidate& cand : candidates) {
    const std::optional<std::size_t> at = find_conversation_by_token(app.conversations, cand.conversation);
    if (!at || !app.conversations[*at].history || app.conversations[*at].history->hist_complete) continue;
    HistoryState& h = *app.conversations[*at].history;

    // While the friendship's history key has the fingerprint noted at parking, the walk stays
    // parked and is looked at again next run. After a resume the code falls through, so a request
    // may go out in this same run.
    if (h.parked) {
      const types::Contact& c = app.contacts[cand.contact];
      const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
      if (chains && chains->history_key && sync::key_fingerprint(*chains->history_key) == h.parked_key_tag) continue;
      h.parked = false;
      h.page_count = 0;
      logging::info("HISTORY: walk RESUMED \u2014 history key changed (was key#{})",
                    {LogValue::of_text(sync::fingerprint_text(h.parked_key_tag))});
    }

    if (h.pending_request) {
      if (now - h.pending_request->sent >= kHistoryExpiryTicks) {
        h.pending_request.reset();
        ++h.expiry_streak;
        // The wait doubles with each expiry in a row and stops growing at the fifth: streak 1
        // waits 2 retry periods, streak 3 waits 8, and streaks 5 and 9 both wait 32.
        const std::uint32_t s = std::min<std::uint32_t>(h.expiry_streak, 5);
        h.next_attempt = static_cast<std::uint64_t>(now + kHistoryRetryTicks * (std::int64_t{1} << s));
        h.at_once = false;
        logging::info("HISTORY: in-flight request expired (streak {}) \u2014 next attempt {}x trickle out",
                      {LogValue::of_unsigned(h.expiry_streak), LogValue::of_unsigned(std::uint64_t{1} << s)});
      }
      // An expired request is not replaced in the same run; the new next_attempt decides. A second
      // candidate for a conversation just asked also ends here, since its request is still fresh.
      continue;
    }

    if (!h.at_once && now < static_cast<std::int64_t>(h.next_attempt)) continue;
    sync::Key32 rid;
    primitives::random_bytes(rid);
    // hist_oldest is stored with the request, so the page bound that was asked for stays known
    // even if the walk moves on.
    h.pending_request = conversation::HistoryRequest{rid, now, h.hist_oldest};
    h.next_attempt = static_cast<std::uint64_t>(now + kHistoryRetryTicks);
    h.at_once = false;
    // Listed under our own conversation token, while the frame below carries the route's token.
    remember_request(app, rid, cand.conversation, now);
    logging::info("HISTORY: requesting page before {} from {}",
                  {LogValue::of_text(before_text(h.hist_oldest)), LogValue::of_text(cand.name)});
    RequestOut& out = requests.emplace_back();
    out.token = cand.token;
    out.rid = rid;
    out.before = h.hist_oldest;
    out.now = now;
    out.route.relay_keys = cand.relay_keys;
    out.route.addr = cand.best;
    out.route.alt = cand.alternate;
    out.route.recipient_key = cand.device;
  }
  // The job gets its own sender, signer and requests, so it reads nothing of AppState while it
  // runs on the worker.
  if (requests.empty()) return;
  (void)post_boxed_job(app.seal_worker, [sender = app.network_requests->pt, signer = std::move(*signer),
                                         requests = std::move(requests)]() mutable {
    send_requests(std::move(sender), signer, std::move(requests));
  });
}

}  // namespace qorvat::app
