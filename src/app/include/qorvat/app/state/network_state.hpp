#pragma once
// What the network start-up at init leaves in the application: the port of all
// peer traffic, the handle lookup service, the peer store, the worker result
// channels whose receivers the drain empties, and the network thread's request
// senders and events.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/handle_query/inbox_drain.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/status/peer_socket.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/types/ceremony_result.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "qorvat/types/era_keys.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/app/attachments/attach_records.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "qorvat/app/chain_sync/chain_sync_open.hpp"
#include "qorvat/app/history/history_pages.hpp"
#include "qorvat/app/pigeons/pigeon_state.hpp"
#include "qorvat/app/pigeons/spool_resume.hpp"

namespace qorvat::app {

// Both ends of one unbounded result channel: senders are cloned into the jobs
// and threads that report, the UI thread keeps the receiver.
template <class T>
struct ResultChannel {
  base::Sender<T> tx;
  base::Receiver<T> rx;

  static ResultChannel make() {
    auto [t, r] = base::channel<T>();
    return ResultChannel{std::move(t), std::move(r)};
  }
};

// What a job reports on a channel whose subsystem has not given it a record of
// its own yet.
struct WorkerReport {
  std::string text;
};

// What avatar work reports: whose (ours, or a friend's by identity key), the
// decoded picture when there is one and the preferred name when one came.
struct AvatarReport {
  std::expected<avatar::Avatar, avatar::AvatarFailure> pixels;
  std::optional<std::array<std::uint8_t, 32>> peer;
  std::optional<std::string> name;
};

// A consensus of outside time sources: the exchanges it was built from (maybe
// none), consensus time minus our wall clock and its half-width (Orven ticks),
// our wall-clock time when it was taken, and the provider's two source counts.
struct ClockConsensus {
  std::vector<network::ClockSample> samples;
  std::int64_t offset = 0;
  std::int64_t uncertainty = 0;
  std::uint64_t measured_at = 0;
  std::uint64_t sources_used = 0;
  std::uint64_t sources_total = 0;
  friend bool operator==(const ClockConsensus&, const ClockConsensus&) = default;
};

// A clock-consensus verdict: the consensus, or why there is none.
using ClockVerdict = std::expected<ClockConsensus, std::string>;

inline constexpr std::string_view kNoVorskTime = "vorsk-time not available on this platform";

// Asks for a clock verdict; this platform has no consensus source, so the error
// is posted at once and the loop woken for it. Never blocks.
void request_clock_consensus(base::Sender<ClockVerdict> verdicts, const base::EventWake& wake);

// The nineteen worker result channels, in the order init creates them.
struct WorkerChannels {
  // Out of line: making and ending the channels is code enough that each file
  // that makes them should not get a copy of its own.
  WorkerChannels();
  ~WorkerChannels();

