// The attachment frames of the pass: a peer's blob, manifest and chunks go to
// the receive jobs under the conversation's wire key, a request to the serve
// job (a whole-blob request at most once in 10 s), a confirmation marks the
// blob held by the peer, and the network layer's progress is kept for the
// conversation screen. The receive jobs' answers come back from the storage
// worker: the progress the rows draw, the kind our sniffing of the stored
// bytes found (it outranks what the sender claimed, with the few exceptions of
// merge_attach_kind), and, once the attachment is whole, an attach_have to its
// sender so that it stops sending.

#include <algorithm>
#include <chrono>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/attachments/receive_jobs.hpp"
#include "qorvat/attachments/serve_job.hpp"
#include "qorvat/attachments/push_jobs.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {
namespace {

namespace ns = network::status;

// A whole-blob request from the same device for the same hash inside this window is ignored. The
// time kept is that of the last request let through, so asks at 0 s and 4 s leave 0 s in the map,
// and one at 10 s is served.
constexpr auto kRepeatWindow = std::chrono::seconds(10);
// Must stay at or above kRepeatWindow. Pruning a younger entry would forget a request that should
// still hold back its repeats.
constexpr auto kRecentLife = std::chrono::seconds(60);
// Chunks 0, 16, 32 and so on get a progress line, shown counted from one as 1, 17 and 33, so a
// blob of many chunks does not flood the log.
constexpr std::uint32_t kChunkLogStride = 16;

// Siblings count as well as friends. This says that the device is known, not that it may have a
// particular blob; on_attach_req tests that right separately.
bool device_held(const AppState& app, const AttachKey& device) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return contact_holds_device(c, device); });
}

// Shared by the five post functions below. The body is copied into the posted closure, so a later
// change to the app's AttachJobBodies does not reach a job already queued. The closure is mutable
// because the job is moved out when it runs, which makes it good for one run.
template <class Job, class Body>
bool post_with(const qorvat::app::JobWorker& worker, const Body& body, Job job) {
  // An empty body means fill_attachment_bodies has not filled that slot. False is returned here,
  // before the worker is touched, since calling an empty std::function would throw on the worker.
  if (!body) return false;
  return qorvat::app::post_boxed_job(worker, [body, job = std::move(job)]() mutable { body(std::move(job)); });
}

// A deleted row names nothing, so deleting the message also withdraws the right to fetch that it
// gave. Otherwise the file's hash, its head or the attachment's preview reference will do, which
// lets a peer ask for the preview as well as the file.
bool row_names(const conversation::MessageRow& row, const AttachKey& hash) {
  if (row.deleted) return false;
  if (row.file && (row.file->file_hash == hash || row.file->file_head == hash)) return true;
  return row.attachment && row.attachment->attach_ph == hash;
}

// Takes a span so that one helper serves two scopes: receive_job passes every conversation,
// conversation_row_grants a span of one.
bool rows_name(std::span<const conversation::Conversation> conversations, const AttachKey& hash) {
  return std::ranges::any_of(conversations, [&](const conversation::Conversation& c) {
    return std::ranges::any_of(c.rows, [&](const conversation::MessageRow& r) { return row_names(r, hash); });
  });
}

// Whether `device` belongs to a friend whose conversation `tok` names (by its
// chains' token or its own) and a row of that conversation refers to `hash`.
bool conversation_row_grants(AppState& app, const AttachKey& tok, const AttachKey& hash, const AttachKey& device) {
  // The contact's own conversation token is worked out against our party id, so without an
  // identity nothing can be granted.
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  if (!own) return false;
  for (const types::Contact& c : app.contacts) {
    // Siblings are passed over because their right does not come from a row; on_attach_req lets
    // them through before calling this.
    if (c.sibling || !contact_holds_device(c, device)) continue;
    const types::Id32 token = session::contact_conversation_token(c, *own);
    const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
    // The request may name either token, as the friendship's chains can carry one that differs
    // from the contact's own. The contact is skipped when neither matches.
    if (token != tok && (chains == nullptr || chains->token != tok)) continue;
    // The lookup uses the contact's own token even when the request matched through the chains,
    // because conversations are found by that one. A miss moves on to the next contact, as several
    // may hold the same device.
    const auto conv = std::ranges::find(app.conversations, token, &conversation::Conversation::token);
    if (conv != app.conversations.end() && rows_name(std::span(&*conv, 1), hash)) return true;
  }
  return false;
}

bool sibling_device(const AppState& app, const AttachKey& device) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.sibling && contact_holds_device(c, device); });
}

