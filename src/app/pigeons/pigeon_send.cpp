#include "qorvat/app/pigeons/pigeon_send.hpp"

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;


// The chunks to send and what the frames say of the pigeon.
struct Resolved {
  std::vector<PigeonHash> chunks;
  std::uint64_t size = 0;
  bool whole = false;
  std::optional<base::Bytes> sealed_name;
};

Resolved resolve(PigeonSendJob& job) {
  Resolved r;
  if (job.entry) {
    r.chunks = std::move(job.entry->chunks);
    r.size = job.entry->size;
    r.whole = job.entry->whole;
    const auto& name = job.entry->name;
    if (auto sealed = primitives::seal_box(
            job.fleet_key.span(), base::ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()))) {
      r.sealed_name = std::move(*sealed);
    }
  } else if (auto manifest = storage::load_blob_manifest(*job.services, job.hash)) {
    r.chunks = std::move(manifest->chunk_hashes);
    r.size = manifest->total_size;
  } else {
    r.chunks = {job.hash};
    r.whole = true;
  }
  return r;
}

std::vector<std::uint32_t> chosen_slots(const std::optional<std::vector<std::uint32_t>>& wanted, std::size_t count) {
  std::vector<std::uint32_t> slots;
  if (wanted) {
    for (std::uint32_t n : *wanted) {
      if (n < count) slots.push_back(n);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) slots.push_back(static_cast<std::uint32_t>(i));
  }
  return slots;
}

}  // namespace

void send_pigeon_to_sibling(AppState& app, std::size_t contact, const PigeonHash& hash,
                            std::optional<std::vector<std::uint32_t>> wanted) {
  if (!app.live_session || contact >= app.contacts.size() || !app.contacts[contact].pubkey) return;
  const types::Contact& sibling = app.contacts[contact];
  std::optional<BestAddrs> addrs = contact_best_addrs(sibling);
  std::vector<DeviceKey> relay_keys = contact_relay_keys(app, sibling);
  std::optional<::zemk::FleetKey> fleet_key = load_fleet_key(app);
  if (!fleet_key) {
    logging::info("PIGEON: no fleet key \u2014 cannot seal");
    return;
  }
  std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
  if (!signer || !app.network_requests) return;
  std::optional<OutgoingPigeon> entry;
  if (auto out = app.outgoing_pigeons.find(hash); out != app.outgoing_pigeons.end()) entry = out->second;
  post_pigeon_send_job(app, PigeonSendJob{
                                .channel = app.network_requests->pt,
                                .relay_keys = std::move(relay_keys),
                                .entry = std::move(entry),
                                .wanted = std::move(wanted),
                                .addrs = std::move(addrs),
                                .hash = hash,
                                .fleet_key = std::move(*fleet_key),
                                .identity_key = base::Secret<32>(app.live_session->parts[kIdentitySeedPart].span()),
                                .tok = sibling.identity_key,
                                .signer = std::move(*signer),
                                .recipient = *sibling.pubkey,
                                .services = app.services,
                                .now = sibling_frame_now(app),
                            });
}

void post_pigeon_send_job(AppState& app, PigeonSendJob job) {
  (void)qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { pigeon_send_job(std::move(job)); });
}

void pigeon_send_job(PigeonSendJob job) {
  Resolved pigeon = resolve(job);
  const std::vector<std::uint32_t> slots = chosen_slots(job.wanted, pigeon.chunks.size());
  std::size_t sent = 0;
  for (std::uint32_t slot : slots) {
    const PigeonHash& chunk_hash = pigeon.chunks[slot];
    std::optional<base::Bytes> chunk = pigeon.whole
                                           ? storage::load_blob_verified(*job.services, job.identity_key.span(), chunk_hash)
                                           : storage::read_whole_blob(*job.services, chunk_hash);
    if (!chunk) {
      logging::info("PIGEON: chunk {} of {}\u2026 is not on this device \u2014 cannot serve it",
                    {LogValue::of_unsigned(slot), LogValue::of_text(pigeon_short(job.hash))});
      continue;
    }
    if (pigeon.whole && pigeon.size == 0) pigeon.size = chunk->size();
    auto sealed = primitives::seal_box(job.fleet_key.span(), *chunk);
    base::wipe(*chunk);
    if (!sealed) {
      logging::info("PIGEON: chunk {} frame build failed: {}", {LogValue::of_unsigned(slot), LogValue::of_text(sealed.error())});
      continue;
    }
    auto frame = network::wire::build_pigeon_chunk(job.tok, job.hash, slot, std::move(*sealed), pigeon.size,
                                                   pigeon.sealed_name, job.now, job.signer);
    if (!frame) {
      logging::info("PIGEON: chunk {} frame build failed: {}", {LogValue::of_unsigned(slot), LogValue::of_text(frame.error())});
      continue;
    }
    network::status::PtSendRequest request;
    request.frame = std::move(*frame);
    request.relay_keys = job.relay_keys;
    if (job.addrs) {
      request.addr = job.addrs->primary;
      request.alt = job.addrs->alternate;
    }
    request.recipient_key = job.recipient;
    (void)job.channel.send(std::move(request));
    ++sent;
  }
  logging::info("PIGEON: {}\u2026 \u2014 {} of {} chunk(s) sent{}",
                {LogValue::of_text(pigeon_short(job.hash)), LogValue::of_unsigned(sent), LogValue::of_unsigned(slots.size()),
                 LogValue::of_text(job.wanted ? " (repair)" : "")});
}

}  // namespace qorvat::app::sync
