/*
 * Reduces the friend conversations to one hash that does not depend on the order in which rows or
 * contacts are stored. Rows become leaves, sorted leaves fold into a conversation root, and sorted
 * pairs of token and root fold into the checkpoint root. snapshot_ckpt_inputs reads the app and
 * copies what is needed; the hashing then works on that copy, so it can run on another thread. A
 * change to a tag, a sort order or a payload choice changes the result, so siblings must agree on
 * them.
 */
#include "qorvat/app/chain_sync/ckpt_root.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::sync {

namespace {

constexpr std::array<std::uint8_t, 1> kCkptVersion{1};

// The tag and version byte come first, so a leaf, a node and a commit over the same bytes get
// different hashes.
primitives::Blake3 ckpt_tagged(std::string_view tag) {
  primitives::Blake3 h;
  h.update(base::as_bytes(tag)).update(base::ByteView(kCkptVersion));
  return h;
}

CkptHash ckpt_node(const CkptHash& left, const CkptHash& right) {
  return ckpt_tagged("QORVAT_CKPT_NODE_v").update(left).update(right).finalize();
}

// The time is kept next to the leaf because sorting needs it and the hash cannot give it back.
struct CkptTimedLeaf {
  std::int64_t time = 0;
  CkptHash leaf{};
};

}  // namespace

// Must choose the same payload as ckpt_conversation_input, or one conversation would get two
// different roots.
CkptRowInput ckpt_row_input(const conversation::MessageRow& row) {
  CkptRowInput in;
  in.time = row.timestamp;
  if (row.file) {
    const base::Bytes bytes = conversation::encode_hashed_blob_payload(*row.file);
    in.payload.assign(bytes.begin(), bytes.end());
  } else {
    in.payload = row.content;
  }
  return in;
}

// The payload is hashed first, so the outer hash takes inputs of fixed length and needs no
// separators.
CkptHash ckpt_leaf(std::int64_t time, std::string_view payload) {
  const CkptHash inner = primitives::Blake3().update(base::as_bytes(payload)).finalize();
  std::array<std::uint8_t, 8> le{};
  const auto t = static_cast<std::uint64_t>(time);
  // Lowest byte first whatever the machine: 258 gives 2, 1 and six zeros, and -1 gives eight bytes
  // of 255.
  for (std::size_t i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(t >> (8 * i));
  return ckpt_tagged("QORVAT_CKPT_LEAF_v").update(le).update(inner).finalize();
}

CkptHash ckpt_leaf(const CkptRowInput& row) { return ckpt_leaf(row.time, row.payload); }

CkptHash ckpt_leaf(const conversation::MessageRow& row) { return ckpt_leaf(ckpt_row_input(row)); }

namespace {

// Sorts the caller's vector in place. An empty conversation gets the hash of the bare node tag,
// and a single leaf is its own root.
CkptHash ckpt_root_of_leaves(std::vector<CkptTimedLeaf>& leaves) {
  if (leaves.empty()) return ckpt_tagged("QORVAT_CKPT_NODE_v").finalize();
  std::sort(leaves.begin(), leaves.end(), [](const CkptTimedLeaf& a, const CkptTimedLeaf& b) {
    // Rows with equal times fall back to the leaf hash, so ties do not depend on storage order.
    return a.time != b.time ? a.time < b.time : a.leaf < b.leaf;
  });
  std::vector<CkptHash> level;
  level.reserve(leaves.size());
  for (const CkptTimedLeaf& l : leaves) level.push_back(l.leaf);
  while (level.size() > 1) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < level.size(); i += 2) {
      // An odd last entry moves up unchanged: five leaves become three, then two, then one.
      // Writing in place works because out does not run ahead of i.
      level[out++] = i + 1 < level.size() ? ckpt_node(level[i], level[i + 1]) : level[i];
    }
    level.resize(out);
  }
  return level.front();
}

}  // namespace

