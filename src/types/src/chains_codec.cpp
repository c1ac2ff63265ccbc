/*
 * Writes a conversation's chains as a document of sections and reads them back: one main record,
 * one section per lane and per pending row, and for a group one per key set. The chains, lanes and
 * rows pass through flat record structs whose tables serve both directions. Anchors, the token and
 * the tags of the retired and pending eras are not written but derived again on reading, so the
 * decoder has to restore the eras before the lanes that refer to them.
 */
#include "qorvat/types/chains_codec.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/conversions.hpp"
#include "qxd/document.hpp"
#include "qxd/record_table.hpp"
#include "chains_records.hpp"

namespace qorvat::types {
namespace {

using chains_records::LaneRecord;
using chains_records::MainRecord;
using chains_records::missing;
using chains_records::PendingRecord;

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// --- writing --------------------------------------------------------------------

qxd::FieldPairs main_fields(const FriendshipChains& c) {
  MainRecord m;
  m.version = kChainsCodecVersion;
  m.friendship_id = c.friendship_id;
  m.participants = c.participants;
  m.our_label = c.our_label;
  m.last_sent_hash = c.last_sent_hash;
  m.last_received_weave = c.last_received_weave;
  m.last_sent_weave = c.last_sent_weave;
  m.last_incorporated_hp = c.last_incorporated_hp;
  m.history_key = c.history_key;
  m.lane_root = c.lane_root;
  m.mutated_osc = c.mutated_osc;
  m.genesis_osc = c.genesis_osc;
  m.era_index = c.era_index;
  m.era_lineage = c.era_lineage;
  m.rows_since_ratchet = c.rows_since_ratchet;
  m.braid = c.braid;
  // The retired era is flattened into the main record. Its tag is left out because the decoder
  // computes it from the root, and the same goes for the pending era.
  if (c.retired) {
    const RetiredEra& r = *c.retired;
    m.retired_index = r.index;
    m.retired_braid = r.braid;
    m.retired_root = r.root;
    m.retired_grace = r.grace;
    m.retired_heavy = r.heavy ? 1 : 0;
    m.retired_history_key = r.history_key;
  }
  if (c.pending) {
    const PendingEra& p = *c.pending;
    m.pending_index = p.index;
    m.pending_root = p.root;
    m.pending_history_key = p.history_key;
    m.pending_resp_osc = p.resp_osc;
  }
  if (c.group) {
    m.group = 1;
    if (!c.molecule_roster.empty()) m.molecule_roster = c.molecule_roster;
  }
  return qxd::encode_record_fields(chains_records::main_table(), m);
}

// The first column entry that carries the label.
std::size_t first_with_label(const FriendshipChains& c, std::size_t i) {
  // The search cannot fail, since entry i itself matches: with labels [A, B, A], i = 2 gives 0.
  const auto it = std::find(c.lane_labels.begin(), c.lane_labels.end(), c.lane_labels[i]);
  return static_cast<std::size_t>(it - c.lane_labels.begin());
}

qxd::FieldPairs lane_fields(const FriendshipChains& c, std::size_t i) {
  LaneRecord r;
  const std::size_t first = first_with_label(c, i);
  r.label = c.lane_labels[i];
  r.position = c.positions[i];
  // A repeated label is written with the window and era of its first entry, the one the lookups by
  // label find, while position and markers come from entry i. A lane column that is too short
  // gives a new window of the full 16,384 bytes, so the field has its fixed size.
  r.window = first < c.lanes.size() ? c.lanes[first].window : base::SecretBytes(kLaneWindowBytes);
  r.era = first < c.era_tags.size() ? c.era_tags[first] : 0;
  if (i < c.last_received_hash.size()) r.last_received_hash = c.last_received_hash[i];
  if (i < c.last_ident.size()) r.last_ident = c.last_ident[i];
  if (i < c.last_received_time.size()) r.last_received_time = c.last_received_time[i];
  return qxd::encode_record_fields(chains_records::lane_table(), r);
}

qxd::FieldPairs pending_fields(const PendingRow& row, bool group) {
  PendingRecord r;
  r.orven_time = row.orven_time;
  r.ident = row.ident;
  r.plaintext_hash = row.plaintext_hash;
  r.prev_msg_hp = row.prev_msg_hp;
  r.msg_hp = row.msg_hp;
  r.ciphertext = row.ciphertext;
  r.attempts = row.attempts;
  if (group) {
    r.targets = row.targets;
    r.acked = row.acked;
  }
  return qxd::encode_record_fields(chains_records::pending_table(), r);
}

// --- reading --------------------------------------------------------------------

std::uint32_t saturated_u32(std::optional<std::uint64_t> v) {
  // A count too large for 32 bits is capped instead of wrapping: 5,000,000,000 reads as
  // 4,294,967,295. A missing one reads as 0.
  return v ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, kU32Max)) : 0;
}
// A braid that is missing or does not fit a byte falls back to 1, so 300 gives 1 and not the
// truncated 44.
std::uint8_t braid_of(std::optional<std::uint64_t> v) { return v && *v < 256 ? static_cast<std::uint8_t>(*v) : 1; }