  ResultChannel<types::ClutchKeygenResult> keygen = ResultChannel<types::ClutchKeygenResult>::make();
  ResultChannel<types::ClutchEncapResult> kem_encapsulation = ResultChannel<types::ClutchEncapResult>::make();
  ResultChannel<types::CeremonyResult> ceremony_completion = ResultChannel<types::CeremonyResult>::make();
  ResultChannel<types::ClutchDecapResult> kem_decapsulation = ResultChannel<types::ClutchDecapResult>::make();
  ResultChannel<AvatarReport> avatars = ResultChannel<AvatarReport>::make();
  ResultChannel<BlobStoreResult> blob_stores = ResultChannel<BlobStoreResult>::make();
  ResultChannel<sync::LandingReport> pigeon_reassembly = ResultChannel<sync::LandingReport>::make();
  ResultChannel<sync::PreparedPigeon> sibling_drops = ResultChannel<sync::PreparedPigeon>::make();
  ResultChannel<PreparedAttachment> attachment_preparation = ResultChannel<PreparedAttachment>::make();
  ResultChannel<PreviewResult> previews = ResultChannel<PreviewResult>::make();
  ResultChannel<ViewerDecodeResult> image_viewer = ResultChannel<ViewerDecodeResult>::make();
  ResultChannel<sync::FleetTaskReport> service_tasks = ResultChannel<sync::FleetTaskReport>::make();
  ResultChannel<sync::HistoryPageResult> history_pages = ResultChannel<sync::HistoryPageResult>::make();
  ResultChannel<sync::ChainSyncResult> chain_sync = ResultChannel<sync::ChainSyncResult>::make();
  ResultChannel<crypto::ChainDecryptResult> chain_decryption = ResultChannel<crypto::ChainDecryptResult>::make();
  ResultChannel<crypto::ChainEncryptResult> chain_encryption = ResultChannel<crypto::ChainEncryptResult>::make();
  ResultChannel<sync::FleetTaskReport> service_tasks_2 = ResultChannel<sync::FleetTaskReport>::make();
  ResultChannel<ClockVerdict> clock_verdicts = ResultChannel<ClockVerdict>::make();
  ResultChannel<std::vector<network::BindAttempt>> inbox = ResultChannel<std::vector<network::BindAttempt>>::make();
  // Not one of the nineteen: the blob census probes' signal that states arrived.
  ResultChannel<UiWake> blob_presence = ResultChannel<UiWake>::make();
  // Not one of the nineteen: history pages built for a device that asked.
  ResultChannel<sync::ServedPage> served_pages = ResultChannel<sync::ServedPage>::make();
  // Not one of the nineteen: the spools an earlier run left, found on the spool writer.
  ResultChannel<std::vector<sync::FoundSpool>> found_spools = ResultChannel<std::vector<sync::FoundSpool>>::make();
  // Not one of the nineteen: chunks written into their spools on the spool writer.
  ResultChannel<sync::SlotWritten> slot_writes = ResultChannel<sync::SlotWritten>::make();
  // Not one of the nineteen: the era step's material, made on the braid worker.
  ResultChannel<types::EraEphemeralsResult> era_ephemerals = ResultChannel<types::EraEphemeralsResult>::make();
};

// Binds the peer port (the fixed ports in order, else any): a test lists its own ports.
using PeerPortBinder = std::function<std::expected<network::status::BoundPeerPort, std::string>()>;
// Starts the network thread on the bound socket.
using NetworkStarter =
    std::function<network::status::NetworkThread(network::status::NetworkStart start, base::UniqueFd socket)>;

// The handle query's worker set-up; none: the service is not started.
using LookupEnvMaker = std::function<std::optional<network::QueryWorkerEnv>()>;
// Starts the port-mapping probe's thread with its cancel flag and the bound port.
using PortmapStarter = std::function<std::thread(std::shared_ptr<std::atomic<bool>> cancel, std::uint16_t port)>;

// The peer UDP socket, shared: the query worker keeps a reference, the network
// thread takes its own when it starts. The socket lives while either holds it.
struct PeerSocketHolder {
  std::mutex mu;
  std::shared_ptr<base::UniqueFd> socket;

  std::shared_ptr<base::UniqueFd> share() {
    std::lock_guard lock(mu);
    return socket;
  }
};

// The handle lookup service with what its workers point at; the service goes
// first, so its workers have ended before the rest is dropped.
struct HandleLookup {
  std::shared_ptr<services::Services> services;
  std::shared_ptr<network::LocalIp> local_ip;
  std::shared_ptr<PeerSocketHolder> socket = std::make_shared<PeerSocketHolder>();
  std::unique_ptr<network::HandleQuery> query;
};

// A thread joined when it is dropped; whoever drops it has first closed what
// the thread waits on.
class JoinedThread {
 public:
  JoinedThread() = default;
  explicit JoinedThread(std::thread t) : thread_(std::move(t)) {}
  JoinedThread(JoinedThread&&) = default;
  JoinedThread& operator=(JoinedThread&& other) noexcept {
    join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~JoinedThread() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

struct NetworkFields {
  // Declared first so they are joined last, once the channels below are closed.
  JoinedThread network_thread;

  // The handle lookup service; none without the discovery service's clients
  // (its workers cannot ask the service).
  HandleLookup lookup;
  // The port all peer traffic uses, once bound (0 before).
  std::uint16_t peer_port = 0;
  std::shared_ptr<network::zemk::PeerStore> peer_store;
  std::optional<WorkerChannels> worker_channels;
  // The presence of blobs on this device changed: the scan of what our other
  // devices lack is due (set by the census drain, taken by that scan).
  bool replication_due = false;
  // The network thread's request senders and its events; none when it did not start.
  std::optional<network::status::NetworkRequestSenders> network_requests;
  std::optional<network::status::StatusReceiver> network_events;

  // The sibling device keys pinged so far: the first ping to each asks for a pushed pong.
  std::set<std::array<std::uint8_t, 32>> pinged_sibling_keys;
  // The network tick armed the Wi-Fi Direct open house (some friend stranded).
  bool open_house_armed = false;
  // The cancel flag of the port-mapping probe started last, and its thread
  // (which ends by itself).
  std::shared_ptr<std::atomic<bool>> portmap_cancel;
  JoinedThread portmap_thread;

  // "v{version} · {commit} · {os} {arch}", which pongs to our own devices carry;
  // set by the program before init (none: no build text is sent).
  std::optional<std::string> build_description;

  // Seams of the start-up (the program's defaults unless a test sets them).
  PeerPortBinder peer_port_binder;
  NetworkStarter network_starter;
  LookupEnvMaker lookup_env;
  PortmapStarter portmap_starter;
};

}  // namespace qorvat::app
