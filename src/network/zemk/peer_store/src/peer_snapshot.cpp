/*
 * Turns peer rows into a signed document in the device vault and back into rows of a peer store.
 * On the way out, both the waiting loop and the single pass take a request, swap it for the newest
 * one queued, encode it and put the bytes under the request's entry key. On the way in, the entry
 * is decoded, filtered in a scratch store and then merged into the shared one. Records are
 * verified in both directions, so the loader does not depend on what the writer let through.
 */
#include "qorvat/network/zemk/peer_store/peer_snapshot.hpp"

#include <variant>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::zemk {

namespace {

using logging::LogValue;

using logging::info;

}  // namespace

Key32 peer_snapshot_digest() { return primitives::blake3(base::as_bytes("QORVAT_PEERSTORE_SNAPSHOT_v1")); }

PeerSnapshot encode_peer_snapshot(std::span<const StoredPeer> rows, const primitives::Ed25519KeyPair& signer,
                                  std::int64_t time) {
  wire::PbResp resp;
  resp.head.timestamp = time;
  resp.head.signer = signer.public_key();
  resp.head.provenance = peer_snapshot_digest();
  // The signature is made over the provenance digest, so the digest has to be assigned first.
  resp.head.signature = signer.sign(resp.head.provenance);
  for (const StoredPeer& row : rows) {
    // Only the record is copied; the row's last-seen time stays behind, and the loader has to
    // stamp a new one.
    if (wire::verify_peer_record(row.record)) resp.peers.push_back(row.record);
  }
  return PeerSnapshot{wire::to_qxd_bytes(resp), resp.peers.size()};
}

namespace {

// Writes one request and logs the outcome; the request is dropped on return.
void persist_request(PeerStorePersistRequest request, base::Clock& clock) {
  const PeerSnapshot snapshot = encode_peer_snapshot(request.rows, request.signer, qxd::OrvenTime::now(clock));
  const base::Bytes& doc = snapshot.doc;
  // Returning before the put leaves the entry already in the vault as it was, instead of replacing
  // it with nothing.
  if (doc.empty()) {
    info("PHONEBOOK: encode failed, not persisting: {}", {LogValue::of_text("phonebook encode produced no bytes")});
    return;
  }
  // A failed write is only logged, and its request is not queued again.
  if (auto put = request.vault->put(request.entry_key, doc); !put) {
    info("PHONEBOOK: persist failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
    return;
  }
  info("PHONEBOOK: persisted ({} rows, {} bytes)",
       {LogValue::of_unsigned(snapshot.rows), LogValue::of_unsigned(doc.size())});
}

// `first`, or the newest request queued behind it; the older ones are dropped and wiped.
PeerStorePersistRequest newest_from(PeerStorePersistRequest first, base::Receiver<PeerStorePersistRequest>& requests) {
  while (auto newer = requests.try_recv()) first = std::move(*newer);
  // With A, B and C queued, B replaces A and C replaces B, so only C is written.
  return first;
}

}  // namespace

// Requests posted during a slow write wait in the channel and shrink to one on the next turn.
void peer_store_persist_worker(base::Receiver<PeerStorePersistRequest>& requests, base::Clock& clock) {
  while (auto first = requests.recv()) persist_request(newest_from(std::move(*first), requests), clock);
}

bool peer_store_persist_queued(base::Receiver<PeerStorePersistRequest>& requests, base::Clock& clock) {
  auto first = requests.try_recv();
  if (!first) return false;
  persist_request(newest_from(std::move(*first), requests), clock);
  return true;
}

std::expected<std::size_t, std::string> load_peer_snapshot(PeerStore& store, yelb::DeviceVault& vault,
                                                           const yelb::EntryKey& key) {
  auto unreadable = [](std::string why) -> std::expected<std::size_t, std::string> {
    info("PHONEBOOK: persisted phonebook unreadable, starting fresh: {}", {LogValue::of_text(why)});
    return std::unexpected(std::move(why));
  };
  auto stored = vault.get(key);
  if (!stored) return std::unexpected(yelb::yelb_error_fmt(stored.error()));
  // The outer result tells whether the vault could be read, the inner one whether the entry
  // exists.
  if (!*stored) return std::unexpected(std::string("no stored phonebook"));
  auto message = wire::from_qxd_bytes(**stored);
  if (!message) return unreadable(message.error().text);
  auto* resp = std::get_if<wire::PbResp>(&*message);
  if (!resp) return unreadable("persisted phonebook is not a peer list");

  // Checked and folded apart from the shared store, so its lock is held only for the merge.
  PeerStore checked(store.time(), resp->peers.size());
  {
    auto locked = checked.lock();
    for (PeerRecord& r : resp->peers) {
      // The upsert stamps a record with its own time when that is earlier than now, so one made
      // eight days ago counts as seen eight days ago and is dropped below.
      if (wire::verify_peer_record(r)) peer_store_upsert(locked, std::move(r));
    }
  }
  // The scope above must have ended by now, because this call takes the scratch store's mutex
  // itself and would otherwise wait forever.
  const std::vector<StoredPeer> recent = peer_store_recent(checked);
  {
    auto locked = store.lock();
    for (const StoredPeer& row : recent) peer_store_upsert(locked, row.record);
  }
  info("PHONEBOOK: loaded {} signed record(s) from the vault", {LogValue::of_unsigned(recent.size())});
  return recent.size();
}

}  // namespace qorvat::network::zemk