// The refusal lines of one kind of received frame, in the order they are tested.
struct ReceiveLines {
  std::string_view unknown_sender;
  std::string_view already_held;  // empty: the frame is dropped without a line
  // Set for manifests and chunks. A whole blob goes to its job without this test, even when a copy
  // is already here.
  bool held_check = false;
  std::string_view no_key;
};
constexpr ReceiveLines kBlobLines{"ATTACH: blob from unknown device \u2014 dropped", {}, false,
                                  "ATTACH: no wire key / no session for the blob's conversation \u2014 dropped"};
constexpr ReceiveLines kManifestLines{
    "ATTACH: manifest from unknown device \u2014 dropped",
    "ATTACH: manifest for a blob already held here \u2014 ignored", true,
    "ATTACH: no wire key / no session for the manifest's conversation \u2014 dropped"};
constexpr ReceiveLines kChunkLines{"ATTACH: chunk from unknown device \u2014 dropped", {}, true,
                                   "ATTACH: no wire key / no session for the chunk's conversation \u2014 dropped"};

// The checks every received piece goes through; its job when it passes.
template <class Update>
std::optional<AttachReceiveJob> receive_job(AppState& app, Update& u, const ReceiveLines& lines) {
  // The order of the checks decides which line is logged: an unknown sender is turned away before
  // any key or storage lookup is made for it.
  if (!device_held(app, u.signer)) {
    logging::info(lines.unknown_sender);
    return std::nullopt;
  }
  const std::optional<types::Key32> key = conversation_seal_key(app, u.signer, u.tok);
  // Only the lowest bit of the state counts as held here, so a blob whose state is nonzero without
  // that bit still takes in pieces. Chunks have an empty already_held line and are dropped
  // silently, since many may still arrive after the blob is whole.
  if (lines.held_check && (storage::blob_state(*app.services, u.hash) & 1) != 0) {
    if (!lines.already_held.empty()) logging::info(lines.already_held);
    return std::nullopt;
  }
  // The job dereferences both the seed and the key, and sends its answer through worker_channels,
  // so all three must be there before it is built.
  if (!app.identity.user_identity_seed || !key || !app.worker_channels) {
    logging::info(lines.no_key);
    return std::nullopt;
  }
  // True when a row refers to the hash or a fetch for it is on record. It does not refuse anything
  // here; it travels with the job for the receiver to weigh.
  const bool solicited = rows_name(app.conversations, u.hash) || app.blob_fetches.contains(u.hash) ||
                         app.blob_fetch_set.contains(u.hash);
  // The payload is moved out of the update only now, after every check has passed. The 0 is the
  // chunk index, which on_attach_chunk overwrites; for a blob or a manifest it stays.
  return AttachReceiveJob{app.worker_channels->blob_stores.tx,
                          attachment_name_for_hash(app.conversations, u.hash),
                          std::move(u.data),
                          u.tok,
                          u.hash,
                          u.signer,
                          u.from,
                          *key,
                          0,
                          *app.identity.user_identity_seed,
                          solicited};
}

// Every row whose attachment is `hash` takes the merged kind.
void reconcile_kind(AppState& app, const AttachKey& hash, types::AttachKind sniffed) {
  using logging::LogValue;
  // Kept even when no row carries the hash yet, because the bytes can arrive before the message
  // that names them.
  app.sniffed_kinds.insert_or_assign(hash, sniffed);
  for (conversation::Conversation& c : app.conversations) {
    for (conversation::MessageRow& row : c.rows) {
      if (!row.file || row.file->file_hash != hash) continue;
      // A row with a file but no attachment part claims plain File. It is given an attachment part
      // below only if the merged kind differs, so agreeing rows stay as they were.
      const types::AttachKind claimed =
          row.attachment ? types::attach_kind_from_byte(row.attachment->attach_kind) : types::AttachKind::File;
      const types::AttachKind merged = merge_attach_kind(claimed, sniffed);
      if (merged == claimed) continue;
      logging::info("ATTACH: kind reconciled {} \u2192 {} (our sniff outranks the claim)",
                    {LogValue::of_text(std::string(attach_kind_log_name(claimed))),
                     LogValue::of_text(std::string(attach_kind_log_name(merged)))});
      if (!row.attachment) row.attachment.emplace();
      row.attachment->attach_kind = static_cast<std::uint8_t>(merged);
    }
  }
}

