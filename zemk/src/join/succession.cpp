/*
 * Fetches, decodes and checks the record by which a fleet names a successor key for its identity.
 * The path runs from the server reply through header verification and the field decoder to a check
 * that folds the old fleet chain, compares its first op with a pinned genesis hash and looks for
 * one member device whose signatures endorse the successor. The background entry point turns all
 * this into one verdict and wakes the receiver. The same field layout is written by the encoder
 * here, so the encoder and decoder must change together.
 */
#include "zemk/succession.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/first_section.hpp"
#include "qxd/verified.hpp"

namespace zemk {
namespace {

using qxd::Kind;
using qxd::QxdType;
using Fail = std::unexpected<std::string>;

// Part of the signed bytes: with another tag, existing continuity signatures no longer verify.
constexpr std::string_view kContinuityTag = "QORVAT_SUCCESSION_v1";

QxdType key_value(Kind kind, const Key32& k) { return QxdType::bytes(kind, base::Bytes(k.begin(), k.end())); }

// The first value of a record key field: "succession: missing {name}" without one,
// "fleet op: bad {name} ({shape})" when it is no 32-byte value of `kind`.
std::expected<Key32, std::string> read_key(const std::optional<qxd::FieldView>& f, std::string_view name, Kind kind,
                                           std::string_view shape) {
  // A field that is absent and a field without values both give null here, and so the same
  // "missing" error.
  const qxd::ValueView* v = f ? f->first_value() : nullptr;
  if (!v) return Fail(base::format("succession: missing {}", name));
  auto k = v->bytes32(kind);
  if (!k) return Fail(base::format("fleet op: bad {} ({})", name, shape));
  Key32 out;
  std::copy(k->begin(), k->end(), out.begin());
  return out;
}

// Reads device, scheme and signature in the order in which succession_record_section writes them.
// Only the kinds and the byte form are checked here; whether the signature holds is left to
// vouches.
std::expected<ContinuityEgg, std::string> read_egg(qxd::ValueCursor values) {
  auto device_value = values.next();
  if (!device_value) return Fail("cegg: missing device");
  auto device = device_value->bytes32(Kind::ke);
  if (!device) return Fail("fleet op: bad cegg device (ke32)");
  auto scheme_value = values.next();
  if (!scheme_value) return Fail("cegg: missing scheme");
  auto scheme = qxd::read_byte(*scheme_value);
  if (!scheme) return Fail("cegg: bad scheme");
  auto sig = values.next();
  if (!sig || sig->kind() != Kind::ge) return Fail("cegg: bad sig");
  // The payload is copied, so the egg stays valid after the buffer under the cursor is gone.
  ContinuityEgg egg{{}, *scheme, base::Bytes(sig->payload().begin(), sig->payload().end())};
  std::copy(device->begin(), device->end(), egg.device.begin());
  return egg;
}

// The record's fields read where they lie (the body at `body_at`, none for an
// empty section): every field is read, then the first hp and new are checked,
// then the first op and the first egg that do not read decide.
std::expected<SuccessionRecord, std::string> decode_succession_body(base::ByteView doc,
                                                                    std::optional<std::size_t> body_at) {
  SuccessionRecord r;
  std::optional<qxd::FieldView> hp, successor;
  std::optional<std::string> op_fault, egg_fault;
  if (body_at) {
    auto cursor = qxd::SectionCursor::open(doc, *body_at);
    if (!cursor) return Fail("succession section: " + cursor.error());
    qxd::FieldView f;
    for (;;) {
      auto more = cursor->next_into(f);
      if (!more) return Fail("succession section: " + more.error());
      if (!*more) break;
      if (f.name == "hp") {
        // The first hp wins and later ones are ignored; the same goes for "new" below.
        if (!hp) hp = f;
      } else if (f.name == "new") {
        if (!successor) successor = f;
      } else if (f.name == "op" && !op_fault) {
        // Ops keep their order in the section, which is the chain order that folding relies on.
        // After a first bad op the rest are skipped, but the loop reads on, so a broken section
        // further down is still reported ahead of the op fault.
        auto op = decode_fleet_op(f.values);
        if (op) {
          r.ops.push_back(std::move(*op));
        } else {
          op_fault = std::move(op.error());
        }
      } else if (f.name == "cegg" && !egg_fault) {
        auto egg = read_egg(f.values);
        if (egg) {
          r.eggs.push_back(std::move(*egg));
        } else {
          egg_fault = std::move(egg.error());
        }
      }
    }
  }
  // Key faults come before the stored op and egg faults: a body with a bad op and no hp reports
  // "succession: missing hp".
  auto key = read_key(hp, "hp", Kind::hP, "hP32");
  if (!key) return Fail(std::move(key.error()));
  r.hp = *key;
  auto next = read_key(successor, "new", Kind::hb, "hb32");
  if (!next) return Fail(std::move(next.error()));
  r.successor = *next;
  if (op_fault) return Fail(std::move(*op_fault));
  if (egg_fault) return Fail(std::move(*egg_fault));
  return r;
}

// The first 4 bytes as 8 hex digits, enough to tell identities apart in a log line.
std::string id_text(const Key32& hp) { return base::to_hex(base::ByteView(hp.data(), 4)); }

// Whether `device`'s eggs all verify under its key set and cover the floor.
bool vouches(const FleetFold& fold, const Key32& device, const std::vector<ContinuityEgg>& eggs,
             base::ByteView message) {
  // Keys outside the folded membership cannot vouch, whatever their signatures say.
  if (std::find(fold.members.begin(), fold.members.end(), device) == fold.members.end()) return false;
  std::optional<KeyBundle> keys;
  for (const auto& [k, b] : fold.member_bundles) {
    if (k == device) {
      keys = b;
      break;
    }
  }
  // A member without a recorded bundle is held to its member key alone, as an Ed25519 key set.
  if (!keys) keys = *validate_key_bundle({{kSchemeEd25519, base::Bytes(device.begin(), device.end())}});
  // Bit n stands for a valid signature under scheme n.
  std::uint16_t mask = 0;
  for (const ContinuityEgg& egg : eggs) {
    if (egg.device != device) continue;
    auto key = keys->key(egg.scheme);
    // One bad signature rules out the device, even when its other signatures would cover the
    // floor.
    if (!key || !verify_scheme_signature(egg.scheme, *key, message, egg.signature)) return false;
    // The shift stays in range because check_succession_record has already refused scheme numbers
    // above kSchemeSphincsPlus.
    mask |= static_cast<std::uint16_t>(1u << egg.scheme);
  }
  // Every floor bit must be present and extra bits do no harm. With floor 0b101, a mask of 0b111
  // passes and 0b001 fails.
  return (mask & fold.floor) == fold.floor;
}

}  // namespace

// Builds the bytes that a vouching device signs: the 20-byte tag and three 32-byte keys, 116 bytes
// in all. The fixed widths make separators needless, but the order is part of the format.
// Including the genesis hash ties a signature to one particular chain.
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
  // Written in chain order, since the decoder keeps the order it finds.
  for (const FleetOp& op : record.ops) s.add_field("op", fleet_op_values(op));
  for (const ContinuityEgg& e : record.eggs) {
    s.add_field("cegg", {key_value(Kind::ke, e.device), QxdType::u3(e.scheme), QxdType::bytes(Kind::ge, e.signature)});
  }
  return s;
}

