#include "qorvat/app/pigeons/pigeon_receipts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "logging/log.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "base/utf8.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_send.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/app/pigeons/spool_writes.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {
namespace {

namespace ns = network::status;
using logging::LogValue;
using sync::pigeon_short;

// Acknowledged: the first chunk, every sixty-fourth of the way, the last.
bool ack_due(std::uint32_t prior, std::uint32_t held, std::uint32_t total) {
  if (held == 0 || total == 0) return false;
  if (held >= total || prior == 0) return true;
  return std::uint64_t{prior} * 64 / total != std::uint64_t{held} * 64 / total;
}

void send_pigeon_ack(AppState& app, const DrainKey& device, const sync::PigeonHash& hash, std::uint32_t held,
                     std::uint32_t total) {
  const std::optional<std::size_t> index = pigeon_sibling(app, device);
  if (!index) return;
  const std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer || !app.network_requests) return;
  const types::Contact& c = app.contacts[*index];
  std::vector<DrainKey> relay;
  if (!c.lan_ip || sync::lan_scope_of(network::IpAddr::v4(*c.lan_ip), sync::our_local_ip(app))) {
    relay = sync::contact_device_keys(c);
  }
  auto frame = network::wire::build_pigeon_ack_frame(c.identity_key, hash, held, total, sync::sibling_frame_now(app),
                                                     *signer);
  if (!frame) {
    logging::info("PIGEON: ack frame build failed: {}", {LogValue::of_text(frame.error())});
    return;
  }
  ns::PtSendRequest request;
  request.frame = std::move(*frame);
  request.relay_keys = std::move(relay);
  if (const std::optional<sync::BestAddrs> addrs = sync::contact_best_addrs(c)) {
    request.addr = addrs->primary;
    request.alt = addrs->alternate;
  }
  request.recipient_key = device;
  (void)app.network_requests->pt.send(std::move(request));
}

// The name a first chunk carries sealed; empty when it has none or it does not open as text.
std::string opened_name(const std::optional<base::Bytes>& snm, const base::Secret<32>& fleet_key) {
  if (!snm) return {};
  auto plain = primitives::open_sealed_blob(fleet_key.span(), *snm);
  if (!plain) return {};
  std::string name(plain->begin(), plain->end());
  return base::utf8_lossy(name) == name ? name : std::string();  // only valid text names it
}

// Opens the spool a pigeon's first chunk announces; false when the chunk is dropped.
bool open_by_first_chunk(AppState& app, const ns::PigeonChunkReceived& c) {
  if (!pigeon_sibling(app, c.signer)) return false;
  if (!c.sz) {
    logging::info(
        "PIGEON: chunk {} of an unannounced pigeon from an older build \u2014 dropped (its announcement opens the "
        "spool)",
        {LogValue::of_unsigned(c.idx)});
    return false;
  }
  const std::optional<base::Secret<32>> fleet_key = sync::load_fleet_key(app);
  if (!fleet_key) return false;
  const std::string name = opened_name(c.snm, *fleet_key);
  const auto folder = sync::pigeon_spool_folder();
  auto opened = folder ? sync::open_pigeon_spool(app.pigeon_spools, *folder, c.hash, name, *c.sz, *fleet_key, c.signer,
                                                 app.clock())
                       : std::expected<sync::SpoolOpened, std::string>(std::unexpect, folder.error());
  if (!opened) {
    logging::info("PIGEON: spool open failed: {}", {LogValue::of_text(opened.error())});
    return false;
  }
  logging::info("PIGEON: spool opened by its first chunk for {} ({} bytes) from {} \u2014 {} of {} held",
                {LogValue::of_text(name.empty() ? std::string("(name to follow)") : name), LogValue::of_unsigned(*c.sz),
                 LogValue::of_text(pigeon_short(c.signer)), LogValue::of_unsigned(opened->held),
                 LogValue::of_unsigned(opened->of)});
  app.pigeon_progress.insert_or_assign(
      c.hash, sync::PigeonProgress{name, app.clock().monotonic_now(), c.signer, opened->held, opened->of});
  return true;
}