// Goes out once the attachment is whole, to the device that sent the last piece and at the address
// it came from. Without a port, a network queue or a signer nothing is sent, and nothing is kept
// for a later try.
void send_attach_have(AppState& app, const BlobStoreResult& r) {
  if (app.peer_port == 0 || !app.network_requests) return;
  const std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer) return;
  auto frame = network::wire::build_attach_have(r.token, r.hash, sync::sibling_frame_now(app), *signer);
  if (!frame) return;
  network::status::PtSendRequest request;
  request.frame = std::move(*frame);
  request.relay_keys = {r.device};
  request.addr = r.from;
  request.recipient_key = r.device;
  (void)app.network_requests->pt.send(std::move(request));
}

// Whether the result made an attachment whole.
bool apply_stored(AppState& app, const BlobStoreResult& r) {
  using logging::LogValue;
  // Progress per blob, kept on the UI thread. For a blob of 3 chunks the entry starts at 0 of 3,
  // rises to 1 and 2, and is erased when the third report says the blob is complete.
  auto& transfers = app.attach_queues.transfers;
  if (const auto* chunk = std::get_if<ChunkStored>(&r.stored)) {
    TransferCount& t = transfers.try_emplace(r.hash, TransferCount{0, chunk->count}).first->second;
    // Capped at the count, so a chunk reported twice cannot push the bar past full. It can still
    // be counted twice, so this number serves the display; completion is taken from the report's
    // own flag.
    t.done = std::min(t.done + 1, chunk->count);
    t.total = chunk->count;
    if (chunk->completes) {
      logging::info("ATTACH: chunked blob complete \u2014 {} chunk(s)", {LogValue::of_unsigned(chunk->count)});
      transfers.erase(r.hash);
    } else if (chunk->index % kChunkLogStride == 0) {
      logging::info("ATTACH: chunk {} of {} stored",
                    {LogValue::of_unsigned(std::uint64_t{chunk->index} + 1), LogValue::of_unsigned(chunk->count)});
    }
    app.needs_redraw = true;
    return chunk->completes;
  }
  // std::get throws on any other alternative. The caller must therefore have dealt with
  // StoreProgress already, as take_blob_stores does.
  const auto& blob = std::get<BlobStored>(r.stored);
  logging::info("ATTACH: blob received + stored ({} bytes)", {LogValue::of_unsigned(blob.size)});
  return true;
}

namespace att = attachments;

// What the UI thread takes in of a receive job's report.
BlobStoreResult store_result_of(const att::AttachStoredReport& r) {
  BlobStoreResult out;
  out.token = r.tok;
  out.hash = r.hash;
  out.device = r.sender;
  out.from = r.from;
  // Tested first: a report with held counts is pure progress, whatever its state says. It becomes
  // a StoreProgress, which sets the row's counts outright instead of adding one.
  if (r.held) {
    out.stored = StoreProgress{r.held->first, r.held->second};
  } else if (r.state == att::StoredState::whole) {
    out.stored = BlobStored{r.size};
  } else {
    out.stored = ChunkStored{r.index, r.count, r.state == att::StoredState::complete};
  }
  // An unknown kind leaves sniffed empty, so take_blob_stores does not reconcile and the sender's
  // claim stands.
  if (r.kind != att::kKindUnknown) out.sniffed = types::attach_kind_from_byte(r.kind);
  return out;
}

using Receiver = att::ReceiveOutcome (*)(att::ReceiveJob);
// Wraps one of the three receive functions as a job body. Reports go into a channel local to the
// run and are turned into BlobStoreResult after the function returns, so the UI thread's queue
// never sees the attachment layer's own type. try_recv does not wait, so reports must be in the
// channel by then.
std::function<void(AttachReceiveJob)> receive_body(std::shared_ptr<services::Services> services, Receiver receive) {
  return [services = std::move(services), receive](AttachReceiveJob job) {
    auto [tx, rx] = base::channel<att::AttachStoredReport>();
    (void)receive(att::ReceiveJob{services, std::move(tx), std::move(job.data), job.name.value_or(std::string()),
                                  job.from, job.wire_key, job.vault_seed, job.hash, job.token, job.device, job.index,
                                  job.solicited});
    while (auto report = rx.try_recv()) (void)job.results.send(store_result_of(*report));
  };
}

}  // namespace