// A record read from the body at `at` through its table.
template <class Record>
std::expected<Record, std::string> read_record(const qxd::RecordTable<Record>& table, base::ByteView bytes,
                                               const qxd::SectionBody& body) {
  // An empty section has none of the record's fields.
  static const base::Bytes kEmpty{'[', ']'};
  Record r;
  auto ok = body.at ? qxd::decode_record_body(table, bytes, *body.at, r) : qxd::decode_record_body(table, kEmpty, 0, r);
  if (!ok) return std::unexpected(std::move(ok.error()));
  return r;
}

std::expected<PendingRow, std::string> read_pending(base::ByteView bytes, const qxd::SectionBody& body) {
  auto r = read_record(chains_records::pending_table(), bytes, body);
  if (!r) return std::unexpected(r.error());
  // Either field can supply the row's ident bytes, with ident preferred when both are present; a
  // row with neither is refused. install_lanes makes the same choice for a lane but accepts the
  // absence of both as empty bytes.
  if (!r->ident && !r->plaintext) return std::unexpected(missing("pending"));
  PendingRow row;
  row.ident = std::move(r->ident ? *r->ident : *r->plaintext);
  row.orven_time = r->orven_time;
  row.plaintext_hash = r->plaintext_hash;
  row.prev_msg_hp = r->prev_msg_hp;
  row.msg_hp = r->msg_hp;
  row.ciphertext = std::move(r->ciphertext);
  row.attempts = r->attempts;
  // The lists are written for groups alone, so a row of a two-party chain comes back with both
  // empty.
  row.targets = std::move(r->targets).value_or(std::vector<Id32>{});
  row.acked = std::move(r->acked).value_or(std::vector<Id32>{});
  return row;
}

std::string version_text(std::optional<std::uint64_t> v) {
  return v ? base::format("Some({})", *v) : std::string("None");
}

// Maps a stored era value (an era index) to the tag of that era.
std::uint64_t era_tag_for(const FriendshipChains& c, std::uint64_t v) {
  // lane_fields writes the tag itself, and a value equal to none of the three indices is returned
  // unchanged. With era_index 3, a stored 3 becomes the tag of the current era.
  if (v == c.era_index) return era_tag(c).value_or(0);
  if (c.retired && v == c.retired->index) return c.retired->tag;
  if (c.pending && v == c.pending->index) return c.pending->tag;
  return v;
}

// Each record adds one entry to every lane column, which keeps the columns at one length. The
// records are moved from, so `read` is not usable afterwards.
void install_lanes(FriendshipChains& c, std::vector<LaneRecord>& read) {
  const std::uint64_t current_tag = era_tag(c).value_or(0);
  for (auto& l : read) {
    c.lane_labels.push_back(l.label);
    c.positions.push_back(l.position);
    c.era_tags.push_back(era_tag_for(c, l.era));
    c.last_ident.push_back(l.last_ident ? std::move(*l.last_ident) : std::move(l.last_plaintext).value_or(base::Bytes{}));
    c.last_received_hash.push_back(l.last_received_hash);
    c.last_received_time.push_back(l.last_received_time);
    Lane lane;
    lane.window = std::move(l.window);
    // The anchor is hashed from the window, so this has to come after the window is moved into the
    // lane and before the lane is moved into its column.
    c.anchors.push_back(anchor_hash(l.label, lane));
    c.lanes.push_back(std::move(lane));
  }
  while (c.era_tags.size() < c.lane_labels.size()) c.era_tags.push_back(current_tag);
}

}  // namespace

std::expected<base::Bytes, std::string> encode_friendship_chains(const FriendshipChains& c, base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  builder.add_section_fields("friendship_chains", main_fields(c));
  // lane_fields reads labels and positions without a bounds check, so the shorter of these two
  // columns sets the count; it checks the other columns itself.
  const std::size_t lanes = std::min(c.lane_labels.size(), c.positions.size());
  for (std::size_t i = 0; i < lanes; ++i) builder.add_section_fields("lane", lane_fields(c, i));
  for (const auto& row : c.pending_rows) builder.add_section_fields("pending", pending_fields(row, c.group));
  if (c.group) {
    for (const auto& k : c.kem_sets) {
      builder.add_section_fields("kem", qxd::encode_record_fields(chains_records::kem_table(), k));
    }
  }
  return builder.build();
}

