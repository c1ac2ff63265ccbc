#include "qorvat/types/chains_codec.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/conversions.hpp"
#include "qxd/document.hpp"

namespace qorvat::types {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdType;
using Fields = std::span<const QxdField>;

constexpr std::uint8_t kChainWrap = 'C';
constexpr std::uint8_t kIdentWrap = 'I';
constexpr std::uint8_t kCiphertextWrap = 'X';
constexpr std::uint8_t kKeyWrap = 'K';
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// --- writing --------------------------------------------------------------------

QxdType hash_value(Kind kind, std::span<const std::uint8_t> bytes) {
  return QxdType::bytes(kind, base::Bytes(bytes.begin(), bytes.end()));
}
QxdType time_value(std::int64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }
QxdType wrapped(std::uint8_t subtype, std::span<const std::uint8_t> bytes) {
  return QxdType::v(subtype, base::Bytes(bytes.begin(), bytes.end()));
}
base::Bytes joined_ids(const std::vector<Id32>& ids) {
  base::Bytes out;
  out.reserve(ids.size() * 32);
  for (const auto& id : ids) out.insert(out.end(), id.begin(), id.end());
  return out;
}

qxd::FieldPairs main_fields(const FriendshipChains& c) {
  qxd::FieldPairs f;
  f.emplace_back("version", QxdType::u(kChainsCodecVersion));
  f.emplace_back("friendship_id", hash_value(Kind::hb, c.friendship_id));
  for (const auto& p : c.participants) f.emplace_back("participant", hash_value(Kind::hb, p));
  if (c.our_label) f.emplace_back("our_label", hash_value(Kind::hb, *c.our_label));
  if (c.last_sent_hash) f.emplace_back("last_sent_hash", hash_value(Kind::hp, *c.last_sent_hash));
  if (c.last_received_weave) f.emplace_back("last_received_weave", hash_value(Kind::hp, *c.last_received_weave));
  if (c.last_sent_weave) f.emplace_back("last_sent_weave", hash_value(Kind::hp, *c.last_sent_weave));
  if (c.last_incorporated_hp) f.emplace_back("last_incorporated_hp", hash_value(Kind::hp, *c.last_incorporated_hp));
  if (c.history_key) f.emplace_back("history_key", hash_value(Kind::hb, c.history_key->span()));
  if (c.lane_root) f.emplace_back("lane_root", hash_value(Kind::hb, c.lane_root->span()));
  f.emplace_back("mutated_osc", time_value(c.mutated_osc));
  f.emplace_back("genesis_osc", time_value(c.genesis_osc));
  f.emplace_back("era_index", QxdType::u(c.era_index));
  f.emplace_back("era_lineage", hash_value(Kind::hb, c.era_lineage));
  f.emplace_back("rows_since_ratchet", QxdType::u(c.rows_since_ratchet));
  f.emplace_back("braid", QxdType::u(c.braid));
  if (c.retired) {
    const RetiredEra& r = *c.retired;
    f.emplace_back("retired_index", QxdType::u(r.index));
    f.emplace_back("retired_braid", QxdType::u(r.braid));
    f.emplace_back("retired_root", hash_value(Kind::hb, r.root.span()));
    f.emplace_back("retired_grace", QxdType::u(r.grace));
    f.emplace_back("retired_heavy", QxdType::u(r.heavy ? 1 : 0));
    if (r.history_key) f.emplace_back("retired_history_key", hash_value(Kind::hb, r.history_key->span()));
  }
  if (c.pending) {
    const PendingEra& p = *c.pending;
    f.emplace_back("pending_index", QxdType::u(p.index));
    f.emplace_back("pending_root", hash_value(Kind::hb, p.root.span()));
    if (p.history_key) f.emplace_back("pending_history_key", hash_value(Kind::hb, p.history_key->span()));
    if (p.resp_osc) f.emplace_back("pending_resp_osc", time_value(*p.resp_osc));
  }
  if (c.group) {
    f.emplace_back("group", QxdType::u(1));
    if (!c.molecule_roster.empty()) f.emplace_back("molecule_roster", QxdType::bytes(Kind::hR, c.molecule_roster));
  }
  return f;
}

// The first column entry that carries the label.
std::size_t first_with_label(const FriendshipChains& c, std::size_t i) {
  const auto it = std::find(c.lane_labels.begin(), c.lane_labels.end(), c.lane_labels[i]);
  return static_cast<std::size_t>(it - c.lane_labels.begin());
}

qxd::FieldPairs lane_fields(const FriendshipChains& c, std::size_t i) {
  qxd::FieldPairs f;
  const std::size_t first = first_with_label(c, i);
  f.emplace_back("label", hash_value(Kind::hb, c.lane_labels[i]));
  f.emplace_back("position", QxdType::u(c.positions[i]));
  const base::SecretBytes empty_window(kLaneWindowBytes);
  const base::SecretBytes& window = first < c.lanes.size() ? c.lanes[first].window : empty_window;
  f.emplace_back("chain", wrapped(kChainWrap, window));
  f.emplace_back("era", QxdType::u(first < c.era_tags.size() ? c.era_tags[first] : 0));
  if (i < c.last_received_hash.size() && c.last_received_hash[i]) {
    f.emplace_back("last_received_hash", hash_value(Kind::hp, *c.last_received_hash[i]));
  }
  if (i < c.last_ident.size()) f.emplace_back("last_ident", wrapped(kIdentWrap, c.last_ident[i]));
  if (i < c.last_received_time.size() && c.last_received_time[i]) {
    f.emplace_back("last_received_time", time_value(*c.last_received_time[i]));
  }
  return f;
}

qxd::FieldPairs pending_fields(const PendingRow& row, bool group) {
  qxd::FieldPairs f;
  f.emplace_back("orven_time", time_value(row.orven_time));
  f.emplace_back("ident", wrapped(kIdentWrap, row.ident));
  f.emplace_back("plaintext_hash", hash_value(Kind::hp, row.plaintext_hash));
  f.emplace_back("prev_msg_hp", hash_value(Kind::hp, row.prev_msg_hp));
  f.emplace_back("msg_hp", hash_value(Kind::hp, row.msg_hp));
  f.emplace_back("ciphertext", wrapped(kCiphertextWrap, row.ciphertext));
  f.emplace_back("attempts", QxdType::u(row.attempts));
  if (group) {
    f.emplace_back("targets", QxdType::bytes(Kind::hR, joined_ids(row.targets)));
    f.emplace_back("acked", QxdType::bytes(Kind::hR, joined_ids(row.acked)));
  }
  return f;
}

qxd::FieldPairs kem_fields(const KemSet& k) {
  qxd::FieldPairs f;
  f.emplace_back("published_era", QxdType::u(k.published_era));
  f.emplace_back("bundle_id", hash_value(Kind::hb, k.bundle_id));
  f.emplace_back("set", QxdType::u(k.set));
  f.emplace_back("mlkem_sk", wrapped(kKeyWrap, k.mlkem_sk));
  f.emplace_back("x_sk", hash_value(Kind::hb, k.x_sk.span()));
  f.emplace_back("hqc_sk", wrapped(kKeyWrap, k.hqc_sk));
  return f;
}

// --- reading --------------------------------------------------------------------

// The first value of the first field of the name; a field without values is absent.
const QxdType* value_of(Fields fields, std::string_view name) {
  const QxdField* f = qxd::field(fields, name);
  if (f == nullptr || f->values.empty()) return nullptr;
  return &f->values.front();
}

std::optional<Id32> hash32_of(const QxdType* v, Kind kind) {
  if (v == nullptr) return std::nullopt;
  return qxd::bytes32_of(*v, kind);
}
std::optional<Id32> hash32(Fields fields, std::string_view name, Kind kind) {
  return hash32_of(value_of(fields, name), kind);
}
std::optional<Key32> secret32(Fields fields, std::string_view name) {
  auto h = hash32(fields, name, Kind::hb);
  if (!h) return std::nullopt;
  Key32 out{std::span<const std::uint8_t, 32>(*h)};
  base::wipe(*h);
  return out;
}

std::optional<std::uint64_t> unsigned_of(Fields fields, std::string_view name) {
  const QxdType* v = value_of(fields, name);
  return v ? v->as_u64() : std::nullopt;
}

// An e6 time, or any integer that reads as a signed 64-bit value.
std::optional<std::int64_t> time_of(Fields fields, std::string_view name) {
  const QxdType* v = value_of(fields, name);
  if (v == nullptr) return std::nullopt;
  if (const auto* t = v->get_if<qxd::OrvenTime>()) {
    if (t->backing() == qxd::OrvenTime::Backing::e6) return t->as_e6();
    return std::nullopt;
  }
  return v->as_i64();
}

// The bytes of a `v` value of the subtype.
std::optional<base::Bytes> wrapped_of(Fields fields, std::string_view name, std::uint8_t subtype) {
  const QxdType* v = value_of(fields, name);
  if (v == nullptr) return std::nullopt;
  const auto* w = v->get_if<qxd::Wrapped>();
  if (w == nullptr || w->algorithm != subtype) return std::nullopt;
  return w->bytes;
}

// The ident bytes: the `v` "I" value, else an older record's text as bytes.
std::optional<base::Bytes> ident_of(Fields fields, std::string_view wrapped_name, std::string_view text_name) {
  if (auto b = wrapped_of(fields, wrapped_name, kIdentWrap)) return b;
  const QxdType* v = value_of(fields, text_name);
  if (v == nullptr || v->kind() != Kind::x) return std::nullopt;
  const std::string* text = v->text_payload();
  if (text == nullptr) return std::nullopt;
  return base::Bytes(text->begin(), text->end());
}

// hb or hR of any length, cut into 32-byte ids; a shorter tail is dropped.
std::vector<Id32> ids_of(Fields fields, std::string_view name) {
  std::vector<Id32> out;
  const QxdType* v = value_of(fields, name);
  if (v == nullptr || (v->kind() != Kind::hb && v->kind() != Kind::hR)) return out;
  const base::Bytes* b = v->bytes_payload();
  if (b == nullptr) return out;
  for (std::size_t at = 0; at + 32 <= b->size(); at += 32) {
    Id32 id;
    std::copy_n(b->begin() + static_cast<std::ptrdiff_t>(at), 32, id.begin());
    out.push_back(id);
  }
  return out;
}

std::uint32_t saturated_u32(std::optional<std::uint64_t> v) {
  return v ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, kU32Max)) : 0;
}
std::uint8_t braid_of(std::optional<std::uint64_t> v) { return v && *v < 256 ? static_cast<std::uint8_t>(*v) : 1; }