// Fills only the slots that are still empty, so a body set beforehand is kept and a second call
// changes nothing. Each body holds its own shared_ptr to the services, which keeps them alive for
// a job that runs after AppState has let go. Must run before frames are handled, or the post
// functions return false.
void fill_attachment_bodies(AppState& app) {
  AttachJobBodies& b = app.attach_jobs;
  const std::shared_ptr<services::Services>& services = app.services;
  if (!b.receive_blob) b.receive_blob = receive_body(services, &att::receive_attach_blob);
  if (!b.receive_manifest) b.receive_manifest = receive_body(services, &att::receive_attach_manifest);
  if (!b.receive_chunk) b.receive_chunk = receive_body(services, &att::receive_attach_chunk);
  if (!b.serve) {
    b.serve = [services](AttachServeJob job) {
      const att::ServeGrant grant = job.to_sibling ? att::ServeGrant::sibling : att::ServeGrant::conversation_row;
      (void)att::serve_attachment(att::ServeJob{services, std::move(job.sends), std::move(job.want), job.from, job.hash,
                                                job.vault_seed, job.seal_key, job.token, std::move(job.signer),
                                                job.device, job.relay_copy, job.now, grant});
    };
  }
  if (!b.transfer) {
    // A blob stored in chunks goes as its manifest and chunks; a whole one went by push_blob.
    b.transfer = [services](AttachTransferJob job) {
      // Loaded on the worker when the job runs, not when it is posted. If no manifest can be
      // loaded, the transfer ends without a line.
      std::optional<types::BlobManifest> manifest = storage::load_blob_manifest(*services, job.hash);
      if (!manifest) return;
      att::DeviceRoute route{job.addr, job.alt, job.device, std::move(job.relay_keys)};
      (void)att::dispatch_manifest_and_chunks(att::ChunkPushJob{
          services, std::move(*manifest),
          att::PushTarget{std::move(job.sends), std::move(route), job.wire_key, job.token, job.hash,
                          std::move(job.signer), job.now}});
    };
  }
}

// Drains every answer that is ready without blocking. For each, the counts are updated first, then
// the kind is reconciled, and only a whole attachment goes on to the attach_have.
void take_blob_stores(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  while (auto got = app.worker_channels->blob_stores.rx.try_recv()) {
    const BlobStoreResult& r = *got;
    // These results carry counts and no stored piece, so they skip apply_stored, whose std::get
    // would throw on them.
    if (const auto* progress = std::get_if<StoreProgress>(&r.stored)) {
      app.attach_queues.transfers.insert_or_assign(r.hash, TransferCount{progress->held, progress->expected});
      redraw_attachment_rows(app);
      continue;
    }
    const bool whole = apply_stored(app, r);
    if (r.sniffed) reconcile_kind(app, r.hash, *r.sniffed);
    if (!whole) continue;
    send_attach_have(app, r);
    redraw_attachment_rows(app);
  }
}

// Looks at file hashes alone, not heads or previews, and returns the name of the first row that
// matches. With no such row the receive body passes an empty name on.
std::optional<std::string> attachment_name_for_hash(std::span<const conversation::Conversation> conversations,
                                                    const AttachKey& hash) {
  for (const conversation::Conversation& c : conversations) {
    for (const conversation::MessageRow& row : c.rows) {
      if (row.file && row.file->file_hash == hash) return row.file->file_name;
    }
  }
  return std::nullopt;
}

// Called when a whole-blob request is accepted, which keeps the map down to about a minute of
// requests without a timer.
void prune_recent_attachment_requests(std::map<RecentRequestKey, base::Clock::Monotonic>& recent,
                                      base::Clock::Monotonic now) {
  std::erase_if(recent, [&](const auto& entry) { return now - entry.second >= kRecentLife; });
}

bool post_attach_blob_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachReceiveJob job) {
  return post_with(worker, bodies.receive_blob, std::move(job));
}
bool post_attach_manifest_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachReceiveJob job) {
  return post_with(worker, bodies.receive_manifest, std::move(job));
}
bool post_attach_chunk_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachReceiveJob job) {
  return post_with(worker, bodies.receive_chunk, std::move(job));
}
bool post_attach_serve_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachServeJob job) {
  return post_with(worker, bodies.serve, std::move(job));
}
bool post_attachment_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachTransferJob job) {
  return post_with(worker, bodies.transfer, std::move(job));
}

void on_attach_blob(AppState& app, StatusCall&, ns::AttachBlobReceived& u) {
  if (auto job = receive_job(app, u, kBlobLines)) (void)post_attach_blob_job(app.seal_worker, app.attach_jobs, std::move(*job));
}

void on_attach_manifest(AppState& app, StatusCall&, ns::AttachManifestReceived& u) {
  if (auto job = receive_job(app, u, kManifestLines)) {
    (void)post_attach_manifest_job(app.seal_worker, app.attach_jobs, std::move(*job));
  }
}

