#pragma once
// The per-lane, per-pending-row and per-key-set records of the chains document, as
// record tables: each read and written from the one table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/record_fields.hpp"

namespace qorvat::types::chains_records {

inline constexpr std::uint8_t kChainWrap = 'C';
inline constexpr std::uint8_t kIdentWrap = 'I';
inline constexpr std::uint8_t kCiphertextWrap = 'X';
inline constexpr std::uint8_t kKeyWrap = 'K';

// The refusal of a `record` ("lane", "pending", ...) that lacks a field it needs.
std::string missing(std::string_view record);

// The "friendship_chains" section. Every field is optional here: the reader falls
// back or refuses field by field.
struct MainRecord {
  std::optional<std::uint64_t> version;
  std::optional<Id32> friendship_id;
  std::vector<Id32> participants;
  std::optional<Id32> our_label;
  std::optional<Id32> last_sent_hash;
  std::optional<Id32> last_received_weave;
  std::optional<Id32> last_sent_weave;
  std::optional<Id32> last_incorporated_hp;
  std::optional<Key32> history_key;
  std::optional<Key32> lane_root;
  std::optional<std::int64_t> mutated_osc;
  std::optional<std::int64_t> genesis_osc;
  std::optional<std::uint64_t> era_index;
  std::optional<Id32> era_lineage;
  std::optional<std::uint64_t> rows_since_ratchet;
  std::optional<std::uint64_t> braid;
  std::optional<std::uint64_t> retired_index;
  std::optional<std::uint64_t> retired_braid;
  std::optional<Key32> retired_root;
  std::optional<std::uint64_t> retired_grace;
  std::optional<std::uint64_t> retired_heavy;
  std::optional<Key32> retired_history_key;
  std::optional<std::uint64_t> pending_index;
  std::optional<Key32> pending_root;
  std::optional<Key32> pending_history_key;
  std::optional<std::int64_t> pending_resp_osc;
  std::optional<std::uint64_t> group;
  std::optional<base::Bytes> molecule_roster;
};
const qxd::RecordTable<MainRecord>& main_table();

// One "lane" section.
struct LaneRecord {
  Id32 label{};
  std::uint64_t position = 0;
  base::SecretBytes window;
  std::uint64_t era = 0;
  std::optional<Id32> last_received_hash;
  std::optional<base::Bytes> last_ident;
  std::optional<base::Bytes> last_plaintext;  // older builds: the ident as text
  std::optional<std::int64_t> last_received_time;
};
const qxd::RecordTable<LaneRecord>& lane_table();

// One "pending" section; a group's rows carry the two lists, other rows neither.
struct PendingRecord {
  std::int64_t orven_time = 0;
  std::optional<base::Bytes> ident;
  std::optional<base::Bytes> plaintext;  // older builds: the ident as text
  Id32 plaintext_hash{};
  Id32 prev_msg_hp{};
  Id32 msg_hp{};
  base::Bytes ciphertext;
  std::uint8_t attempts = 1;
  std::optional<std::vector<Id32>> targets;
  std::optional<std::vector<Id32>> acked;
};
const qxd::RecordTable<PendingRecord>& pending_table();

// One "kem" section.
const qxd::RecordTable<KemSet>& kem_table();

}  // namespace qorvat::types::chains_records