std::string missing(std::string_view record) { return base::format("chains: a {} record is missing a field", record); }

struct LaneRead {
  Id32 label{};
  std::uint64_t position = 0;
  Lane lane;
  std::uint64_t era = 0;
  base::Bytes last_ident;
  std::optional<Id32> last_received_hash;
  std::optional<std::int64_t> last_received_time;
};

std::expected<LaneRead, std::string> read_lane(Fields f) {
  LaneRead l;
  auto label = hash32(f, "label", Kind::hb);
  auto position = unsigned_of(f, "position");
  auto chain = wrapped_of(f, "chain", kChainWrap);
  auto era = unsigned_of(f, "era");
  if (!label || !position || !chain || !era) {
    if (chain) base::wipe(*chain);
    return std::unexpected(missing("lane"));
  }
  if (chain->size() != kLaneWindowBytes) {
    const std::size_t n = chain->size();
    base::wipe(*chain);
    return std::unexpected(base::format("lane chain is {} bytes, not {}", n, kLaneWindowBytes));
  }
  l.label = *label;
  l.position = *position;
  l.lane.window.assign(chain->begin(), chain->end());
  base::wipe(*chain);
  l.era = *era;
  l.last_ident = ident_of(f, "last_ident", "last_plaintext").value_or(base::Bytes{});
  l.last_received_hash = hash32(f, "last_received_hash", Kind::hp);
  l.last_received_time = time_of(f, "last_received_time");
  return l;
}

