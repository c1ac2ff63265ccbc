#pragma once
// The handle-query client shared by the UI thread and its workers: the query
// worker's request and result channels, the connectivity channel, the search
// worker's channels, and the state the workers share (the handle hash recorded
// at attestation and the peer store).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "base/channel.hpp"
#include "pemv/session.hpp"
#include "qorvat/network/zemk/peer_store.hpp"

namespace qorvat::ui {

// What the UI thread asks of the query worker.
struct QueryRequest {
  enum class Kind : std::uint8_t { attest = 1, resume = 2 };
  Kind kind = Kind::resume;
  // The 96-byte roots: the probe roots of an attest request, the session roots of a resume.
  pemv::SessionSecret roots;
};

// One outcome of the query worker, as the drain reads it.
struct QueryResult {
  std::uint16_t tag = 0;
};

struct SearchRequest {
  std::array<std::uint8_t, 32> handle_hash{};
};

struct SearchResult {
  std::array<std::uint8_t, 32> handle_hash{};
  bool found = false;
};

// What the query and search workers share, under its lock.
struct HandleQueryShared {
  std::mutex mu;
  // The handle hash recorded at attestation; none until then.
  std::optional<std::array<std::uint8_t, 32>> attested_hash;
  std::shared_ptr<network::zemk::PeerStore> peer_store;
};

// The UI thread's ends of the handle query.
struct HandleQuery {
  std::optional<base::Sender<QueryRequest>> requests;
  std::optional<base::Receiver<QueryResult>> results;
  std::optional<base::Receiver<SearchResult>> search_results;
  std::optional<base::Sender<SearchRequest>> searches;
  std::shared_ptr<HandleQueryShared> shared = std::make_shared<HandleQueryShared>();
};

}  // namespace qorvat::ui
