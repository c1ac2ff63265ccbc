#pragma once
// What the history exchange keeps between drain calls: the guard of the
// requests we serve (per conversation token: when one was last served and the
// ids of the last ones), the requests of our own walk in flight, and the seams
// to the code that merges an opened page and tells the shared time.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/app/history/history_pages.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

inline constexpr std::size_t kGuardedRequestIds = 8;

// The requests served for one conversation token: the last time one was
// served (0: none) and the ids of the last ones, oldest first.
struct HistoryGuardRecord {
  std::int64_t last_served = 0;
  std::vector<Key32> recent;
};
// A record exists only for a token we served a page of.
using HistoryRequestGuard = std::unordered_map<Key32, HistoryGuardRecord, types::Id32Hash>;

// A request of our walk in flight: the page handler matches answers by `rid`.
struct HistRequest {
  Key32 rid{};
  Key32 conversation{};
  std::int64_t sent_at = 0;
};

// One conversation that wants pages and the device to ask for them.
struct WalkCandidate {
  std::size_t contact = 0;
  Key32 conversation{};  // the conversation's key in the conversation table
  Key32 token{};         // the conversation token the request names
  Key32 device{};
  std::string name;
  network::SocketAddr best;
  std::optional<network::SocketAddr> alternate;
  std::vector<Key32> relay_keys;
};

struct HistorySeams {
  // Merges an opened page into its conversation; empty: the page is dropped.
  std::function<void(AppState&, HistoryPageResult)> merge_history_page;
  // The shared time base's current time (Orven ticks).
  std::function<std::int64_t()> time_base_now;
};

struct HistoryFields {
  HistoryRequestGuard history_request_guard;
  std::vector<HistRequest> hist_requests;
  HistorySeams history_seams;
};

}  // namespace qorvat::app::sync