std::expected<PendingRow, std::string> read_pending(Fields f) {
  PendingRow r;
  auto ident = ident_of(f, "ident", "plaintext");
  auto time = time_of(f, "orven_time");
  auto plaintext_hash = hash32(f, "plaintext_hash", Kind::hp);
  auto prev = hash32(f, "prev_msg_hp", Kind::hp);
  auto msg = hash32(f, "msg_hp", Kind::hp);
  auto ciphertext = wrapped_of(f, "ciphertext", kCiphertextWrap);
  auto attempts = unsigned_of(f, "attempts");
  if (!ident || !time || !plaintext_hash || !prev || !msg || !ciphertext || !attempts) {
    return std::unexpected(missing("pending"));
  }
  r.ident = std::move(*ident);
  r.orven_time = *time;
  r.plaintext_hash = *plaintext_hash;
  r.prev_msg_hp = *prev;
  r.msg_hp = *msg;
  r.ciphertext = std::move(*ciphertext);
  r.attempts = static_cast<std::uint8_t>(std::clamp<std::uint64_t>(*attempts, 1, 255));
  r.targets = ids_of(f, "targets");
  r.acked = ids_of(f, "acked");
  return r;
}

std::expected<KemSet, std::string> read_kem(Fields f) {
  KemSet k;
  auto published = unsigned_of(f, "published_era");
  auto bundle = hash32(f, "bundle_id", Kind::hb);
  auto set = unsigned_of(f, "set");
  auto mlkem = wrapped_of(f, "mlkem_sk", kKeyWrap);
  auto x_sk = secret32(f, "x_sk");
  auto hqc = wrapped_of(f, "hqc_sk", kKeyWrap);
  auto wipe_read = [&] {
    if (mlkem) base::wipe(*mlkem);
    if (hqc) base::wipe(*hqc);
  };
  if (!published || !bundle || !set || !mlkem || !x_sk || !hqc) {
    wipe_read();
    return std::unexpected(missing("kem"));
  }
  if (*set > 255) {
    wipe_read();
    return std::unexpected(base::format("kem set {} does not fit its byte", *set));
  }
  k.published_era = *published;
  k.bundle_id = *bundle;
  k.set = static_cast<std::uint8_t>(*set);
  k.mlkem_sk.assign(mlkem->begin(), mlkem->end());
  k.x_sk = *x_sk;
  k.hqc_sk.assign(hqc->begin(), hqc->end());
  wipe_read();
  return k;
}

