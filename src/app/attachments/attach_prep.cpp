// Prepared attachments become message rows: the preview is stored, the row
// posted with the attachment staged, then a blob stored whole is pushed to the
// contact and a chunked one, for a friend whose chains are up, handed to the
// transfer job under the wire key. A blob not here is asked of the friend's
// and our own devices, one device per ask, in rank order.

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/fetch_candidates.hpp"
#include "qorvat/attachments/push_jobs.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

// Returns a position in app.contacts, good only until that list changes. The preparation job
// carries the identity key instead, because contacts may come or go while it runs.
std::optional<std::size_t> contact_by_identity_key(const AppState& app, const AttachKey& key) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].identity_key == key) return i;
  }
  return std::nullopt;
}

// The dimensions appear only when both are known, as in ", 640×480"; otherwise that part of the
// line is empty.
void log_prepared(const PreparedAttachment& p) {
  const std::string size =
      p.width && p.height ? base::format(", {}\u00d7{}", *p.width, *p.height)
                          : std::string();
  const std::string preview =
      p.preview_blob ? base::format("{} bytes", p.preview_blob->size()) : std::string("none");
  logging::info("attach: prepared {} \u2014 kind {}{}, micro {} bytes, preview blob {}",
                {LogValue::of_text(text::dozenal_glyphs_to_words(p.name)),
                 LogValue::of_text(std::string(attach_kind_log_name(p.kind))), LogValue::of_text(size),
                 LogValue::of_unsigned(p.micro.size()), LogValue::of_text(preview)});
}

// Does nothing when the preview is already stored, is not wanted or does not exist, or when there
// is no seed to store it under. A failed save is only logged, and the row is still posted.
void store_preview(AppState& app, const PreparedAttachment& p) {
  if (p.preview_stored || !p.store_preview || !p.preview_blob || !app.identity.user_identity_seed) return;
  // Under the reference the row names, so the render finds it again.
  const AttachKey ref = p.preview_ref.value_or(primitives::blake3(*p.preview_blob));
  auto stored = storage::save_blob_single(*app.services, app.identity.user_identity_seed->span(), ref, *p.preview_blob);
  if (!stored) logging::info("attach: preview blob store failed: {}", {LogValue::of_text(stored.error())});
}

// Builds the row's parts without touching the app. take_prepared_attachments puts the result in
// app.staged_attachment, where post_message picks it up for the row it makes.
StagedAttachment staged_of(const PreparedAttachment& p) {
  StagedAttachment s;
  s.preview = p.micro;
  conversation::RowAttachment a;
  a.attach_kind = static_cast<std::uint8_t>(p.kind);
  a.attach_w = p.width;
  a.attach_h = p.height;
  a.attach_ph = p.preview_ref;
  s.attachment = a;
  conversation::RowFile f;
  f.file_hash = p.hash;
  f.file_size = p.size;
  f.file_name = p.name;
  f.file_head = p.head;
  s.file = std::move(f);
  return s;
}

// The newest row of the contact's conversation that carries the file gets its name.
void name_new_row(AppState& app, std::size_t contact, const PreparedAttachment& p) {
  conversation::Conversation* c = materialize_conversation(app, contact);
  if (c == nullptr) return;
  // Searched from the newest end, since the same file may have been sent before and the older row
  // should keep its name.
  for (auto it = c->rows.rbegin(); it != c->rows.rend(); ++it) {
    if (it->file && it->file->file_hash == p.hash) {
      it->file->file_name = p.name;
      return;
    }
  }
}

bool sibling_device_key(const AppState& app, const std::optional<AttachKey>& device) {
  return device && std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.sibling && c.pubkey == device; });
}

// A friend's copy of a chunked blob over the reliable transfer layer, when its chains are up.
void post_transfer(AppState& app, std::size_t contact, const PreparedAttachment& p) {
  const types::Contact& c = app.contacts[contact];
  const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  if (chains == nullptr) {
    logging::info("attach: no chains yet \u2014 chunks wait for attach_req");
    return;
  }
  // The key follows the receiving device: the fleet key if the contact's device is also listed as
  // a sibling, else the friendship's history key. Either may be missing, and the chunks are then
  // not sent from here.
  std::optional<base::Secret<32>> key;
  if (sibling_device_key(app, c.pubkey)) {
    key = sync::load_fleet_key(app);
  } else {
    key = chains->history_key;
  }
  if (!key) {
    logging::info("attach: no wire key (history key not derived yet)");
    return;
  }
  std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  // The device key is tested here because the job dereferences it. From this point on a missing
  // signer, port, queue or address ends the transfer without a line.
  if (!signer || app.peer_port == 0 || !app.network_requests || !c.pubkey) return;
  const std::optional<sync::BestAddrs> best = sync::contact_best_addrs(c);
  if (!best) return;
  AttachTransferJob job{.wire_key = *key,
                        .signer = std::move(*signer),
                        .device = *c.pubkey,
                        .relay_keys = sync::contact_relay_keys(app, c),
                        .addr = best->primary,
                        .alt = best->alternate,
                        .sends = app.network_requests->pt,
                        .token = chains->token,
                        .hash = p.hash,
                        .size = p.size,
                        .now = sync::sibling_frame_now(app)};
  (void)record_attachment_push(app.attach_pushes, p.hash, 0);
  (void)post_attachment_job(app.seal_worker, app.attach_jobs, std::move(job));
}

