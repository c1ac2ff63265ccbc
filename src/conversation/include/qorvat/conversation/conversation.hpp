#pragma once
// Conversation: one conversation held by the UI thread (a friendship, a sibling
// bridge or a group) with its rows, and the row digest by which two devices
// compare their copies of it.

#include <cstdint>
#include <optional>
#include <vector>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::conversation {

struct RowDigest {
  std::uint32_t count = 0;
  Id32 digest{};
  friend bool operator==(const RowDigest&, const RowDigest&) = default;
};

// How far the history walk has come: the oldest row time reached (ticks) and
// whether the walk is complete.
struct HistoryWindow {
  std::int64_t oldest = 0;
  bool complete = false;
  friend bool operator==(const HistoryWindow&, const HistoryWindow&) = default;
};

struct Conversation {
  Id32 token{};
  std::vector<Id32> participants;  // ascending, no duplicates; empty for a sibling bridge
  std::vector<MessageRow> rows;
  // Cache of conversation_row_digest; whoever changes a row in a way the digest
  // sees clears it.
  std::optional<RowDigest> row_digest;
  bool keyed_by_token = false;  // the token was given, not derived from the participants
  bool hydrated = false;        // the rows have been loaded from the vault
  // The state kept beside the rows ("conv_state"): the unread count and the
  // history window, absent until a walk has set it.
  std::uint32_t unread = 0;
  std::optional<HistoryWindow> history;
};

// Count and chained BLAKE3 digest over the rows that are neither control rows
// nor deleted, in list order: chain = BLAKE3(chain || BLAKE3(time as i64 LE ||
// BLAKE3(payload bytes))), starting from 32 zero bytes. Fills the cache, and
// answers from it while it is filled.
RowDigest conversation_row_digest(Conversation& conversation);

}  // namespace qorvat::conversation