void on_attach_chunk(AppState& app, StatusCall&, ns::AttachChunkReceived& u) {
  if (auto job = receive_job(app, u, kChunkLines)) {
    // Set after receive_job, which builds the job with index 0. Without this each chunk would go
    // to the receiver as the first.
    job->index = u.idx;
    (void)post_attach_chunk_job(app.seal_worker, app.attach_jobs, std::move(*job));
  }
}

void on_attach_req(AppState& app, StatusCall&, ns::AttachReqReceived& u) {
  bool held = false;
  bool lan_known = false;
  // Goes through all contacts instead of stopping at the first, because more than one may hold the
  // device and a LAN address on any of them is enough.
  for (const types::Contact& c : app.contacts) {
    if (!contact_holds_device(c, u.signer)) continue;
    held = true;
    lan_known = lan_known || c.lan_ip.has_value();
  }
  // A request with no source address came without a direct path to answer on, so a relay copy is
  // wanted. It is also wanted when no contact holding the device has a LAN address, even if the
  // source address is known.
  const bool relay_copy = u.from.is_unspecified() || !lan_known;
  const RecentRequestKey key{u.hash, u.signer};
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  bool repeat = false;
  // A request that lists the pieces it wants is never treated as a repeat and is not recorded, so
  // asking for missing chunks works right after a whole-blob request.
  if (!u.want) {
    const auto it = app.recent_attach_requests.find(key);
    repeat = it != app.recent_attach_requests.end() && now - it->second < kRepeatWindow;
  }
  if (!held) {
    logging::info("ATTACH: request from unknown device \u2014 ignored");
    return;
  }
  // Only our own devices, or a friend whose conversation shows the blob, may have it.
  const bool to_sibling = sibling_device(app, u.signer);
  if (!to_sibling && !conversation_row_grants(app, u.tok, u.hash, u.signer)) {
    logging::info("ATTACH: request for a blob the requester has no right to \u2014 refused");
    return;
  }
  if (repeat) {
    logging::info("ATTACH: the same request again within 10 s \u2014 already being served, ignored");
    return;
  }
  // Recorded only after the device and its right have been checked, so refused requests neither
  // grow the map nor hold back a later one that is allowed.
  if (!u.want) {
    prune_recent_attachment_requests(app.recent_attach_requests, now);
    app.recent_attach_requests.insert_or_assign(key, now);
  }
  const std::optional<types::Key32> seal_key = conversation_seal_key(app, u.signer, u.tok);
  std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!app.identity.user_identity_seed || !signer || !seal_key || !app.network_requests) return;
  (void)post_attach_serve_job(app.seal_worker, app.attach_jobs,
                              AttachServeJob{app.network_requests->pt, std::move(u.want), u.from, std::move(*signer),
                                             u.tok, u.hash, u.signer, *seal_key, relay_copy,
                                             *app.identity.user_identity_seed, sync::sibling_frame_now(app), to_sibling});
}

// The hash is marked as held for the whole app, not per device: one confirmation from any known
// device ends the push entry for that blob.
void on_attach_have(AppState& app, StatusCall& call, ns::AttachHaveReceived& u) {
  if (!device_held(app, u.frame.sender)) return;
  app.peer_held_attachments.insert(u.frame.hash);
  const auto it = std::ranges::find(app.attach_pushes, u.frame.hash, &AttachPush::hash);
  if (it != app.attach_pushes.end()) app.attach_pushes.erase(it);
  redraw_attachment_rows(app);
  call.changed = true;
}

// The network layer's list replaces the old one whole. It is stored on every screen, so the
// conversation shows current numbers when opened, but a redraw is asked for only while that screen
// is up.
void on_attach_progress(AppState& app, StatusCall& call, ns::AttachProgress& u) {
  app.attach_progress = std::move(u.transfers);
  if (app.screen.is(ScreenTag::conversation)) {
    app.needs_redraw = true;
    call.changed = true;
  }
}

// The handlers take their update by mutable reference and move payloads out of it, hence the
// taking form of registration.
void install_attachment_arms(StatusHandlers& handlers) {
  add_taking_status_arm(handlers, &on_attach_blob);
  add_taking_status_arm(handlers, &on_attach_manifest);
  add_taking_status_arm(handlers, &on_attach_chunk);
  add_taking_status_arm(handlers, &on_attach_req);
  add_taking_status_arm(handlers, &on_attach_have);
  add_taking_status_arm(handlers, &on_attach_progress);
}

}  // namespace qorvat::app