void deliver_to_contact(AppState& app, std::size_t contact, const PreparedAttachment& p) {
  // One chunk is the dividing size: a file of exactly kChunkSize still goes as a whole blob, and
  // one byte more takes the manifest and chunk route.
  if (p.size <= attachments::kChunkSize) {
    push_attach_blob(app, contact, p.hash);
    return;
  }
  const types::Contact& c = app.contacts[contact];
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  // Chunks are not pushed to a sibling, nor to a contact with no participant besides ourselves.
  // push_attach_blob_now keeps the same rule for whole blobs.
  if (c.sibling || !ours || types::remote_participant_count(c, *ours) == 0) return;
  post_transfer(app, contact, p);
}

// The first 4 bytes as 8 hex digits, enough to tell devices apart in the log.
std::string device_short(const AttachKey& key) { return base::to_hex(base::ByteView(key).first(4)); }

// The conversation token an ask for the contact's blob names: its friendship's, else its own.
std::optional<types::Id32> ask_token(AppState& app, const types::Contact& c) {
  if (c.friendship_id) {
    if (const types::FriendshipChains* chains = chains_of_friendship(app, *c.friendship_id)) return chains->token;
  }
  return contact_token(app, c);
}

// Every device of the friend whose conversation is `token`'s and every sibling, ranked.
std::vector<attachments::AttachCandidate> fetch_candidates(AppState& app, const std::optional<types::Id32>& token) {
  const sync::LocalIpSource ours = sync::our_local_ip_once(app);
  std::vector<attachments::CandidateContact> contacts;
  for (const types::Contact& c : app.contacts) {
    attachments::CandidateContact cc;
    cc.contact = &c;
    // Compared through contact_token on both sides, so the caller must pass that token and not the
    // one of the friendship's chains. Without a token only siblings qualify.
    cc.friend_device = !c.sibling && token && contact_token(app, c) == token;
    if (!cc.friend_device && !c.sibling) continue;
    cc.has_direct_address = sync::has_validated_path(c);
    // A contact without an address is still listed, with best left empty; the ranking decides what
    // to do with it.
    if (const std::optional<sync::BestAddrs> best = sync::contact_best_addrs(c)) cc.best.emplace(best->primary, best->alternate);
    cc.relay_keys = sync::contact_relay_keys(c, ours);
    contacts.push_back(std::move(cc));
  }
  return attachments::rank_attach_candidates(contacts);
}

// Sends one ask to one device. Asking several in turn comes from repeated calls, each with a
// higher ask count that moves the pick along the ranked list.
void ask_for_attachment(AppState& app, std::size_t contact, const AttachRequest& request) {
  if (contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  // Two tokens are in play: this one, from the chains where they exist, goes into the frame, while
  // the candidates below are matched by the contact's own token.
  const std::optional<types::Id32> tok = ask_token(app, c);
  std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!tok || !signer || !app.identity.user_identity_seed || !app.network_requests) return;
  auto ask = attachments::attachment_ask(*app.services, *tok, request.blob, sync::sibling_frame_now(app), *signer);
  if (!ask) {
    logging::info("{}", {LogValue::of_text(ask.error())});
    return;
  }
  const auto entry = app.blob_fetches.find(request.blob);
  // The count on record for the blob wins over the one in the request, which may have been made
  // before other asks went out.
  const std::uint8_t attempt = entry != app.blob_fetches.end() ? entry->second.asks : request.asks;
  const std::vector<attachments::AttachCandidate> candidates = fetch_candidates(app, contact_token(app, c));
  const std::optional<std::size_t> pick = attachments::pick_candidate(candidates.size(), attempt);
  if (!pick) {
    logging::info("attach: fetch has nobody to ask \u2014 no device of the friend or ours has an address");
    return;
  }
  const attachments::AttachCandidate& to = candidates[*pick];
  (void)attachments::send_pt_frame(app.network_requests->pt, to.route, std::move(ask->frame), std::nullopt);
  logging::info("attach: fetch request dispatched to device {} (rank {}, candidate {} of {})",
                {LogValue::of_text(device_short(to.route.device)), LogValue::of_unsigned(to.rank),
                 LogValue::of_unsigned(*pick + 1), LogValue::of_unsigned(candidates.size())});
  // Noted only after the frame has been handed over, so an ask that failed earlier, for want of a
  // key or a candidate, is not noted.
  note_attachment_ask(app, request.blob, c.id);
}

}  // namespace

