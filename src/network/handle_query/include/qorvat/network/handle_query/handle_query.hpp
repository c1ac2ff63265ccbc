#pragma once
// The handle lookup service: two worker threads and what the UI talks to them
// through. The query worker announces this device for an identity, decides
// whether the handle is ours, someone else's or open, seals the session, binds
// the device vault and loads the identity's state; it also answers probes of a
// typed handle. The search worker turns a typed handle into the address of one
// of its owner's devices.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/file_system.hpp"
#include "qorvat/network/handle_query/attested_load.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network {

using Key32 = std::array<std::uint8_t, 32>;

// The memory-hard handle hash (oxq::hash_handle in the program; tests pass a
// cheap stand-in).
using HandleHasher = std::function<Key32(std::string_view handle)>;
HandleHasher memory_hard_handle_hash();

// The key material that names an identity on this device.
struct SessionRoots {
  Key32 party_seed{};
  Key32 identity_seed{};
  Key32 handle_proof{};
  friend bool operator==(const SessionRoots&, const SessionRoots&) = default;
};
// party_seed = identity_seed = handle_seed(handle), handle_proof = hash(handle).
SessionRoots session_roots_of(std::string_view handle, const HandleHasher& hash);

struct AttestHandle {
  std::string handle;
};
struct AttestRoots {
  SessionRoots roots;
};
struct ResumeRoots {
  SessionRoots roots;
};
struct Probe {
  std::string handle;
};
using QueryRequest = std::variant<AttestHandle, AttestRoots, ResumeRoots, Probe>;

enum class ProbeVerdict : std::uint8_t { Fresh, Member, JoinOurs, Taken, DeviceBusy };
const char* probe_verdict_name(ProbeVerdict v);

struct Attested {
  std::shared_ptr<const AttestedLoad> load;
};
struct Claimed {
  wire::PeerRecord record;
};
struct Probed {
  ProbeVerdict verdict = ProbeVerdict::Fresh;
  SessionRoots roots;
};
// What the launch screen answers differently: this device is missing from its
// identity's fleet, or another identity's fleet holds it.
enum class FailedKind : std::uint8_t { other, not_in_fleet, device_owned };
struct Failed {
  std::string text;
  FailedKind kind = FailedKind::other;
};
struct DeviceLocked {};
using QueryResult = std::variant<Attested, Claimed, Probed, Failed, DeviceLocked>;

struct SearchHit {
  std::string handle;
  SocketAddr addr;
  Key32 handle_hash{};
  Key32 device_key{};
  std::optional<IpAddr> lan_ip;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};
struct SearchNotFound {
  friend bool operator==(const SearchNotFound&, const SearchNotFound&) = default;
};
struct SearchError {
  std::string text;
  friend bool operator==(const SearchError&, const SearchError&) = default;
};
using SearchResult = std::variant<SearchHit, SearchNotFound, SearchError>;

// A mutex around an optional shared value: the peer store, filled by init
// right after the workers start.
template <class T>
struct Slot {
  mutable std::mutex mu;
  T value{};
  T get() const {
    std::lock_guard lock(mu);
    return value;
  }
  void set(T v) {
    std::lock_guard lock(mu);
    value = std::move(v);
  }
};
using PeerStoreSlot = Slot<std::shared_ptr<zemk::PeerStore>>;

// Addresses of peers we reach, passed on by the application for the query
// worker. Bounded: an offer to a full queue drops the address, so the giver
// never waits.
inline constexpr std::size_t kAddressGossipCap = 64;
class AddressGossip {
 public:
  explicit AddressGossip(std::size_t cap = kAddressGossipCap) : cap_(cap) {}
  // False when the queue was full and the address was dropped.
  bool offer(const SocketAddr& addr);
  std::vector<SocketAddr> take();

 private:
  std::mutex mu_;
  std::vector<SocketAddr> queued_;
  std::size_t cap_;
};

// The peer store once it is in its slot, looking every 100 ms.
std::shared_ptr<zemk::PeerStore> wait_for_peer_store(const PeerStoreSlot& slot, base::Clock& clock);

// What both workers run on.
struct LookupEnv {
  service_client::ZemkEndpoint endpoint;
  service_client::ProcessRuntime* runtime = nullptr;
  base::Clock* clock = &base::system_clock();
  HandleHasher hash;
};

