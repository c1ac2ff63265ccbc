#pragma once
// The files being fetched from the fleet's other devices in this run: what
// replication asks for, by blob hash, and the set the rows show as fetching.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "base/clock.hpp"

namespace qorvat::app {

using Hash32 = std::array<std::uint8_t, 32>;

// A file being asked for from the fleet. `contact_id` is the contact in whose
// conversation it was seen, then the one whose device was asked last.
struct BlobFetch {
  base::Clock::Monotonic last_ask{};
  Hash32 contact_id{};
  std::uint8_t asks = 0;  // saturates at 255
  friend bool operator==(const BlobFetch&, const BlobFetch&) = default;
};

// An attachment fetch asked for while drawing or dispatching.
struct AttachRequest {
  Hash32 conversation_key{};  // the contact's id
  Hash32 blob{};
  // Asks sent for this blob before this one.
  std::uint8_t asks = 0;
  friend bool operator==(const AttachRequest&, const AttachRequest&) = default;
};

struct AppState;

struct BlobFetchFields {
  // Blobs being fetched from another device in this run, answered or not;
  // the render shows them as being fetched.
  std::set<Hash32> blob_fetch_set;
  // The files replication is asking for, by blob hash.
  std::map<Hash32, BlobFetch> blob_fetches;
  // Asks the contact's devices for a blob; empty: nothing is sent.
  std::function<void(AppState&, std::size_t contact, const AttachRequest&)> attachment_requester;
};


// Asks contact `contact`'s next candidate device for the blob; the blob's
// entry in `blob_fetches`, when it has one, then records this ask (now, the
// contact's id, asks + 1).
void request_attachment(AppState& app, std::size_t contact, const AttachRequest& request);

}  // namespace qorvat::app