CkptHash ckpt_conversation_root(std::span<const CkptRowInput> rows) {
  std::vector<CkptTimedLeaf> leaves;
  leaves.reserve(rows.size());
  for (const CkptRowInput& row : rows) leaves.push_back({row.time, ckpt_leaf(row)});
  return ckpt_root_of_leaves(leaves);
}

// Gives the same root as the overload taking separate rows. Payloads "ab", "" and "cde" lie joined
// as "abcde" with ends 2, 2 and 5, so the second slice is empty.
CkptHash ckpt_conversation_root(const CkptConversationInput& conversation) {
  std::vector<CkptTimedLeaf> leaves;
  leaves.reserve(conversation.times.size());
  const std::string_view payloads = conversation.payloads;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < conversation.times.size(); ++i) {
    const std::size_t end = conversation.ends[i];
    leaves.push_back({conversation.times[i], ckpt_leaf(conversation.times[i], payloads.substr(begin, end - begin))});
    begin = end;
  }
  return ckpt_root_of_leaves(leaves);
}

CkptConversationInput ckpt_conversation_input(const CkptHash& token, std::span<const conversation::MessageRow> rows) {
  CkptConversationInput out;
  out.token = token;
  // One pass: the rows are large, reading them twice costs more than the
  // buffer's regrowth.
  out.times.reserve(rows.size());
  out.ends.reserve(rows.size());
  for (const conversation::MessageRow& row : rows) {
    // Skipped before anything is appended, so times and ends stay the same length.
    if (row.control) continue;
    out.times.push_back(row.timestamp);
    if (row.file) {
      const base::Bytes file = conversation::encode_hashed_blob_payload(*row.file);
      out.payloads.append(file.begin(), file.end());
    } else {
      out.payloads.append(row.content);
    }
    out.ends.push_back(out.payloads.size());
  }
  return out;
}

std::vector<CkptRowInput> ckpt_row_inputs(std::span<const conversation::MessageRow> rows) {
  std::vector<CkptRowInput> out;
  out.reserve(rows.size());
  for (const conversation::MessageRow& row : rows) {
    if (!row.control) out.push_back(ckpt_row_input(row));
  }
  return out;
}

CkptHash ckpt_conversation_root(std::span<const conversation::MessageRow> rows) {
  const std::vector<CkptRowInput> inputs = ckpt_row_inputs(rows);
  return ckpt_conversation_root(std::span<const CkptRowInput>(inputs));
}

// Sorts the caller's pairs, so the order of contacts does not matter. With no pairs the result is
// the hash of the tag alone.
CkptHash ckpt_root_of(std::vector<CkptPair>& pairs) {
  std::sort(pairs.begin(), pairs.end(), [](const CkptPair& a, const CkptPair& b) {
    return a.token != b.token ? a.token < b.token : a.root < b.root;
  });
  primitives::Blake3 h = ckpt_tagged("QORVAT_CKPT_CONV_v");
  for (const CkptPair& p : pairs) h.update(p.token).update(p.root);
  return h.finalize();
}

CkptInputs snapshot_ckpt_inputs(AppState& app) {
  CkptInputs out;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling) continue;
    const conversation::Conversation* conv = conversation_for_contact(app, i);
    // A contact without a conversation adds nothing, while a conversation without countable rows
    // still enters with the empty root.
    if (conv == nullptr) continue;
    out.push_back(ckpt_conversation_input(conv->token, conv->rows));
  }
  return out;
}

CkptHash ckpt_root_of_inputs(const CkptInputs& inputs) {
  std::vector<CkptPair> pairs;
  pairs.reserve(inputs.size());
  for (const CkptConversationInput& conv : inputs) {
    pairs.push_back({conv.token, ckpt_conversation_root(conv)});
  }
  return ckpt_root_of(pairs);
}

CkptHash compute_ckpt_root(AppState& app) { return ckpt_root_of_inputs(snapshot_ckpt_inputs(app)); }

// The chain op carries this hash instead of the root, which siblings get sealed.
CkptHash ckpt_commit(const CkptHash& root) { return ckpt_tagged("QORVAT_CKPT_COMMIT_v").update(root).finalize(); }

}  // namespace qorvat::app::sync
