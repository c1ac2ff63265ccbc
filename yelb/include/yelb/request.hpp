#pragma once
// The requests of the vault mailbox. Each carries its own one-shot reply
// channel; whatever serves the mailbox (the storage thread, or the in-memory
// vault of the tests) answers each at most once. Keys and values are opaque
// bytes there: key derivation and encryption happen in the client.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"

namespace yelb {

using EntryKey = std::array<std::uint8_t, 32>;

// One write: a value stores it under the key, no value deletes the key.
struct VaultWrite {
  EntryKey key{};
  std::optional<base::Bytes> value;
  friend bool operator==(const VaultWrite&, const VaultWrite&) = default;
};

// Vault geometry and usage counters, 56 bytes when laid out.
struct VaultStats {
  std::uint64_t gen = 0;
  std::uint64_t tract_len = 0;
  std::uint64_t plow = 0;
  std::uint64_t reap = 0;
  std::uint64_t live = 0;
  std::uint64_t live_total = 0;
  std::uint64_t block_size = 4096;

  // The seven counters, each 8 bytes big-endian, in field order.
  std::array<std::uint8_t, 56> to_bytes() const;
  friend bool operator==(const VaultStats&, const VaultStats&) = default;
};

// Replies: an error is a text the client reports as a Vault error.
using GetReply = std::expected<std::optional<base::Bytes>, std::string>;
using WriteReply = std::expected<void, std::string>;
// One stored value (or none) per key asked, in the order asked.
using GetManyReply = std::expected<std::vector<std::optional<base::Bytes>>, std::string>;

struct GetRequest {
  EntryKey key{};
  base::OneShotSender<GetReply> reply;
};
// Several reads in one round trip, answered once.
struct GetManyRequest {
  std::vector<EntryKey> keys;
  base::OneShotSender<GetManyReply> reply;
};
struct PutRequest {
  EntryKey key{};
  base::Bytes value;
  base::OneShotSender<WriteReply> reply;
};
struct DeleteRequest {
  EntryKey key{};
  base::OneShotSender<WriteReply> reply;
};
// Applied in one commit and answered once.
struct BatchRequest {
  std::vector<VaultWrite> writes;
  base::OneShotSender<WriteReply> reply;
};
// Answered with whether the mirror is degraded.
struct QueryFlagRequest {
  base::OneShotSender<bool> reply;
};
struct StatsRequest {
  base::OneShotSender<VaultStats> reply;
};

using VaultRequest =
    std::variant<GetRequest, PutRequest, DeleteRequest, BatchRequest, QueryFlagRequest, StatsRequest,
                 GetManyRequest>;

// The sending end of the storage thread's request channel.
using Mailbox = base::Sender<VaultRequest>;
using MailboxReceiver = base::Receiver<VaultRequest>;

// Bodies of the requests that callers send through DeviceVault::call.
struct Batch {
  std::vector<VaultWrite> writes;
};
struct Stats {};

}  // namespace yelb