std::expected<SuccessionRecord, std::string> decode_succession_record(const qxd::QxdSection& section) {
  // Written out and read back in place, by the one decoder.
  base::Bytes body;
  section.encode_body_into(body);
  // Offset 0, because the buffer holds nothing but the body.
  return decode_succession_body(body, 0);
}

// Has three outcomes: an error for a failed fetch or an unreadable reply, an empty optional when
// the server has no record, and otherwise the decoded record. A decoded record is not yet proven;
// that takes check_succession_record and a pinned genesis.
std::expected<std::optional<SuccessionRecord>, std::string> succession_get(const ZemkEndpoint& endpoint,
                                                                           const Key32& hp, base::Clock& clock) {
  auto got = zemk_hp_get(endpoint, "succession_get", hp, clock);
  if (!got) return Fail(std::move(got.error().message));
  if (!*got) return std::optional<SuccessionRecord>();
  const HttpReply& reply = **got;
  // The record proves itself against the pin; the reply's own signer is not pinned.
  auto header = qxd::parse_verified_header(reply.body);
  if (!header) return Fail("succession verification: " + header.error());
  auto body_at = qxd::first_section_body(header->toc, reply.body, header->header_length);
  if (!body_at) return Fail("succession section: " + body_at.error());
  auto record = decode_succession_body(reply.body, *body_at);
  if (!record) return Fail(std::move(record.error()));
  return std::optional<SuccessionRecord>(std::move(*record));
}

// Returns the successor key only if the chain folds, starts at the pinned genesis and has at least
// one vouching member. One such device is enough.
std::expected<Key32, std::string> check_succession_record(const SuccessionRecord& record,
                                                          const Key32& pinned_genesis) {
  auto fold = fold_fleet_chain(record.ops);
  if (!fold) return Fail("successor predecessor invalid: " + debug_text(fold.error()));
  const Key32 genesis = fleet_op_hash(record.ops.front());
  // Anyone can build a chain that folds; the pin is what ties this one to the identity already
  // known.
  if (genesis != pinned_genesis) return Fail("successor predecessor does not match the pinned genesis");
  // The record's own hp goes into the signed message, so it must first agree with the chain.
  if (record.hp != record.ops.front().hp) return Fail("successor handle_proof does not match its predecessor");
  const base::Bytes message = continuity_message(record.hp, genesis, record.successor);
  // Runs over all eggs before any is verified, as vouches shifts by the scheme number. A single
  // unknown scheme therefore rejects the whole record.
  for (const ContinuityEgg& egg : record.eggs) {
    if (egg.scheme > kSchemeSphincsPlus) return Fail("continuity egg names an unknown scheme");
  }
  // Each device is tried once, since vouches goes through all of its eggs in one call. With eggs
  // from A, A and B, A is tried, the second A is skipped, then B is tried.
  std::vector<Key32> seen;
  for (const ContinuityEgg& egg : record.eggs) {
    if (std::find(seen.begin(), seen.end(), egg.device) != seen.end()) continue;
    seen.push_back(egg.device);
    if (vouches(*fold, egg.device, record.eggs, message)) return record.successor;
  }
  return Fail("no valid continuity vouch from a predecessor member at the predecessor's floor");
}

// Sends one verdict whatever happens. Only a checked record sets verified and the successor; a
// failed fetch or a failed check is logged, while a missing record passes without a log line.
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
  // The wake follows only a successful send, so the woken side finds the verdict waiting.
  if (state.verdicts.send(verdict) && state.wake) (*state.wake)(kFleetWakeEvent);
}

}  // namespace zemk