// Keeps one entry per hash: pushing a blob again resets its value in place instead of adding a
// second row. Returns the entry's index, which holds until the vector is next changed;
// on_attach_have erases from it.
std::size_t record_attachment_push(std::vector<AttachPush>& pushes, const AttachKey& hash, std::uint32_t value) {
  const auto it = std::ranges::find(pushes, hash, &AttachPush::hash);
  if (it != pushes.end()) {
    it->value = value;
    return static_cast<std::size_t>(it - pushes.begin());
  }
  pushes.push_back({hash, value});
  return pushes.size() - 1;
}

void push_attach_blob_now(AppState& app, std::size_t contact, const conversation::Id32& blob) {
  if (!app.identity.user_identity_seed || contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  if (c.sibling || !ours || types::remote_participant_count(c, *ours) == 0) return;
  const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  if (chains == nullptr) {
    logging::info("attach: no chains yet \u2014 blob waits for attach_req");
    return;
  }
  const types::Id32 tok = chains->token;
  std::vector<AttachKey> relay_keys = sync::contact_relay_keys(app, c);
  // A contact without a device key counts as having no address. The return below therefore also
  // guards each later use of *c.pubkey.
  const std::optional<sync::BestAddrs> best = c.pubkey ? sync::contact_best_addrs(c) : std::nullopt;
  if (!best) return;
  const std::optional<types::Key32> key = conversation_seal_key(app, *c.pubkey, tok);
  if (!key) {
    logging::info("attach: no wire key (history key not derived yet)");
    return;
  }
  std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer || !app.network_requests) return;
  // Everything the job needs is copied or moved into the target here, because the contact and its
  // chains belong to the UI thread and may change before the worker runs.
  attachments::PushTarget target{app.network_requests->pt,
                                 attachments::DeviceRoute{best->primary, best->alternate, *c.pubkey, std::move(relay_keys)},
                                 *key, tok, blob, std::move(*signer), sync::sibling_frame_now(app)};
  (void)record_attachment_push(app.attach_pushes, blob, 0);
  // The blob is read, sealed and signed on the seal worker.
  (void)qorvat::app::post_boxed_job(
      app.seal_worker, [job = attachments::BlobPushJob{app.services, *app.identity.user_identity_seed, std::move(target)}]() mutable {
        (void)attachments::push_whole_blob(std::move(job));
      });
}

// Without an attachment_requester the ask goes out directly and ask_for_attachment notes it. With
// one set, the request is handed over and the fetch entry is updated here.
void request_attachment(AppState& app, std::size_t contact, const AttachRequest& request) {
  if (!app.attachment_requester) {
    ask_for_attachment(app, contact, request);
    return;
  }
  // The entry is looked up after this call, not before, because the requester gets the whole app
  // and may change blob_fetches, which could leave an earlier iterator dangling.
  app.attachment_requester(app, contact, request);
  // A file replication is asking for: this ask is its last, to this contact.
  auto fetch = app.blob_fetches.find(request.blob);
  if (fetch == app.blob_fetches.end() || contact >= app.contacts.size()) return;
  // Stops at 255 instead of wrapping: 254 becomes 255 and stays there, where a plain increment in
  // a byte would fall back to 0 and restart the count.
  fetch->second = BlobFetch{app.clock().monotonic_now(), app.contacts[contact].id,
                            static_cast<std::uint8_t>(request.asks == 255 ? 255 : request.asks + 1)};
}

// The steps depend on their order: the preview is stored before the row that refers to it, the
// attachment is staged before post_message, and delivery starts only once the row exists.
void take_prepared_attachments(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  while (auto got = app.worker_channels->attachment_preparation.rx.try_recv()) {
    PreparedAttachment& p = *got;
    // The drain has the result: a camera raw's plaintext copy goes, whatever follows.
    if (p.temp_file) {
      std::error_code ignored;
      // The error_code form does not throw, so a file that is already gone cannot stop the drain.
      std::filesystem::remove(*p.temp_file, ignored);
    }
    const std::optional<std::size_t> contact = contact_by_identity_key(app, p.contact);
    if (!contact) {
      logging::info("attach: prepared pick has no contact any more \u2014 dropped");
      continue;
    }
    log_prepared(p);
    store_preview(app, p);
    app.staged_attachment = staged_of(p);
    // The text is empty because the staged attachment is the content of the row.
    const bool posted = post_message(app, *contact, "", false, 0, 0);
    if (posted) {
      name_new_row(app, *contact, p);
      deliver_to_contact(app, *contact, p);
    } else {
      logging::info("attach: row send failed (no chain, no fleet) \u2014 attachment stays local");
      // The next message must not take this attachment with it.
      app.staged_attachment.reset();
    }
    redraw_attachment_rows(app);
    if (posted) {
      logging::info("attach: sent {} ({} bytes)",
                    {LogValue::of_text(text::dozenal_glyphs_to_words(p.name)), LogValue::of_unsigned(p.size)});
    }
  }
}

}  // namespace qorvat::app