// What the query worker needs besides.
struct QueryWorkerEnv {
  LookupEnv lookup;
  zemk::BootstrapEnv bootstrap;
  services::Services* services = nullptr;
  base::FileSystem* files = nullptr;  // the session file's
  ::zemk::DeviceSigner keys = ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(Key32{}));
  // Pinned as the device id when the vault is bound: the id of the vault the
  // program opened.
  yelb::DeviceId device_id{};
  std::shared_ptr<Slot<std::uint16_t>> port_slot;
  std::shared_ptr<PeerStoreSlot> peer_store_slot;
  std::shared_ptr<Slot<std::optional<Key32>>> handle_proof_slot;
  std::shared_ptr<Slot<std::optional<Key32>>> party_seed_slot;
  std::shared_ptr<AddressGossip> gossip;
  avatar::Av1Decoder* decoder = nullptr;  // the own avatar's; null: the system's
};

// One search once the handle's hash is known: the fleet's first device with a
// usable address, the local store when the service cannot be asked.
SearchResult search_handle(const std::string& handle, zemk::PeerStore& store, const Key32& hash, const LookupEnv& env);

void query_worker_main(base::Receiver<QueryRequest> requests, base::Sender<QueryResult> results, QueryWorkerEnv env);
void search_worker_main(base::Receiver<std::string> requests, base::Sender<SearchResult> results,
                        std::shared_ptr<PeerStoreSlot> peer_store_slot, LookupEnv env);

// The service the application holds. Dropping it closes the request channels;
// each worker ends after its current request.
class HandleQuery {
 public:
  // Starts both workers; init then places its peer store with set_peer_store.
  HandleQuery(QueryWorkerEnv env, std::shared_ptr<void> socket, std::uint16_t port);
  ~HandleQuery();
  HandleQuery(const HandleQuery&) = delete;
  HandleQuery& operator=(const HandleQuery&) = delete;

  // The workers' ends of the channels, for whoever answers in their place.
  struct WorkerEnds {
    base::Receiver<QueryRequest> queries;
    base::Sender<QueryResult> answers;
    base::Receiver<std::string> searches;
    base::Sender<SearchResult> search_answers;
  };
  // The service with its channels and slots but no worker threads: the caller
  // answers through the ends (tests script the workers this way).
  static std::pair<std::unique_ptr<HandleQuery>, WorkerEnds> without_workers(std::uint16_t port);

  void set_peer_store(std::shared_ptr<zemk::PeerStore> store) { peer_store_slot_->set(std::move(store)); }
  std::shared_ptr<zemk::PeerStore> peer_store() const { return peer_store_slot_->get(); }

  base::Sender<QueryRequest>& query_tx() { return *query_tx_; }
  base::Receiver<QueryResult>& query_rx() { return *query_rx_; }
  base::Sender<std::string>& search_tx() { return *search_tx_; }
  base::Receiver<SearchResult>& search_rx() { return *search_rx_; }

  std::optional<Key32> handle_proof() const { return handle_proof_slot_->get(); }
  // Records the handle proof of an attested identity (the worker records its own).
  void record_handle_proof(const Key32& proof) { handle_proof_slot_->set(proof); }
  std::optional<Key32> party_seed() const { return party_seed_slot_->get(); }
  std::uint16_t port() const { return port_slot_->get(); }

  // Passes a reachable peer's address on to the query worker; false when its
  // queue was full and the address was dropped. Never waits.
  bool gossip_address(const SocketAddr& addr) { return gossip_->offer(addr); }
  AddressGossip& gossip() { return *gossip_; }

 private:
  HandleQuery() = default;

  std::shared_ptr<Slot<std::uint16_t>> port_slot_ = std::make_shared<Slot<std::uint16_t>>();
  std::shared_ptr<PeerStoreSlot> peer_store_slot_ = std::make_shared<PeerStoreSlot>();
  std::shared_ptr<Slot<std::optional<Key32>>> handle_proof_slot_ = std::make_shared<Slot<std::optional<Key32>>>();
  std::shared_ptr<Slot<std::optional<Key32>>> party_seed_slot_ = std::make_shared<Slot<std::optional<Key32>>>();
  std::shared_ptr<AddressGossip> gossip_ = std::make_shared<AddressGossip>();
  std::shared_ptr<void> socket_;
  std::optional<base::Sender<QueryRequest>> query_tx_;
  std::optional<base::Receiver<QueryResult>> query_rx_;
  std::optional<base::Sender<std::string>> search_tx_;
  std::optional<base::Receiver<SearchResult>> search_rx_;
  std::thread query_thread_;
  std::thread search_thread_;
};

// The handle's port for callers without a HandleQuery.
inline constexpr std::uint16_t kDefaultUdpPort = 4383;

// The typed handle's hash against the session's handle proof: true only when
// they are equal. Answers once on `answer` (a closed channel is ignored) and
// then calls `wake` when given. Runs on the caller's thread.
void handle_proof_check(std::string handle, std::optional<Key32> session_proof, base::Sender<bool> answer,
                        std::function<void()> wake, const HandleHasher& hash);

}  // namespace qorvat::network
