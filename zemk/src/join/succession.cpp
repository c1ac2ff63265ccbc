#include "zemk/succession.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qxd/verified.hpp"

namespace zemk {
namespace {

using qxd::Kind;
using qxd::QxdType;
using Fail = std::unexpected<std::string>;

constexpr std::string_view kContinuityTag = "QORVAT_SUCCESSION_v1";

QxdType key_value(Kind kind, const Key32& k) { return QxdType::bytes(kind, base::Bytes(k.begin(), k.end())); }

std::optional<Key32> exact32(const QxdType& v, Kind kind) { return qxd::bytes32_of(v, kind); }

const qxd::QxdField* first_field(const qxd::QxdSection& s, std::string_view name) {
  for (const auto& f : s.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::expected<Key32, std::string> read_key(const qxd::QxdSection& s, std::string_view name, Kind kind,
                                           std::string_view shape) {
  const qxd::QxdField* f = first_field(s, name);
  if (!f || f->values.empty()) return Fail(base::format("succession: missing {}", name));
  auto k = exact32(f->values.front(), kind);
  if (!k) return Fail(base::format("fleet op: bad {} ({})", name, shape));
  return *k;
}

std::expected<ContinuityEgg, std::string> read_egg(const std::vector<QxdType>& values) {
  if (values.empty()) return Fail("cegg: missing device");
  auto device = exact32(values[0], Kind::ke);
  if (!device) return Fail("fleet op: bad cegg device (ke32)");
  if (values.size() < 2) return Fail("cegg: missing scheme");
  auto scheme = values[1].as_u8();
  if (!scheme) return Fail("cegg: bad scheme");
  if (values.size() < 3 || values[2].kind() != Kind::ge) return Fail("cegg: bad sig");
  return ContinuityEgg{*device, *scheme, *values[2].bytes_payload()};
}

std::string id_text(const Key32& hp) { return base::to_hex(base::ByteView(hp.data(), 4)); }

// Whether `device`'s eggs all verify under its key set and cover the floor.
bool vouches(const FleetFold& fold, const Key32& device, const std::vector<ContinuityEgg>& eggs,
             base::ByteView message) {
  if (std::find(fold.members.begin(), fold.members.end(), device) == fold.members.end()) return false;
  std::optional<KeyBundle> keys;
  for (const auto& [k, b] : fold.member_bundles) {
    if (k == device) {
      keys = b;
      break;
    }
  }
  if (!keys) keys = *validate_key_bundle({{kSchemeEd25519, base::Bytes(device.begin(), device.end())}});
  std::uint16_t mask = 0;
  for (const ContinuityEgg& egg : eggs) {
    if (egg.device != device) continue;
    auto key = keys->key(egg.scheme);
    if (!key || !verify_scheme_signature(egg.scheme, *key, message, egg.signature)) return false;
    mask |= static_cast<std::uint16_t>(1u << egg.scheme);
  }
  return (mask & fold.floor) == fold.floor;
}

}  // namespace

base::Bytes continuity_message(const Key32& hp, const Key32& genesis, const Key32& successor) {
  base::Bytes m;
  m.reserve(kContinuityTag.size() + 3 * 32);
  m.insert(m.end(), kContinuityTag.begin(), kContinuityTag.end());
  m.insert(m.end(), hp.begin(), hp.end());
  m.insert(m.end(), genesis.begin(), genesis.end());
  m.insert(m.end(), successor.begin(), successor.end());
  return m;
}

qxd::QxdSection succession_record_section(const SuccessionRecord& record) {
  qxd::QxdSection s("succession");
  s.add_value("hp", key_value(Kind::hP, record.hp));
  s.add_value("new", key_value(Kind::hb, record.successor));
  for (const FleetOp& op : record.ops) s.add_field("op", fleet_op_values(op));
  for (const ContinuityEgg& e : record.eggs) {
    s.add_field("cegg", {key_value(Kind::ke, e.device), QxdType::u3(e.scheme), QxdType::bytes(Kind::ge, e.signature)});
  }
  return s;
}

std::expected<SuccessionRecord, std::string> decode_succession_record(const qxd::QxdSection& section) {
  SuccessionRecord r;
  auto hp = read_key(section, "hp", Kind::hP, "hP32");
  if (!hp) return Fail(std::move(hp.error()));
  r.hp = *hp;
  auto successor = read_key(section, "new", Kind::hb, "hb32");
  if (!successor) return Fail(std::move(successor.error()));
  r.successor = *successor;
  for (const auto& f : section.fields) {
    if (f.name != "op") continue;
    auto op = decode_fleet_op(f.values);
    if (!op) return Fail(std::move(op.error()));
    r.ops.push_back(std::move(*op));
  }
  for (const auto& f : section.fields) {
    if (f.name != "cegg") continue;
    auto egg = read_egg(f.values);
    if (!egg) return Fail(std::move(egg.error()));
    r.eggs.push_back(std::move(*egg));
  }
  return r;
}

std::expected<std::optional<SuccessionRecord>, std::string> succession_get(const ZemkEndpoint& endpoint,
                                                                           const Key32& hp, base::Clock& clock) {
  auto got = zemk_hp_get(endpoint, "succession_get", hp, clock);
  if (!got) return Fail(std::move(got.error()));
  if (!*got) return std::optional<SuccessionRecord>();
  const HttpReply& reply = **got;
  // The record proves itself against the pin; the reply's own signer is not pinned.
  auto header = qxd::parse_verified_header(reply.body);
  if (!header) return Fail("succession verification: " + header.error());
  auto section = qxd::QxdSection::parse_at(header->toc, reply.body, header->header_length);
  if (!section) return Fail("succession section: " + section.error());
  auto record = decode_succession_record(*section);
  if (!record) return Fail(std::move(record.error()));
  return std::optional<SuccessionRecord>(std::move(*record));
}

std::expected<Key32, std::string> check_succession_record(const SuccessionRecord& record,
                                                          const Key32& pinned_genesis) {
  auto fold = fold_fleet_chain(record.ops);
  if (!fold) return Fail("successor predecessor invalid: " + debug_text(fold.error()));
  const Key32 genesis = fleet_op_hash(record.ops.front());
  if (genesis != pinned_genesis) return Fail("successor predecessor does not match the pinned genesis");
  if (record.hp != record.ops.front().hp) return Fail("successor handle_proof does not match its predecessor");
  const base::Bytes message = continuity_message(record.hp, genesis, record.successor);
  for (const ContinuityEgg& egg : record.eggs) {
    if (egg.scheme > kSchemeSphincsPlus) return Fail("continuity egg names an unknown scheme");
  }
  std::vector<Key32> seen;
  for (const ContinuityEgg& egg : record.eggs) {
    if (std::find(seen.begin(), seen.end(), egg.device) != seen.end()) continue;
    seen.push_back(egg.device);
    if (vouches(*fold, egg.device, record.eggs, message)) return record.successor;
  }
  return Fail("no valid continuity vouch from a predecessor member at the predecessor's floor");
}

void check_identity_succession(SuccessionCheckState state) {
  SuccessionVerdict verdict;
  verdict.hp = state.hp;
  auto fetched = succession_get(state.endpoint, state.hp, *state.clock);
  if (!fetched) {
    logging::log_record(logging::Level::info, "SUCCESSION: fetch failed for {}: {}",
                        {logging::LogValue::of_text(id_text(state.hp)), logging::LogValue::of_text(fetched.error())});
  } else if (*fetched) {
    auto checked = check_succession_record(**fetched, state.pinned_genesis);
    if (checked) {
      verdict.verified = true;
      verdict.successor = *checked;
    } else {
      logging::log_record(logging::Level::info, "SUCCESSION: {} record did not verify against the pin: {}",
                          {logging::LogValue::of_text(id_text(state.hp)), logging::LogValue::of_text(checked.error())});
    }
  }
  if (state.verdicts.send(verdict) && state.wake) (*state.wake)(kFleetWakeEvent);
}

}  // namespace zemk
