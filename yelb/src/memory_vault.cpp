/*
 * Serves vault requests from an in-memory map on a thread of its own, with planned faults that can
 * fail, hold or swallow a request. Requests come in through the mailbox, are recorded, matched
 * against the faults and answered over the reply sender each one carries. The MemoryVault object
 * and its thread share one Shared block, guarded by its mutex except for the atomic stop flag; the
 * store has its own lock. A held request stays unapplied and unanswered until release_held().
 */
#include "yelb/memory_vault.hpp"

#include <atomic>
#include <chrono>
#include <type_traits>
#include <variant>

#include "base/thread.hpp"

namespace yelb {

// --- store ----------------------------------------------------------------------------------------

std::optional<base::Bytes> MemoryStore::get(const EntryKey& key) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

// The list goes in under one lock, so a single get or snapshot sees none or all of it. Writes run
// in order: for a repeated key the last one wins. A write without a value deletes, and deleting an
// absent key does nothing. commits_ rises by one per call, whatever the length of the list.
void MemoryStore::apply(const std::vector<VaultWrite>& writes) {
  std::lock_guard lock(mu_);
  for (const auto& w : writes) {
    if (w.value) {
      entries_[w.key] = *w.value;
    } else {
      entries_.erase(w.key);
    }
  }
  ++commits_;
}

// Same effect as the copying overload, but the value bytes are moved into the map, so the caller's
// writes are spent afterwards.
void MemoryStore::apply(std::vector<VaultWrite>&& writes) {
  std::lock_guard lock(mu_);
  for (auto& w : writes) {
    if (w.value) {
      entries_[w.key] = std::move(*w.value);
    } else {
      entries_.erase(w.key);
    }
  }
  ++commits_;
}

std::map<EntryKey, base::Bytes> MemoryStore::snapshot() const {
  std::lock_guard lock(mu_);
  return entries_;
}

std::size_t MemoryStore::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

std::uint64_t MemoryStore::commits() const {
  std::lock_guard lock(mu_);
  return commits_;
}

// --- service -----------------------------------------------------------------------------------------

struct MemoryVault::Shared {
  mutable std::mutex mu;
  std::deque<Fault> faults;
  std::vector<VaultRequest> held;
  std::vector<SeenRequest> seen;
  // Counts failed and held requests too, but not one that vanishes or one that is dropped at
  // shutdown.
  std::size_t served = 0;
  bool vanished = false;
  bool degraded = false;
  bool recording = true;
  // Atomic because the service loop reads it without taking mu.
  std::atomic<bool> stop{false};
};

namespace {

RequestKind kind_of(const VaultRequest& r) {
  // Depends on RequestKind having the same order as the alternatives of VaultRequest; reordering
  // only one of them would mislabel requests.
  return static_cast<RequestKind>(r.index());
}

// Copies, because the request must still be intact when it is applied after being recorded.
// Requests that write nothing give an empty list.
std::vector<VaultWrite> writes_of(const VaultRequest& r) {
  if (auto* p = std::get_if<PutRequest>(&r)) return {VaultWrite{p->key, p->value}};
  if (auto* d = std::get_if<DeleteRequest>(&r)) return {VaultWrite{d->key, std::nullopt}};
  if (auto* b = std::get_if<BatchRequest>(&r)) return b->writes;
  return {};
}

// The writes of a request, moved out of it.
std::vector<VaultWrite> take_writes(VaultRequest& r) {
  if (auto* p = std::get_if<PutRequest>(&r)) {
    std::vector<VaultWrite> out;
    out.push_back(VaultWrite{p->key, std::move(p->value)});
    return out;
  }
  if (auto* b = std::get_if<BatchRequest>(&r)) return std::move(b->writes);
  // Only a delete, which has no value to move, or a request without writes gets this far.
  return writes_of(r);
}

// The fault that strikes this request, if any.
std::optional<Fault> take_fault(std::deque<Fault>& faults, const VaultRequest& request) {
  const RequestKind kind = kind_of(request);
  const auto* put = std::get_if<PutRequest>(&request);
  // Faults are tried in the order they were planned, and the first match decides. With skip = 2,
  // two matching requests pass and the third is struck. A request that uses up a skip returns at
  // once, so later faults neither strike it nor count it.
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->on != kind) continue;
    // put is null for other kinds, so a fault with a key can match nothing but a put of that key.
    if (it->key && (put == nullptr || put->key != *it->key)) continue;
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    // Moved out before the erase invalidates the iterator. Erasing it means a fault strikes once.
    Fault f = std::move(*it);
    faults.erase(it);
    return f;
  }
  return std::nullopt;
}

// How long the service busy-waits for the next request before it sleeps: a
// caller's next request of the same job usually comes sooner.
constexpr std::chrono::microseconds kServiceSpin{50};

template <class Reply>
void answer(base::OneShotSender<Reply>& tx, Reply reply) {
  (void)std::move(tx).send(std::move(reply));  // a caller that stopped waiting is ignored
}

// A held put or batch: applied, then answered.
void apply_held(MemoryStore& store, VaultRequest& request) {
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, PutRequest> || std::is_same_v<R, DeleteRequest> ||
                      std::is_same_v<R, BatchRequest>) {
          // r refers into request. Taking the writes leaves r.reply in place, so the answer can
          // still be sent afterwards.
          store.apply(take_writes(request));
          answer<WriteReply>(r.reply, {});
        }
      },
      request);
}

}  // namespace