// Lane and pending sections are read first, because make_friendship_chains takes the rows; key
// sets are read last, once the record is known to be a group's. Any section that is read and
// refused fails the whole decode, so no partly filled chains are returned.
std::expected<FriendshipChains, std::string> decode_friendship_chains(base::ByteView bytes, base::Clock& clock) {
  auto sections = qxd::read_section_bodies(bytes);
  if (!sections) return std::unexpected(base::format("chains failed verified read: {}", sections.error()));
  const auto main = std::find_if(sections->begin(), sections->end(),
                                 [](const qxd::SectionBody& s) { return s.name == "friendship_chains"; });
  if (main == sections->end()) return std::unexpected(std::string("chains: no friendship_chains section"));
  auto read_main = read_record(chains_records::main_table(), bytes, *main);
  if (!read_main) return std::unexpected(read_main.error());
  MainRecord& m = *read_main;

  // The version is compared before the required fields are checked, so a record of another version
  // is refused by its number and not for a field it lacks.
  if (m.version != kChainsCodecVersion) {
    return std::unexpected(base::format("chains codec v{} refused (this build reads v{})", version_text(m.version),
                                        kChainsCodecVersion));
  }
  if (!m.friendship_id) return std::unexpected(missing("friendship_chains"));
  if (m.participants.empty()) return std::unexpected(std::string("No participants found"));

  std::vector<LaneRecord> lanes;
  std::vector<PendingRow> pending_rows;
  for (const auto& s : *sections) {
    if (s.name == "lane") {
      auto lane = read_record(chains_records::lane_table(), bytes, s);
      if (!lane) return std::unexpected(lane.error());
      lanes.push_back(std::move(*lane));
    } else if (s.name == "pending") {
      auto row = read_pending(bytes, s);
      if (!row) return std::unexpected(row.error());
      pending_rows.push_back(std::move(*row));
    }
  }
  // Rows are kept only together with lanes, and our_label is likewise left unset below when there
  // are none. The rows have been parsed by now, so a malformed one still fails the decode.
  if (lanes.empty()) pending_rows.clear();

  FriendshipChains c = make_friendship_chains(*m.friendship_id, std::move(m.participants), m.last_sent_hash,
                                              m.last_received_weave, std::move(pending_rows), m.last_sent_weave,
                                              m.last_incorporated_hp);
  c.history_key = m.history_key;
  c.lane_root = m.lane_root;

  if (!m.genesis_osc || !m.era_index) return std::unexpected(missing("friendship_chains"));
  c.genesis_osc = *m.genesis_osc;
  c.era_index = *m.era_index;
  // A stored lineage wins; without one it is computed from the current era key, and a record that
  // has neither is refused.
  const auto lineage = era_lineage_hash(m.era_lineage, c.lane_root ? &*c.lane_root : nullptr);
  if (!lineage) return std::unexpected(missing("friendship_chains"));
  c.era_lineage = *lineage;
  c.rows_since_ratchet = saturated_u32(m.rows_since_ratchet);
  c.braid = braid_of(m.braid);

  // Both index and root are needed to rebuild the era. One without the other is ignored, not
  // reported as an error.
  if (m.retired_index && m.retired_root) {
    RetiredEra r;
    r.root = *m.retired_root;
    r.index = *m.retired_index;
    r.tag = era_tag_of_key(r.root.span());
    r.history_key = m.retired_history_key;
    r.braid = braid_of(m.retired_braid);
    r.grace = saturated_u32(m.retired_grace);
    // A record without the flag counts as heavy; just a stored 0 marks an era retired by rotation.
    r.heavy = !m.retired_heavy || *m.retired_heavy != 0;
    c.retired = std::move(r);
  }
  if (m.pending_index && m.pending_root) {
    PendingEra p;
    p.index = *m.pending_index;
    p.root = *m.pending_root;
    p.tag = era_tag_of_key(p.root.span());
    p.history_key = m.pending_history_key;
    p.resp_osc = m.pending_resp_osc;
    set_pending_era(c, std::move(p), clock);
  }

  // The eras are in place by now, as install_lanes needs them: era_tag_for compares each stored
  // value with the current, retired and pending index.
  if (!lanes.empty()) {
    c.our_label = m.our_label;
    install_lanes(c, lanes);
  }

  if (!m.mutated_osc) return std::unexpected(missing("friendship_chains"));
  // set_pending_era above stamps the chains with the time now, so the stored time has to be
  // assigned after it. The counter is likewise set from the stored time: 0 for a record never
  // stamped, else 1.
  c.mutated_osc = *m.mutated_osc;
  c.change_counter = c.mutated_osc != 0 ? 1 : 0;

  if (m.group && *m.group != 0) {
    c.group = true;
    // make_friendship_chains derived the token from the participants, which is right for two
    // parties; a group's comes from the friendship id and replaces it here.
    c.token = molecule_token_key(c.friendship_id);
    std::vector<KemSet> kem_sets;
    for (const auto& s : *sections) {
      if (s.name != "kem") continue;
      auto k = read_record(chains_records::kem_table(), bytes, s);
      if (!k) return std::unexpected(k.error());
      kem_sets.push_back(std::move(*k));
    }
    c.kem_sets = std::move(kem_sets);
    if (m.molecule_roster) set_molecule_roster(c, *m.molecule_roster, clock);
  }
  return c;
}

}  // namespace qorvat::types
