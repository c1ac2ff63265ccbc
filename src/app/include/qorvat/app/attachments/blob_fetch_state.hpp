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
  // Stands in for the program's ask (a test's recorder); empty: the program's.
  std::function<void(AppState&, std::size_t contact, const AttachRequest&)> attachment_requester;
};


// Asks one device for the blob: the next in rank order (by the asks of its
// entry in `blob_fetches`) of the friend whose conversation is the contact's
// and of our siblings; the entry then records this ask (now, the contact's id,
// asks + 1, at most 255), made when missing. Nobody to ask: no entry changes.
// With a stand-in requester, the stand-in asks and an existing entry records it.
void request_attachment(AppState& app, std::size_t contact, const AttachRequest& request);
// Records an ask for `blob` of contact `contact_id` in the fetch table.
void note_attachment_ask(AppState& app, const Hash32& blob, const Hash32& contact_id);

}  // namespace qorvat::app