std::pair<std::unique_ptr<MemoryVault>, Mailbox> MemoryVault::start(std::shared_ptr<MemoryStore> store) {
  auto [tx, rx] = base::channel<VaultRequest>();
  auto shared = std::make_shared<Shared>();
  // The thread co-owns the store and the shared block, and the receiving end lives inside the
  // lambda, so it is destroyed with the thread's function.
  std::thread thread = base::spawn_named(
      "yelb-memory", [store, shared, rx = std::move(rx)]() mutable {
        for (;;) {
          auto request = rx.recv(kServiceSpin);
          // The flag is checked after recv, so a request received once stop is set is dropped
          // without being recorded, counted or answered.
          if (!request || shared->stop.load()) return;
          const RequestKind kind = kind_of(*request);
          std::optional<Fault> fault;
          bool degraded = false;
          {
            std::lock_guard lock(shared->mu);
            // Recorded before the fault is chosen, so seen() also lists requests that then fail,
            // are held or vanish.
            if (shared->recording) shared->seen.push_back({kind, writes_of(*request)});
            fault = take_fault(shared->faults, *request);
            // Copied out so that the reply can be sent after mu is released.
            degraded = shared->degraded;
            if (fault && fault->action == Fault::Action::vanish) shared->vanished = true;
            else ++shared->served;
            if (fault && fault->action == Fault::Action::hold) {
              // The reply sender moves along with the request, which keeps the caller waiting.
              // This has to happen under mu, since release_held() empties the same list from
              // another thread.
              shared->held.push_back(std::move(*request));
              continue;
            }
          }
          if (fault && fault->action == Fault::Action::vanish) return;  // drops request and mailbox
          std::visit(
              [&](auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, GetRequest>) {
                  if (fault) answer<GetReply>(r.reply, std::unexpected(fault->text));
                  else answer<GetReply>(r.reply, store->get(r.key));
                } else if constexpr (std::is_same_v<R, GetManyRequest>) {
                  if (fault) {
                    answer<GetManyReply>(r.reply, std::unexpected(fault->text));
                  } else {
                    std::vector<std::optional<base::Bytes>> values;
                    values.reserve(r.keys.size());
                    for (const EntryKey& key : r.keys) values.push_back(store->get(key));
                    answer<GetManyReply>(r.reply, std::move(values));
                  }
                } else if constexpr (std::is_same_v<R, QueryFlagRequest>) {
                  answer<bool>(r.reply, degraded);
                } else if constexpr (std::is_same_v<R, StatsRequest>) {
                  VaultStats s;
                  s.gen = store->commits();
                  // The map keeps no deleted entries, so both counts are equal.
                  s.live = s.live_total = store->size();
                  answer<VaultStats>(r.reply, s);
                } else {
                  if (fault) {
                    // A failing write reports the fault's text and leaves the store untouched.
                    answer<WriteReply>(r.reply, std::unexpected(fault->text));
                  } else {
                    // Applied before the reply goes out, so a caller that has its answer can
                    // already read the write back.
                    store->apply(take_writes(*request));
                    answer<WriteReply>(r.reply, {});
                  }
                }
              },
              *request);
        }
      });
  // The service keeps this sender for its destructor, while the original goes to the caller.
  Mailbox wake = tx;
  auto service = std::unique_ptr<MemoryVault>(
      new MemoryVault(std::move(store), std::move(shared), std::move(wake), std::move(thread)));
  return {std::move(service), std::move(tx)};
}

MemoryVault::MemoryVault(std::shared_ptr<MemoryStore> store, std::shared_ptr<Shared> shared, Mailbox wake,
                         std::thread thread)
    : store_(std::move(store)), shared_(std::move(shared)), wake_(std::move(wake)), thread_(std::move(thread)) {}

MemoryVault::~MemoryVault() {
  // Must come before the wake-up request. In the other order the thread could answer that request,
  // go back to sleep and leave join() waiting.
  shared_->stop.store(true);
  // Any request wakes the thread, which then sees the stop flag.
  auto [tx, rx] = base::oneshot<bool>();
  (void)wake_.send(QueryFlagRequest{std::move(tx)});
  if (thread_.joinable()) thread_.join();
}

void MemoryVault::plan(Fault fault) {
  std::lock_guard lock(shared_->mu);
  shared_->faults.push_back(std::move(fault));
}

std::vector<SeenRequest> MemoryVault::seen() const {
  std::lock_guard lock(shared_->mu);
  return shared_->seen;
}

void MemoryVault::set_recording(bool on) {
  std::lock_guard lock(shared_->mu);
  shared_->recording = on;
}

std::size_t MemoryVault::requests_served() const {
  std::lock_guard lock(shared_->mu);
  return shared_->served;
}

bool MemoryVault::vanished() const {
  std::lock_guard lock(shared_->mu);
  return shared_->vanished;
}

std::size_t MemoryVault::held() const {
  std::lock_guard lock(shared_->mu);
  return shared_->held.size();
}

void MemoryVault::release_held() {
  // The list is taken out under the lock but applied outside it, on the calling thread, so the
  // service keeps running meanwhile. Writes land in the order they were held, after those served
  // in between: a held put can replace a newer value of the same key.
  std::vector<VaultRequest> held;
  {
    std::lock_guard lock(shared_->mu);
    held = std::move(shared_->held);
    // The standard doesn't promise that a moved-from vector is empty.
    shared_->held.clear();
  }
  for (VaultRequest& r : held) apply_held(*store_, r);
}

void MemoryVault::set_degraded(bool degraded) {
  std::lock_guard lock(shared_->mu);
  // Changes only the answer to flag queries; reads and writes carry on as before.
  shared_->degraded = degraded;
}

MemoryVaultHandle open_memory_vault(std::shared_ptr<MemoryStore> store, DeviceVaultOptions options) {
  auto [service, mailbox] = MemoryVault::start(std::move(store));
  // Keep the service as long as the vault is in use: destroying it stops the thread that answers
  // the vault's requests.
  return {std::move(service), DeviceVault::create(std::move(mailbox), std::move(options))};
}

}  // namespace yelb