// Hands the chunk to the spool writer with a descriptor of its own. The write
// is asked to flush when it may make the spool whole: every write still in
// flight and this one filling a slot would.
void post_chunk_write(AppState& app, sync::PigeonSpool& spool, ns::PigeonChunkReceived& c) {
  if (!app.worker_channels) return;
  base::UniqueFd own(::fcntl(spool.file.get(), F_DUPFD_CLOEXEC, 0));
  if (!own) {
    logging::info("PIGEON: chunk {} write failed: {}",
                  {LogValue::of_unsigned(c.idx), LogValue::of_text(std::string(std::strerror(errno)))});
    return;
  }
  if (!app.spool_writer) app.spool_writer = spawn_job_worker("qorvat-spool");
  const std::uint32_t total = sync::spool_slot_count(spool);
  sync::SlotWrite job{
      .hash = c.hash,
      .opening = spool.opening,
      .idx = c.idx,
      .signer = c.signer,
      .place = sync::slot_place(spool.layout, c.idx),
      .data = std::move(c.data),
      .flush = std::uint64_t{spool.filled} + spool.writing + 1 >= total ? std::optional(spool.layout) : std::nullopt,
      .file = std::move(own),
      .files = app.spool_files,
      .results = app.worker_channels->slot_writes.tx,
      .wake = app.event_wake,
  };
  if (qorvat::app::post_boxed_job(*app.spool_writer, [job = std::move(job)]() mutable { sync::write_slot_job(std::move(job)); })) {
    ++spool.writing;
  }
}

void store_chunk(AppState& app, ns::PigeonChunkReceived& c) {
  if (!app.pigeon_spools.contains(c.hash)) {
    if (app.landed_pigeons.contains(c.hash)) {
      logging::info("PIGEON: chunk {} of {}, which landed already \u2014 dropped",
                    {LogValue::of_unsigned(c.idx), LogValue::of_text(pigeon_short(c.hash))});
      return;
    }
    if (!open_by_first_chunk(app, c)) return;
  }
  sync::PigeonSpool& spool = app.pigeon_spools.at(c.hash);
  if (sync::spool_sender(spool) != c.signer || c.idx >= sync::spool_slot_count(spool)) return;
  post_chunk_write(app, spool, c);
}

// A written chunk's effects: the held count, the progress, the acknowledgement
// (one saying the spool is whole only once it was flushed) and the landing.
void settle_chunk(AppState& app, StatusCall& call, const sync::SlotWritten& w) {
  auto found = app.pigeon_spools.find(w.hash);
  if (found == app.pigeon_spools.end() || found->second.opening != w.opening) {
    logging::info("PIGEON: chunk {} of {} was written after its spool closed \u2014 dropped",
                  {LogValue::of_unsigned(w.idx), LogValue::of_text(pigeon_short(w.hash))});
    return;
  }
  sync::PigeonSpool& spool = found->second;
  if (spool.writing > 0) --spool.writing;
  if (!w.wrote) {
    logging::info("PIGEON: chunk {} write failed: {}", {LogValue::of_unsigned(w.idx), LogValue::of_text(w.wrote.error())});
    return;
  }
  const std::uint32_t total = sync::spool_slot_count(spool);
  if (*w.wrote) {
    spool.filled = std::min(spool.filled + 1, total);
    spool.active = app.clock().monotonic_now();
    spool.stalls = 0;
  }
  if (w.flush_failed) logging::info("PIGEON: spool flush failed: {}", {LogValue::of_text(*w.flush_failed)});
  const std::uint32_t held = spool.filled;
  std::uint32_t prior = 0;
  if (auto p = app.pigeon_progress.find(w.hash); p != app.pigeon_progress.end()) {
    prior = p->second.got;
    p->second.got = held;
    p->second.of = total;
    if (p->second.name.empty()) p->second.name = spool.reg.name;
    call.changed = true;
  }
  if (ack_due(prior, held, total) && (held < total || w.flushed)) {
    send_pigeon_ack(app, w.signer, w.hash, held, total);
  }
  if (held >= total) sync::land_pigeon(app, w.hash, w.whole);
}

