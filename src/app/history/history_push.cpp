/*
 * Pushes history to our own other devices. A push filters the rows, gathers the reachable siblings
 * and derives the epoch's page key on the caller's side, then hands a self-contained job to the
 * seal worker, which builds one sealed frame and queues it once per sibling. Undelivered rows that
 * this device has no usable chains for go out by the same push. A separate sweep arms absent and
 * finished history walks again, and the last function plugs all of this into the app's empty
 * hooks.
 */
#include "qorvat/app/history/history_push.hpp"

#include <algorithm>
#include <limits>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "primitives/random.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/history_page.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;

// The control kind (tag + 1) of a call signal: the one control that travels live.

bool travels_live(const conversation::MessageRow& row) { return !row.control || row.control->tag == conversation::kCallSignalTag; }

std::string short_hex(std::span<const std::uint8_t> id) { return base::to_hex(id.first(4)); }

}  // namespace

// Siblings with no way to reach them are counted rather than returned, so the caller can report
// them.
PushTargets live_push_targets(const AppState& app, const std::optional<Key32>& leave_out) {
  PushTargets out;
  out.targets = sibling_routes(app, &out.unreachable, leave_out);
  return out;
}

// Touches nothing of the app: what it needs was put into the job, so it can run on the worker
// while the app state changes.
void live_push_job(LivePushJob job) {
  const std::uint32_t fingerprint = key_fingerprint(job.key);
  auto sealed = storage::build_history_page(job.page, job.key.span());
  std::expected<base::Bytes, std::string> frame =
      sealed ? network::wire::build_hist_page(job.token, job.rid, job.epoch, fingerprint, std::move(*sealed), job.now,
                                              job.signer)
             : std::unexpected(std::move(sealed.error()));
  // One check covers both failures, because a failed seal was carried over as the frame's error.
  if (!frame) {
    logging::info("FLEET-HIST: live push build failed: {}", {LogValue::of_text(frame.error())});
    return;
  }
  for (SiblingRoute& t : job.targets) {
    network::status::PtSendRequest r;
    // The frame is copied since the siblings all get the same bytes, while the relay keys are
    // moved out of a job that is used once.
    r.frame = *frame;
    // A sibling without an address gets the zero address and port 0; its relay keys are then the
    // way to it.
    r.addr = t.addr.value_or(network::SocketAddr::v4({0, 0, 0, 0}, 0));
    r.alt = t.alt;
    r.recipient_key = t.device_key;
    r.relay_keys = std::move(t.relay_keys);
    (void)job.sender.send(std::move(r));
  }
}

void fleet_hist_live_push(AppState& app, const Key32& token, std::string_view label,
                          std::span<const conversation::MessageRow> rows, const std::optional<Key32>& leave_out) {
  // A missing identity, network or epoch seal ends the push without a log line; the page key below
  // is derived from that seal.
  if (!types::party_id(app.identity, false) || !app.network_requests || !app.fleet_epoch_seal) return;
  const std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
  if (!signer) return;
  HistoryPage page;
  for (const conversation::MessageRow& r : rows) {
    if (travels_live(r)) page.rows.push_back(storage::clone_row_record(r));
  }
  if (page.rows.empty()) return;
  // The rows may come in any order, so the oldest time is searched for: times 20 and 10 give 10.
  // The search needs at least one row, which the check above ensures.
  page.oldest = std::ranges::min(page.rows, {}, &conversation::MessageRow::timestamp).timestamp;
  page.more = false;

  PushTargets reach = live_push_targets(app, leave_out);
  logging::info("FLEET-HIST: live push {} row(s) for {} \u2192 {} sibling(s) ({} unreachable)",
                {LogValue::of_unsigned(page.rows.size()), LogValue::of_text(std::string(label)),
                 LogValue::of_unsigned(reach.targets.size()), LogValue::of_unsigned(reach.unreachable)});
  // The line above is logged even when no sibling can be reached, so the unreachable count still
  // shows.
  if (reach.targets.empty()) return;
  LivePushJob job{app.network_requests->pt,
                  std::move(page),
                  std::move(reach.targets),
                  ::zemk::epoch_seal_key(app.fleet_epoch_seal->secret.span(), "hist_page"),
                  token,
                  {},
                  app.fleet_epoch_seal->epoch,
                  *signer,
                  sibling_frame_now(app)};
  // Drawn once per push, before the job is posted, so the copies for all siblings carry the same
  // request id.
  primitives::random_bytes(job.rid);
  (void)qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { live_push_job(std::move(job)); });
}

