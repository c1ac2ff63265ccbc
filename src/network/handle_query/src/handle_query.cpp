// The handle lookup service: its channels, slots and two workers.

#include "qorvat/network/handle_query/handle_query.hpp"

#include <utility>

namespace qorvat::network {

// The slots and the gossip queue are shared with the workers through `env`, so they are filled in
// before a thread starts. Each channel is then split: this object keeps the request senders and
// result receivers, the threads own the opposite ends.
HandleQuery::HandleQuery(QueryWorkerEnv env, std::shared_ptr<void> socket, std::uint16_t port)
    : socket_(std::move(socket)) {
  port_slot_->set(port);
  env.port_slot = port_slot_;
  env.peer_store_slot = peer_store_slot_;
  env.handle_proof_slot = handle_proof_slot_;
  env.party_seed_slot = party_seed_slot_;
  env.gossip = gossip_;
  auto [qtx, qrx] = base::channel<QueryRequest>();
  auto [rtx, rrx] = base::channel<QueryResult>();
  auto [stx, srx] = base::channel<std::string>();
  auto [htx, hrx] = base::channel<SearchResult>();
  query_tx_.emplace(std::move(qtx));
  query_rx_.emplace(std::move(rrx));
  search_tx_.emplace(std::move(stx));
  search_rx_.emplace(std::move(hrx));
  // Copied before `env` is moved into the query thread; the search thread needs its own.
  LookupEnv lookup = env.lookup;
  query_thread_ = std::thread(query_worker_main, std::move(qrx), std::move(rtx), std::move(env));
  search_thread_ = std::thread(search_worker_main, std::move(srx), std::move(htx), peer_store_slot_, std::move(lookup));
}

// Sets up the same channels but starts no thread. The caller gets the worker ends and plays the
// workers' part itself.
std::pair<std::unique_ptr<HandleQuery>, HandleQuery::WorkerEnds> HandleQuery::without_workers(std::uint16_t port) {
  std::unique_ptr<HandleQuery> q(new HandleQuery());
  q->port_slot_->set(port);
  auto [qtx, qrx] = base::channel<QueryRequest>();
  auto [rtx, rrx] = base::channel<QueryResult>();
  auto [stx, srx] = base::channel<std::string>();
  auto [htx, hrx] = base::channel<SearchResult>();
  q->query_tx_.emplace(std::move(qtx));
  q->query_rx_.emplace(std::move(rrx));
  q->search_tx_.emplace(std::move(stx));
  q->search_rx_.emplace(std::move(hrx));
  return {std::move(q), WorkerEnds{std::move(qrx), std::move(rtx), std::move(srx), std::move(htx)}};
}

// False means the queue is full and the address was dropped; the caller is not blocked until the
// worker catches up.
bool AddressGossip::offer(const SocketAddr& addr) {
  std::lock_guard lock(mu_);
  if (queued_.size() >= cap_) return false;
  queued_.push_back(addr);
  return true;
}

std::vector<SocketAddr> AddressGossip::take() {
  std::lock_guard lock(mu_);
  // Swaps in an empty list under the lock, so each queued address is handed out once and the
  // capacity is free again.
  return std::exchange(queued_, {});
}

HandleQuery::~HandleQuery() {
  // Closing the request channels ends each worker after its current request.
  query_tx_.reset();
  // Both channels are closed before either join, so the two workers wind down at the same time.
  search_tx_.reset();
  // An object from without_workers has no threads, and joining one that is not joinable would
  // throw.
  if (query_thread_.joinable()) query_thread_.join();
  if (search_thread_.joinable()) search_thread_.join();
}

void handle_proof_check(std::string handle, std::optional<Key32> session_proof, base::Sender<bool> answer,
                        std::function<void()> wake, const HandleHasher& hash) {
  // Without a session proof the answer is false and the handle is not hashed at all.
  const bool same = session_proof && hash(handle) == *session_proof;
  (void)answer.send(same);
  // Called after the answer is sent, so a receiver that is woken finds it in the channel.
  if (wake) wake();
}

}  // namespace qorvat::network