// The host holds every slot: the outgoing copy goes, unless the vault held it before the drop.
void delivered(AppState& app, const sync::PigeonHash& hash) {
  auto out = app.outgoing_pigeons.find(hash);
  if (out == app.outgoing_pigeons.end()) return;
  const sync::OutgoingPigeon pigeon = std::move(out->second);
  app.outgoing_pigeons.erase(out);
  if (pigeon.keep) {
    logging::info("PIGEON: {} delivered \u2014 the vault held these bytes before the drop, so they stay",
                  {LogValue::of_text(pigeon.name)});
    return;
  }
  logging::info("PIGEON: {} delivered \u2014 the local copy is shed", {LogValue::of_text(pigeon.name)});
  (void)qorvat::app::post_boxed_job(app.seal_worker, [services = app.services, hash] { storage::delete_blob(*services, hash); });
}

}  // namespace

std::optional<std::size_t> pigeon_sibling(const AppState& app, const DrainKey& device) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling && app.contacts[i].pubkey == device) return i;
  }
  return std::nullopt;
}

void install_pigeon_arms(StatusHandlers& handlers) {
  add_status_arm<ns::PigeonAckReceived>(handlers, +[](AppState&, StatusCall& call, const ns::PigeonAckReceived& u) {
    call.pigeon_acks.push_back(PigeonAck{u.frame.hash, u.frame.got, u.frame.of, u.frame.sender});
  });
  add_status_arm<ns::PigeonWantReceived>(handlers, +[](AppState&, StatusCall& call, const ns::PigeonWantReceived& u) {
    call.pigeon_wants.push_back(PigeonWant{u.want, u.hash, u.signer});
  });
  // A chunk is moved into the list whole: its slot's bytes are not copied.
  using Chunk = ns::PigeonChunkReceived;
  add_taking_status_arm<Chunk>(handlers, +[](AppState&, StatusCall& call, Chunk& c) {
    call.pigeon_chunks.push_back(std::move(c));
  });
}

void take_pigeon_acks(AppState& app, StatusCall& call) {
  for (const PigeonAck& ack : call.pigeon_acks) {
    if (!pigeon_sibling(app, ack.device_key)) continue;
    const bool complete = ack.of >= 1 && ack.got >= ack.of;
    auto p = app.pigeon_progress.find(ack.pigeon_hash);
    if (p != app.pigeon_progress.end() && (ack.got > p->second.got || ack.of != p->second.of)) {
      p->second.got = std::max(p->second.got, ack.got);
      p->second.of = ack.of;
      call.changed = true;
      if (!complete) continue;
      logging::info("PIGEON: {} \u2014 host {} holds every one of {} chunk(s); landing next",
                    {LogValue::of_text(p->second.name), LogValue::of_text(pigeon_short(ack.device_key)),
                     LogValue::of_unsigned(p->second.of)});
      app.pigeon_progress.erase(p);
    }
    if (complete) delivered(app, ack.pigeon_hash);
  }
}

void store_pigeon_chunks(AppState& app, StatusCall& call) {
  for (ns::PigeonChunkReceived& c : call.pigeon_chunks) store_chunk(app, c);
}

void take_slot_writes(AppState& app, StatusCall& call) {
  if (!app.worker_channels) return;
  while (auto w = app.worker_channels->slot_writes.rx.try_recv()) settle_chunk(app, call, *w);
}

void answer_pigeon_wants(AppState& app, StatusCall& call) {
  for (PigeonWant& w : call.pigeon_wants) {
    const std::optional<std::size_t> index = pigeon_sibling(app, w.device_key);
    if (!index) continue;
    logging::info("PIGEON: host {} asks for {} slot(s) of {}\u2026",
                  {LogValue::of_text(pigeon_short(w.device_key)), LogValue::of_unsigned(w.wanted.size()),
                   LogValue::of_text(pigeon_short(w.pigeon_hash))});
    sync::send_pigeon_to_sibling(app, *index, w.pigeon_hash, std::move(w.wanted));
  }
}

}  // namespace qorvat::app