std::string version_text(std::optional<std::uint64_t> v) {
  return v ? base::format("Some({})", *v) : std::string("None");
}

// Maps a stored era value (an era index) to the tag of that era.
std::uint64_t era_tag_for(const FriendshipChains& c, std::uint64_t v) {
  if (v == c.era_index) return era_tag(c).value_or(0);
  if (c.retired && v == c.retired->index) return c.retired->tag;
  if (c.pending && v == c.pending->index) return c.pending->tag;
  return v;
}

void install_lanes(FriendshipChains& c, std::vector<LaneRead>& read) {
  const std::uint64_t current_tag = era_tag(c).value_or(0);
  for (auto& l : read) {
    c.lane_labels.push_back(l.label);
    c.positions.push_back(l.position);
    c.era_tags.push_back(era_tag_for(c, l.era));
    c.last_ident.push_back(std::move(l.last_ident));
    c.last_received_hash.push_back(l.last_received_hash);
    c.last_received_time.push_back(l.last_received_time);
    c.anchors.push_back(anchor_hash(l.label, l.lane));
    c.lanes.push_back(std::move(l.lane));
  }
  while (c.era_tags.size() < c.lane_labels.size()) c.era_tags.push_back(current_tag);
}

}  // namespace

std::expected<base::Bytes, std::string> encode_friendship_chains(const FriendshipChains& c, base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  builder.add_section_fields("friendship_chains", main_fields(c));
  const std::size_t lanes = std::min(c.lane_labels.size(), c.positions.size());
  for (std::size_t i = 0; i < lanes; ++i) builder.add_section_fields("lane", lane_fields(c, i));
  for (const auto& row : c.pending_rows) builder.add_section_fields("pending", pending_fields(row, c.group));
  if (c.group) {
    for (const auto& k : c.kem_sets) builder.add_section_fields("kem", kem_fields(k));
  }
  return builder.build();
}