void push_fleet_history_for_contact_now(AppState& app, std::size_t contact,
                                        std::span<const conversation::MessageRow> rows,
                                        const std::optional<Key32>& leave_out) {
  if (contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  if (c.sibling) return;
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  if (!ours) return;
  // The token the frame names is the friendship's, not the key of the table the rows live in.
  const types::Id32 parties[] = {*ours, c.identity_key};
  fleet_hist_live_push(app, types::conversation_token(parties), short_hex(c.identity_hash), rows, leave_out);
}

void sweep_history_walks(AppState& app, std::string_view reason) {
  std::size_t armed = 0;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling) continue;
    conversation::Conversation* conv = materialize_conversation(app, i);
    if (conv == nullptr) continue;
    const bool absent = !conv->history;
    // A walk still running is left alone, since arming it again would throw away its position and
    // its pending request.
    if (!absent && !conv->history->hist_complete) continue;
    conversation::HistoryState walk = conversation::HistoryState::armed();
    // A walk that was finished stops at the first page that brings nothing,
    // unless a peer is known to hold more rows than we do.
    walk.resync = !absent && !conv->history_behind;
    conv->history = std::move(walk);
    ++armed;
  }
  if (armed == 0) return;
  logging::info("HISTORY: fleet sweep armed {} conversation(s) ({})",
                {LogValue::of_unsigned(armed), LogValue::of_text(std::string(reason))});
}

void redeliver_chainless_forwards(AppState& app) {
  // Without a live sibling nobody could take the rows over, so the conversations are not searched
  // at all.
  const bool live_sibling = std::ranges::any_of(app.contacts, [](const types::Contact& c) { return sibling_in_fleet(c); });
  if (!live_sibling) return;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.sibling || c.clutch_state == types::ClutchState::AwaitingProof) continue;
    const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
    if (chains != nullptr && chains->lane_root) continue;
    const conversation::Conversation* conv = conversation_for_contact(app, i);
    if (conv == nullptr || conv->rows.empty()) continue;
    std::vector<conversation::MessageRow> undelivered;
    for (const conversation::MessageRow& r : conv->rows) {
      // A row without text still counts when it has a reference or a file; one with none of the
      // three has nothing to forward.
      const bool carries = !r.content.empty() || r.ref_kind != 0 || r.file;
      if (r.is_outgoing && !r.delivered && !r.deleted && carries) undelivered.push_back(r.clone());
    }
    if (undelivered.empty()) continue;
    std::ranges::stable_sort(undelivered, {}, &conversation::MessageRow::timestamp);
    // The cut comes after the sort, so the batch holds the oldest rows: with a batch of 8, rows
    // timed 100 to 2000 in steps of 100 leave 100 to 800. Later rows wait until older ones no
    // longer count as undelivered.
    if (undelivered.size() > kForwardBatch) undelivered.resize(kForwardBatch);
    logging::info("FLEET-HIST: re-serving {} undelivered forward(s) for {} (chainless origin)",
                  {LogValue::of_unsigned(undelivered.size()), LogValue::of_text(short_hex(c.identity_hash))});
    push_fleet_history_for_contact_now(app, i, undelivered, std::nullopt);
  }
}

void fill_history_seams(AppState& app) {
  // A hook that is already set is kept, so a second call changes nothing and a replacement put in
  // earlier wins.
  if (!app.messaging.push_history) {
    app.messaging.push_history = [](AppState& a, std::size_t contact, std::span<const conversation::MessageRow> rows,
                                    bool, const std::optional<conversation::Id32>& leave_out) {
      push_fleet_history_for_contact_now(a, contact, rows, leave_out);
    };
  }
  if (!app.fleet_seams.history_fleet_sweep) app.fleet_seams.history_fleet_sweep = sweep_history_walks;
  if (!app.fleet_seams.fleet_forwards) app.fleet_seams.fleet_forwards = redeliver_chainless_forwards;
  if (!app.fleet_hist_live_push) {
    app.fleet_hist_live_push = [](AppState& a, const conversation::Id32& group_token, conversation::MessageRow row) {
      // The span covers the by-value parameter, which lives until the call returns; the push
      // clones the row before it posts its job, so nothing points here afterwards.
      fleet_hist_live_push(a, group_token, short_hex(group_token), std::span(&row, 1), std::nullopt);
    };
  }
}

}  // namespace qorvat::app::sync
