// The search worker: a typed handle to the address of one of its owner's devices.

#include <cstring>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/zemk/phonebook_client/fleet_identity.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"

namespace qorvat::network {
namespace {

using logging::info;

// 16 address bytes: an IPv4-mapped address is the IPv4 address.
IpAddr ip_of(const std::uint8_t* sixteen) {
  Ipv6Octets octets;
  std::memcpy(octets.data(), sixteen, 16);
  return IpAddr::v6(octets).normalized();
}

// The hit an address record gives, when its address is usable.
std::optional<SearchHit> hit_of(const ::zemk::PhonebookRecord& record) {
  namespace f = ::zemk::record_field;
  const IpAddr ip = ip_of(record.data() + f::kAddressIp);
  const auto port = static_cast<std::uint16_t>(record[f::kAddressPort] | (record[f::kAddressPort + 1] << 8));
  if (ip.is_unspecified() || port == 0) return std::nullopt;
  SearchHit hit;
  hit.addr = SocketAddr{ip, port, 0, 0};
  const IpAddr lan = ip_of(record.data() + f::kAddressLan);
  if (!lan.is_unspecified()) hit.lan_ip = lan;
  std::memcpy(hit.device_key.data(), record.data() + f::kAddressDevice, 32);
  return hit;
}

// The first row of the handle in the local store seen less than seven days ago.
SearchResult from_local_store(zemk::PeerStore& store, const Key32& hash) {
  const std::int64_t now = store.time().now_ticks();
  auto locked = store.lock();
  const auto& rows = locked.rows();
  for (std::size_t i = zemk::peer_store_find(rows, hash); i < rows.size() && rows[i].record.handle_proof == hash;
       ++i) {
    if (!zemk::peer_seen_recently(now, rows[i].seen)) continue;
    const wire::PeerRecord& r = rows[i].record;
    return SearchHit{{}, r.addr, hash, r.device_key, r.lan};
  }
  return SearchNotFound{};
}

}  // namespace

SearchResult search_handle(const std::string& handle, zemk::PeerStore& store, const Key32& hash,
                           const LookupEnv& env) {
  auto fleet = fetch_fleet_identity(env.endpoint, hash, *env.clock);
  if (!fleet) {
    info("Network: chain fetch failed ({}) \xE2\x80\x94 trying local store as an unverified fallback",
         {logging::LogValue::of_text(fleet.error())});
    SearchResult local = from_local_store(store, hash);
    if (auto* hit = std::get_if<SearchHit>(&local)) hit->handle = handle;
    return local;
  }
  if (!fleet->present || fleet->members.empty()) return SearchNotFound{};
  auto named = [&](SearchHit hit) {
    hit.handle = handle;
    hit.handle_hash = hash;
    return hit;
  };
  for (const Key32& device : fleet->members) {
    auto fetched = env.runtime->block_on(phonebook_get(env.endpoint, device));
    if (!fetched) continue;
    if (auto hit = hit_of(fetched->record)) return named(std::move(*hit));
  }
  SearchHit none;
  none.addr = SocketAddr::v4({0, 0, 0, 0}, 0);
  none.device_key = fleet->members.front();
  return named(std::move(none));
}

std::shared_ptr<zemk::PeerStore> wait_for_peer_store(const PeerStoreSlot& slot, base::Clock& clock) {
  for (;;) {
    if (auto store = slot.get()) return store;
    clock.sleep_for(std::chrono::milliseconds(100));
  }
}

void search_worker_main(base::Receiver<std::string> requests, base::Sender<SearchResult> results,
                        std::shared_ptr<PeerStoreSlot> peer_store_slot, LookupEnv env) {
  info("Network: Search worker initialized");
  while (auto handle = requests.recv()) {
    info("Network: Searching for a handle...");
    const Key32 hash = env.hash(*handle);
    auto store = wait_for_peer_store(*peer_store_slot, *env.clock);
    SearchResult result = search_handle(*handle, *store, hash, env);
    (void)results.send(std::move(result));
  }
}

}  // namespace qorvat::network
