#include "qorvat/network/zemk/peer_snapshot.hpp"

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
  resp.head.signature = signer.sign(resp.head.provenance);
  for (const StoredPeer& row : rows) {
    if (wire::verify_peer_record(row.record)) resp.peers.push_back(row.record);
  }
  return PeerSnapshot{wire::to_qxd_bytes(resp), resp.peers.size()};
}

void peer_store_persist_worker(base::Receiver<PeerStorePersistRequest>& requests, base::Clock& clock) {
  while (auto first = requests.recv()) {
    PeerStorePersistRequest request = std::move(*first);
    while (auto newer = requests.try_recv()) request = std::move(*newer);  // the older copy is dropped and wiped

    const PeerSnapshot snapshot = encode_peer_snapshot(request.rows, request.signer, qxd::OrvenTime::now(clock));
    const base::Bytes& doc = snapshot.doc;
    if (doc.empty()) {
      info("PHONEBOOK: encode failed, not persisting: {}", {LogValue::of_text("phonebook encode produced no bytes")});
      continue;
    }
    if (auto put = request.vault->put(request.entry_key, doc); !put) {
      info("PHONEBOOK: persist failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
      continue;
    }
    info("PHONEBOOK: persisted ({} rows, {} bytes)",
         {LogValue::of_unsigned(snapshot.rows), LogValue::of_unsigned(doc.size())});
  }
}

PeerStorePersister::~PeerStorePersister() {
  sender_.reset();
  if (worker_.joinable()) worker_.join();
}

void PeerStorePersister::post(PeerStorePersistRequest request) {
  if (!sender_) {
    auto [tx, rx] = base::channel<PeerStorePersistRequest>();
    sender_ = std::move(tx);
    worker_ = std::thread([rx = std::move(rx), &clock = clock_]() mutable { peer_store_persist_worker(rx, clock); });
  }
  (void)sender_->send(std::move(request));
}

std::expected<std::size_t, std::string> load_peer_snapshot(PeerStore& store, yelb::DeviceVault& vault,
                                                           const yelb::EntryKey& key) {
  auto unreadable = [](std::string why) -> std::expected<std::size_t, std::string> {
    info("PHONEBOOK: persisted phonebook unreadable, starting fresh: {}", {LogValue::of_text(why)});
    return std::unexpected(std::move(why));
  };
  auto stored = vault.get(key);
  if (!stored) return unreadable(yelb::yelb_error_fmt(stored.error()));
  if (!*stored) return 0;  // nothing persisted yet
  auto message = wire::from_qxd_bytes(**stored);
  if (!message) return unreadable(message.error().text);
  auto* resp = std::get_if<wire::PbResp>(&*message);
  if (!resp) return unreadable("persisted phonebook is not a peer list");
  std::size_t loaded = 0;
  {
    auto locked = store.lock();
    for (PeerRecord& r : resp->peers) {
      if (!wire::verify_peer_record(r)) continue;
      peer_store_upsert(locked, std::move(r));
      ++loaded;
    }
  }
  info("PHONEBOOK: loaded {} signed record(s) from the vault", {LogValue::of_unsigned(loaded)});
  return loaded;
}

bool PeerSnapshotPoster::tick(base::Clock::Monotonic now, PeerStore* store, std::shared_ptr<yelb::DeviceVault> vault,
                              const primitives::Ed25519KeyPair* signer, const yelb::EntryKey& key,
                              PeerStorePersister& persister) {
  if (!changed()) return false;
  if (last_post_ && now - *last_post_ < kSpacing) return false;
  changed_.store(false, std::memory_order_relaxed);
  last_post_ = now;
  if (!store || !vault || !signer) return false;
  PeerStorePersistRequest request{{}, std::move(vault), *signer, key};
  request.rows = store->lock().rows();
  persister.post(std::move(request));
  return true;
}

bool PeerSnapshotPoster::load_once(PeerStore* store, yelb::DeviceVault* vault, bool have_identity,
                                   const yelb::EntryKey& key) {
  if (loaded_ || !store || !vault || !have_identity) return false;
  loaded_ = true;
  (void)load_peer_snapshot(*store, *vault, key);
  return true;
}

}  // namespace qorvat::network::zemk
