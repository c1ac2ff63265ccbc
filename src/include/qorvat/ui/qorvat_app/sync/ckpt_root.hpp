#pragma once
// The checkpoint root: a Merkle root over every friend conversation and its
// rows, the value our devices compare and the fleet chain commits to. The
// pieces are plain functions over rows so a caller can take a copy of its
// conversations and compute the root off the UI thread.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

using CkptHash = std::array<std::uint8_t, 32>;

// One conversation's part of the root: its token and the root of its rows.
struct CkptPair {
  CkptHash token{};
  CkptHash root{};
};

// BLAKE3("QORVAT_CKPT_LEAF_v" 01 || time as i64 LE || BLAKE3(payload)); the
// payload is the file reference's bytes for a file row, else the text.
CkptHash ckpt_leaf(const conversation::MessageRow& row);
// The rows without a control record, as leaves ordered by time then leaf
// bytes, reduced pairwise from the front (a last odd node moves up); no leaf
// gives BLAKE3("QORVAT_CKPT_NODE_v" 01).
CkptHash ckpt_conversation_root(std::span<const conversation::MessageRow> rows);
// BLAKE3("QORVAT_CKPT_CONV_v" 01 || token || root ...) over the pairs ordered
// by token then root. Sorts `pairs` in place.
CkptHash ckpt_root_of(std::vector<CkptPair>& pairs);

// The root over every friend (not sibling) contact that has a conversation,
// in whatever order the contacts are stored.
CkptHash compute_ckpt_root(QorvatApp& app);

// BLAKE3("QORVAT_CKPT_COMMIT_v" 01 || root): what the fleet chain records.
CkptHash ckpt_commit(const CkptHash& root);

}  // namespace qorvat::ui::sync
