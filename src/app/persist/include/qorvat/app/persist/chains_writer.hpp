#pragma once
// The chains persist writer: a thread that stores friendships' chain state off
// the UI thread and holds back the frames that depend on it. A request carries
// one friendship's chains and its gated signals (acknowledgements, chat
// transmissions, ceremony completions); the signals are put on their network
// channels only after the chains are stored, and dropped unsent when the store
// fails. Requests waiting together are one batch: each friendship's newest
// snapshot is stored once, at the place of its latest request, then the
// signals of all its requests are released in posting order. Every stored
// snapshot is reported (friendship id, change counter). Each request holds a
// durable-write ticket, dropped after its batch.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/durable_writes.hpp"
#include "qorvat/network/status/ceremony_requests.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::app {

// A request for the network thread, held with the channel it goes on.
template <class Request>
struct Gated {
  Request request;
  base::Sender<Request> channel;
};

using GatedSignal = std::variant<Gated<network::status::AckSendRequest>, Gated<network::status::ChatSendRequest>,
                                 Gated<network::status::ClutchCompleteRequest>>;

struct ChainsPersistRequest {
  types::FriendshipChains chains;
  std::shared_ptr<yelb::DeviceVault> vault;
  std::vector<GatedSignal> gated;
  base::DurableWrites::Ticket ticket;
};

// A snapshot now on disk: its friendship and the change counter it carried.
struct ChainsStored {
  types::Id32 friendship_id{};
  std::uint64_t change_counter = 0;

  friend bool operator==(const ChainsStored&, const ChainsStored&) = default;
};

// Blobs longer than this are logged with what fills them.
inline constexpr std::size_t kChainsBlobLogBytes = 524'288;

// Encodes the chains and stores them under entry "chains" of the friendship
// id. An encoding failure is a Vault error "chains encode: {}".
std::expected<void, yelb::YelbError> encode_chains_blob(const types::FriendshipChains& chains,
                                                        yelb::DeviceVault& vault);

struct ChainsWriterStart {
  base::Receiver<ChainsPersistRequest> requests;
  base::Sender<ChainsStored> stored;
  // Holds the flag the persist writers share.
  std::shared_ptr<services::Services> services;
  // For the tickets of requests handed back when the writer dies.
  std::shared_ptr<base::DurableWrites> durable;
  std::optional<base::Sender<ChainsPersistRequest>> handed_back;
};

// The thread body; returns once every sender of the requests is gone and the
// channel is empty. An exception outside a store (a signal's channel that
// throws) ends it: it logs at error level, closes its requests and hands what
// it had not stored back, each request under a new ticket.
void chains_persist_writer(ChainsWriterStart start);

// The writer as the application holds it: its thread starts with the first
// post; the report channel lives as long as the application.
class ChainsWriterSlot {
 public:
  ChainsWriterSlot();
  ~ChainsWriterSlot() { stop(); }
  ChainsWriterSlot(const ChainsWriterSlot&) = delete;
  ChainsWriterSlot& operator=(const ChainsWriterSlot&) = delete;

  // Posts the request, starting the writer when none runs. A writer that has
  // died is logged at error level and replaced; what it handed back is posted
  // to the new one ahead of the request. False only when no writer takes it.
  bool post(ChainsPersistRequest request, const std::shared_ptr<services::Services>& services,
            const std::shared_ptr<base::DurableWrites>& durable);
  // Replaces a writer that died, so what it handed back is stored without
  // waiting for the next post (the drain's persist step).
  void revive_if_handed_back(const std::shared_ptr<services::Services>& services,
                             const std::shared_ptr<base::DurableWrites>& durable);
  // The snapshots stored since the last call, in the order they were stored.
  std::vector<ChainsStored> take_stored();
  // Closes the requests: the writer stores what it holds and ends; waits for it.
  void stop();

 private:
  explicit ChainsWriterSlot(std::pair<base::Sender<ChainsStored>, base::Receiver<ChainsStored>> stored);
  ChainsWriterSlot(std::pair<base::Sender<ChainsStored>, base::Receiver<ChainsStored>> stored,
                   std::pair<base::Sender<ChainsPersistRequest>, base::Receiver<ChainsPersistRequest>> handed_back);
  void start(const std::shared_ptr<services::Services>& services, const std::shared_ptr<base::DurableWrites>& durable);
  bool revive(const std::shared_ptr<services::Services>& services, const std::shared_ptr<base::DurableWrites>& durable);

  std::optional<base::Sender<ChainsPersistRequest>> requests_;
  std::thread thread_;
  base::Sender<ChainsStored> stored_tx_;
  base::Receiver<ChainsStored> stored_rx_;
  base::Sender<ChainsPersistRequest> handed_back_tx_;
  base::Receiver<ChainsPersistRequest> handed_back_rx_;
};

}  // namespace qorvat::app
