#pragma once
// The checkpoint root: a Merkle root over every friend conversation and its
// rows, the value our devices compare and the fleet chain commits to. The
// pieces are plain functions over rows so a caller can take a copy of its
// conversations and compute the root off the UI thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

using CkptHash = std::array<std::uint8_t, 32>;

// One conversation's part of the root: its token and the root of its rows.
struct CkptPair {
  CkptHash token{};
  CkptHash root{};
};

// What the root reads of one row: its time and its payload (the file
// reference's bytes for a file row, else the text). Rows with a control record
// have no leaf.
struct CkptRowInput {
  std::int64_t time = 0;
  std::string payload;
};
CkptRowInput ckpt_row_input(const conversation::MessageRow& row);
// The inputs of the rows that have a leaf.
std::vector<CkptRowInput> ckpt_row_inputs(std::span<const conversation::MessageRow> rows);

// One friend conversation as the root reads it, packed so the copy is a few
// allocations: the time of each row with a leaf, where its payload ends, and
// every payload in one buffer.
struct CkptConversationInput {
  CkptHash token{};
  std::vector<std::int64_t> times;
  std::vector<std::size_t> ends;
  std::string payloads;
};
using CkptInputs = std::vector<CkptConversationInput>;
CkptConversationInput ckpt_conversation_input(const CkptHash& token, std::span<const conversation::MessageRow> rows);

// BLAKE3("QORVAT_CKPT_LEAF_v" 01 || time as i64 LE || BLAKE3(payload)).
CkptHash ckpt_leaf(std::int64_t time, std::string_view payload);
CkptHash ckpt_leaf(const CkptRowInput& row);
CkptHash ckpt_leaf(const conversation::MessageRow& row);
// The leaves ordered by time then leaf bytes, reduced pairwise from the front
// (a last odd node moves up); no leaf gives BLAKE3("QORVAT_CKPT_NODE_v" 01).
CkptHash ckpt_conversation_root(std::span<const CkptRowInput> rows);
CkptHash ckpt_conversation_root(const CkptConversationInput& conversation);
// The same over stored rows, leaving out those with a control record.
CkptHash ckpt_conversation_root(std::span<const conversation::MessageRow> rows);
// BLAKE3("QORVAT_CKPT_CONV_v" 01 || token || root ...) over the pairs ordered
// by token then root. Sorts `pairs` in place.
CkptHash ckpt_root_of(std::vector<CkptPair>& pairs);

// A copy of what the root reads of every friend (not sibling) contact that
// has a conversation: cheap enough for the UI thread, so the hashing can run
// elsewhere.
CkptInputs snapshot_ckpt_inputs(AppState& app);
CkptHash ckpt_root_of_inputs(const CkptInputs& inputs);

// The root over every friend conversation, computed here and now (tests and
// small callers; the UI thread snapshots instead).
CkptHash compute_ckpt_root(AppState& app);

// BLAKE3("QORVAT_CKPT_COMMIT_v" 01 || root): what the fleet chain records.
CkptHash ckpt_commit(const CkptHash& root);

}  // namespace qorvat::app::sync
