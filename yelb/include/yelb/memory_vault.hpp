#pragma once
// An in-memory vault service: a thread that serves a vault mailbox the way the
// storage thread does (reads answered at once, each write request applied as
// one commit), over a MemoryStore that outlives it, so a second service over
// the same store acts as the next start of the program. Faults can be planned
// per request kind: an error reply, the service vanishing (the request is
// dropped unanswered and the mailbox closes: "vault thread gone"), or a held
// write (set aside unanswered while later requests are served, then applied
// and answered by release_held).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "yelb/device_vault.hpp"
#include "yelb/request.hpp"

namespace yelb {

// The durable contents: stored bytes by entry key.
class MemoryStore {
 public:
  std::optional<base::Bytes> get(const EntryKey& key) const;
  // Applies the writes in order as one commit.
  void apply(const std::vector<VaultWrite>& writes);
  void apply(std::vector<VaultWrite>&& writes);  // takes the values over
  std::map<EntryKey, base::Bytes> snapshot() const;
  std::size_t size() const;
  std::uint64_t commits() const;

 private:
  mutable std::mutex mu_;
  std::map<EntryKey, base::Bytes> entries_;
  std::uint64_t commits_ = 0;
};

enum class RequestKind : std::uint8_t { get, put, del, batch, query_flag, stats, get_many };

struct Fault {
  enum class Action : std::uint8_t { error_reply, vanish, hold };
  RequestKind on = RequestKind::batch;
  // Requests of that kind let through before the fault strikes.
  std::size_t skip = 0;
  Action action = Action::error_reply;
  std::string text;  // the error reply's text
  // When set, only a put of this key is struck (and counted for `skip`).
  std::optional<EntryKey> key;

  static Fault error(RequestKind on, std::string text, std::size_t skip = 0) {
    return {on, skip, Action::error_reply, std::move(text), std::nullopt};
  }
  static Fault vanish(RequestKind on, std::size_t skip = 0) { return {on, skip, Action::vanish, {}, std::nullopt}; }
  // Put requests of `key` only: an error reply, or a hold.
  static Fault put_error(EntryKey key, std::string text, std::size_t skip = 0) {
    return {RequestKind::put, skip, Action::error_reply, std::move(text), std::move(key)};
  }
  static Fault put_hold(EntryKey key, std::size_t skip = 0) {
    return {RequestKind::put, skip, Action::hold, {}, std::move(key)};
  }
};

// One request as the service received it (write requests carry their writes).
struct SeenRequest {
  RequestKind kind;
  std::vector<VaultWrite> writes;
};

class MemoryVault {
 public:
  // Starts the service thread over `store`; the mailbox goes to a DeviceVault.
  static std::pair<std::unique_ptr<MemoryVault>, Mailbox> start(std::shared_ptr<MemoryStore> store);
  ~MemoryVault();  // stops the thread (later requests find the mailbox closed)

  // Faults strike in the order they were planned; each strikes once.
  void plan(Fault fault);
  // Everything received so far, in arrival order (while recording, the default).
  std::vector<SeenRequest> seen() const;
  // Off: requests are served without being kept (benchmarks moving many bytes).
  void set_recording(bool on);
  std::size_t requests_served() const;
  bool vanished() const;
  // The writes a hold set aside and not yet released.
  std::size_t held() const;
  // Applies and answers the held writes, in the order they came.
  void release_held();
  void set_degraded(bool degraded);
  const std::shared_ptr<MemoryStore>& store() const { return store_; }

 private:
  struct Shared;
  MemoryVault(std::shared_ptr<MemoryStore> store, std::shared_ptr<Shared> shared, Mailbox wake,
              std::thread thread);

  std::shared_ptr<MemoryStore> store_;
  std::shared_ptr<Shared> shared_;
  Mailbox wake_;
  std::thread thread_;
};

// A DeviceVault over a fresh MemoryVault service, and the service.
struct MemoryVaultHandle {
  std::unique_ptr<MemoryVault> service;
  std::shared_ptr<DeviceVault> vault;
};
MemoryVaultHandle open_memory_vault(std::shared_ptr<MemoryStore> store, DeviceVaultOptions options = {});

}  // namespace yelb