std::expected<FriendshipChains, std::string> decode_friendship_chains(base::ByteView bytes, base::Clock& clock) {
  auto sections = qxd::parse_qxd_document(bytes);
  if (!sections) return std::unexpected(base::format("chains failed verified read: {}", sections.error()));
  const auto main = std::find_if(sections->begin(), sections->end(),
                                 [](const qxd::QxdSection& s) { return s.name == "friendship_chains"; });
  if (main == sections->end()) return std::unexpected(std::string("chains: no friendship_chains section"));
  const Fields f = main->fields;

  const auto version = unsigned_of(f, "version");
  if (version != kChainsCodecVersion) {
    return std::unexpected(base::format("chains codec v{} refused (this build reads v{})", version_text(version),
                                        kChainsCodecVersion));
  }
  const auto friendship_id = hash32(f, "friendship_id", Kind::hb);
  if (!friendship_id) return std::unexpected(missing("friendship_chains"));

  std::vector<Id32> participants;
  for (const QxdField* p : qxd::fields_named(f, "participant")) {
    if (p->values.empty()) continue;
    if (auto id = hash32_of(&p->values.front(), Kind::hb)) participants.push_back(*id);
  }
  if (participants.empty()) return std::unexpected(std::string("No participants found"));

  std::vector<LaneRead> lanes;
  std::vector<PendingRow> pending_rows;
  for (const auto& s : *sections) {
    if (s.name == "lane") {
      auto lane = read_lane(s.fields);
      if (!lane) return std::unexpected(lane.error());
      lanes.push_back(std::move(*lane));
    } else if (s.name == "pending") {
      auto row = read_pending(s.fields);
      if (!row) return std::unexpected(row.error());
      pending_rows.push_back(std::move(*row));
    }
  }
  if (lanes.empty()) pending_rows.clear();

  FriendshipChains c = make_friendship_chains(*friendship_id, std::move(participants),
                                              hash32(f, "last_sent_hash", Kind::hp),
                                              hash32(f, "last_received_weave", Kind::hp), std::move(pending_rows),
                                              hash32(f, "last_sent_weave", Kind::hp),
                                              hash32(f, "last_incorporated_hp", Kind::hp));
  c.history_key = secret32(f, "history_key");
  c.lane_root = secret32(f, "lane_root");

  const auto genesis = time_of(f, "genesis_osc");
  const auto era_index = unsigned_of(f, "era_index");
  if (!genesis || !era_index) return std::unexpected(missing("friendship_chains"));
  c.genesis_osc = *genesis;
  c.era_index = *era_index;
  const auto lineage =
      era_lineage_hash(hash32(f, "era_lineage", Kind::hb), c.lane_root ? &*c.lane_root : nullptr);
  if (!lineage) return std::unexpected(missing("friendship_chains"));
  c.era_lineage = *lineage;
  c.rows_since_ratchet = saturated_u32(unsigned_of(f, "rows_since_ratchet"));
  c.braid = braid_of(unsigned_of(f, "braid"));

  const auto retired_index = unsigned_of(f, "retired_index");
  if (auto root = secret32(f, "retired_root"); retired_index && root) {
    RetiredEra r;
    r.root = *root;
    r.index = *retired_index;
    r.tag = era_tag_of_key(r.root.span());
    r.history_key = secret32(f, "retired_history_key");
    r.braid = braid_of(unsigned_of(f, "retired_braid"));
    r.grace = saturated_u32(unsigned_of(f, "retired_grace"));
    const auto heavy = unsigned_of(f, "retired_heavy");
    r.heavy = !heavy || *heavy != 0;
    c.retired = std::move(r);
  }
  const auto pending_index = unsigned_of(f, "pending_index");
  if (auto root = secret32(f, "pending_root"); pending_index && root) {
    PendingEra p;
    p.index = *pending_index;
    p.root = *root;
    p.tag = era_tag_of_key(p.root.span());
    p.history_key = secret32(f, "pending_history_key");
    p.resp_osc = time_of(f, "pending_resp_osc");
    set_pending_era(c, std::move(p), clock);
  }

  if (!lanes.empty()) {
    c.our_label = hash32(f, "our_label", Kind::hb);
    install_lanes(c, lanes);
  }

  const auto mutated = time_of(f, "mutated_osc");
  if (!mutated) return std::unexpected(missing("friendship_chains"));
  c.mutated_osc = *mutated;

  const auto group = unsigned_of(f, "group");
  if (group && *group != 0) {
    c.group = true;
    c.token = molecule_token_key(c.friendship_id);
    std::vector<KemSet> kem_sets;
    for (const auto& s : *sections) {
      if (s.name != "kem") continue;
      auto k = read_kem(s.fields);
      if (!k) return std::unexpected(k.error());
      kem_sets.push_back(std::move(*k));
    }
    c.kem_sets = std::move(kem_sets);
    const QxdType* roster = value_of(f, "molecule_roster");
    if (roster != nullptr && (roster->kind() == Kind::hb || roster->kind() == Kind::hR) && roster->bytes_payload()) {
      set_molecule_roster(c, *roster->bytes_payload(), clock);
    }
  }
  return c;
}

}  // namespace qorvat::types
