#pragma once
// Conversation: one conversation held by the UI thread (a friendship, a sibling
// bridge or a group) with its rows, and the row digest by which two devices
// compare their copies of it.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::conversation {

struct RowDigest {
  std::uint32_t count = 0;
  Id32 digest{};
  friend bool operator==(const RowDigest&, const RowDigest&) = default;
};

// The outstanding history request: its id, when it was sent and the time its
// rows are asked before (ticks).
struct HistoryRequest {
  Id32 id{};
  std::int64_t sent = 0;
  std::int64_t before = 0;
  friend bool operator==(const HistoryRequest&, const HistoryRequest&) = default;
};

// The history walk of one conversation; the history code reads and writes it.
struct HistoryState {
  std::optional<HistoryRequest> pending_request;
  std::vector<std::uint64_t> walked;  // the history code's own list, emptied when a walk is armed
  std::int64_t hist_oldest = 0;       // oldest row time reached (ticks); the next request asks before it
  std::uint64_t next_attempt = 0;     // no request before this time (ticks)
  std::uint32_t undecryptable_streak = 0;
  std::uint32_t expiry_streak = 0;
  bool hist_complete = false;       // no older rows exist
  bool resync = false;              // a full walk is armed
  bool complete_as_stored = false;  // hist_complete as loaded from the vault
  bool parked = false;              // parked after undecryptable pages
  std::uint32_t parked_key_tag = 0;
  std::uint32_t page_count = 0;     // pages of this walk; zeroed when a parked walk resumes
  bool at_once = false;             // the next request need not wait for next_attempt

  // The state a stored record gives: the oldest time and the complete flag.
  static HistoryState stored(std::int64_t oldest, bool complete) {
    HistoryState h;
    h.hist_oldest = oldest;
    h.hist_complete = complete;
    h.complete_as_stored = complete;
    return h;
  }
  // A walk armed from the newest end: nothing pending, nothing walked, a resync.
  static HistoryState armed() {
    HistoryState h;
    h.hist_oldest = std::numeric_limits<std::int64_t>::max();
    h.resync = true;
    return h;
  }
  friend bool operator==(const HistoryState&, const HistoryState&) = default;
};

// A row named by its sender (its author, or zeros) and its place in the list.
struct RowTextKey {
  Id32 sender{};
  std::uint64_t index = 0;
  friend auto operator<=>(const RowTextKey&, const RowTextKey&) = default;
};

struct Conversation {
  Id32 token{};
  std::vector<Id32> participants;  // ascending, no duplicates; empty for a sibling bridge
  std::vector<MessageRow> rows;    // ascending time (merge_message_row keeps them so)
  // Cache of conversation_row_digest; whoever changes a row in a way the digest
  // sees clears it.
  std::optional<RowDigest> row_digest;
  bool keyed_by_token = false;  // the token was given, not derived from the participants
  bool hydrated = false;        // the rows have been loaded from the vault
  // The state kept beside the rows ("conv_state"): the unread count and the
  // history walk, absent until a walk or the stored state sets it.
  std::uint32_t unread = 0;
  // The view's second working value, in memory only; a post of our own that
  // is no row of reference kind 2 or 3 sets it back to 0.
  std::uint32_t view_value = 0;
  std::optional<HistoryState> history;
  float scroll_offset = 0;      // the message list's offset, moved by the view
  bool history_behind = false;  // a peer holds more rows than we do

  // Over the ids sorted ascending without duplicates, keyed by their
  // compute_friendship_id.
  static Conversation from_participants(std::span<const Id32> ids);
  // The same ids under a given token (a group's, or a contact's stored id).
  static Conversation with_token(const Id32& token, std::span<const Id32> ids);
  Conversation clone() const { return *this; }
  // Texts the conversation code worked out for rows that carry neither text
  // nor attachment; in memory only.
  std::map<RowTextKey, std::string> row_texts;
};

// Count and chained BLAKE3 digest over the rows that are neither control rows
// nor deleted, in list order: chain = BLAKE3(chain || BLAKE3(time as i64 LE ||
// BLAKE3(payload bytes))), starting from 32 zero bytes. Fills the cache, and
// answers from it while it is filled.
RowDigest conversation_row_digest(Conversation& conversation);

}  // namespace qorvat::conversation
