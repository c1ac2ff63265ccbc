/*
 * Converts a contact to and from its stored contact_state record. Saving copies the contact into a
 * StateRecord, lets the rule table turn that into fields, encodes them under the schema and puts
 * the bytes in the vault. Loading checks the bytes against the same schema, fills a StateRecord
 * through the same table, and lays it over a contact that the caller has prepared. StateRecord
 * keeps absence apart from a stored value, so the choice of what to leave out in record_of and the
 * fallbacks in lay_over must be changed together.
 */
#include "qorvat/types/contact_state.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "base/format.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/record_fields.hpp"
#include "yelb/contexts.hpp"
#include "yelb/field_setters.hpp"

namespace qorvat::types {

namespace {

using qxd::FieldNeed;
using qxd::field_rule;
using qxd::Kind;
using qxd::QxdType;
using qxd::ReadFault;
using qxd::repeated_rule;
using qxd::repeated_values_rule;
using qxd::ValueFault;
using qxd::ValueView;
using Code = qxd::TypeConstraint::Code;
using Id32 = std::array<std::uint8_t, 32>;

// The record as stored: each field as the writer puts it and the reader finds
// it, before the contact's fallbacks. Absent members are fields not written, or
// not found in a usable form.
struct StateRecord {
  std::optional<std::uint8_t> clutch_state;
  std::optional<std::uint8_t> trust_level;
  std::optional<std::uint8_t> consent;
  std::optional<std::uint8_t> era_cap;
  std::optional<std::uint64_t> era_weave_due;
  // With no prior era, the tag and the index are both written as 0, and the reader takes tag 0 to
  // mean none.
  std::optional<std::uint64_t> era_prior_tag;
  std::optional<std::uint64_t> era_prior_idx;
  std::optional<Id32> pubkey;
  std::optional<std::int64_t> added;
  std::optional<Id32> id;
  // A socket address as network::encode_socket_addr packs it, not text.
  std::optional<base::Bytes> ip;
  std::optional<base::Secret<32>> seed;
  std::optional<Id32> friendship_id;
  std::optional<std::int64_t> last_seen;
  std::optional<std::array<std::uint8_t, 8>> hqc_prefix;
  // The four wfd members go together: record_of sets them as a group, and lay_over ignores the
  // group if one is absent.
  std::optional<Id32> wfd_go;
  std::optional<std::string> wfd_ssid;
  std::optional<std::string> wfd_psk;
  std::optional<std::uint64_t> wfd_epoch;
  // Here and in the other optional flags below, record_of stores true or nothing, so a false is
  // never written.
  std::optional<bool> chain_woven;
  std::optional<std::string> published_name;
  std::optional<bool> sibling;
  std::vector<BlindDeposit> blind;
  std::optional<bool> blind_deposited;
  std::vector<Id32> fleet_members;
  std::optional<bool> fleet_folded_once;
  std::optional<std::int64_t> fleet_members_ts;
  std::optional<Id32> pin_genesis;
  std::optional<bool> identity_ended;
  std::optional<bool> locked_out;
  std::vector<Id32> refused_devices;
  std::optional<bool> identity_superseded;
  // Absent means the same time as `added`.
  std::optional<std::int64_t> roster_updated;
  std::optional<Id32> ceremony_owner;
  std::optional<bool> owner_woven;
  // Oldest first. The last one also stands for the contact's last_reset_nonce, which has no field
  // of its own.
  std::vector<Id32> reset_nonces;
};

ValueFault wrong_kind() { return qxd::fault_of(ReadFault::wrong_kind); }

// The bytes of a hash, key, signature or secret value, whatever its kind.
std::expected<base::ByteView, ValueFault> raw_bytes(const ValueView& v) {
  // Passing the value's own kind asks for its bytes without demanding a particular kind. The
  // length is not checked here, so a caller that needs a fixed size must test it.
  auto b = v.bytes(v.kind());
  if (!b) return std::unexpected(qxd::fault_of(b.error()));
  return *b;
}

// One byte: u0, u3 (a `u` below 256 reads back as u3). Written as u3.
struct ByteCodec {
  using type = std::uint8_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto b = qxd::read_byte(v);
    if (!b) return std::unexpected(qxd::fault_of(b.error()));
    return *b;
  }
  static QxdType write(type b) { return QxdType::u3(b); }
};

// A flag: u0 or any unsigned width, true when not 0. Written as the boolean.
struct FlagCodec {
  using type = bool;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto n = v.unsigned64();
    if (!n) return std::unexpected(qxd::fault_of(n.error()));
    // Any number but 0 counts, so a stored 7 reads as true and is written back as a plain true.
    return *n != 0;
  }
  static QxdType write(type b) { return QxdType::u0(b); }
};

// A time: an `e` value as its ticks (e7 cut to 64 bits, floats 0), or a number
// converted to a time. Written as e6.
struct TimeCodec {
  using type = std::int64_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto t = qxd::read_time_from_number(v);
    if (!t) return std::unexpected(qxd::fault_of(t.error()));
    return t->truncated_ticks();
  }
  static QxdType write(type ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }
};

// 32 bytes of any hash or key kind that QxdType::as_bytes32 reads. Written as hb.
std::expected<Id32, ValueFault> read_bytes32(const ValueView& v) {
  // The accepted kinds have to be listed because the bytes32 call below asks for the value's own
  // kind and so cannot turn one away for being the wrong sort.
  switch (v.kind()) {
    case Kind::hp: case Kind::hb: case Kind::hs: case Kind::hm: case Kind::hg: case Kind::hP: case Kind::hI:
    case Kind::hV: case Kind::ke: case Kind::kx: case Kind::kc: case Kind::ka: break;
    default: return std::unexpected(wrong_kind());
  }
  auto b = v.bytes32(v.kind());
  if (!b) return std::unexpected(qxd::fault_of(b.error()));
  Id32 out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

struct AnyId32Codec {
  using type = Id32;
  static std::expected<type, ValueFault> read(const ValueView& v) { return read_bytes32(v); }
  // The kind that was read is not remembered: an id stored as kx goes out as hb when the record is
  // next written.
  static QxdType write(const type& id) { return QxdType::bytes(Kind::hb, base::Bytes(id.begin(), id.end())); }
};

struct SeedCodec {
  using type = base::Secret<32>;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto b = read_bytes32(v);
    if (!b) return std::unexpected(b.error());
    type out(*b);
    // read_bytes32 leaves the seed in an ordinary array, so that copy is wiped once the Secret
    // holds its own.
    base::wipe(*b);
    return out;
  }
  static QxdType write(const type& s) {
    return QxdType::bytes(Kind::hb, base::Bytes(s.span().begin(), s.span().end()));
  }
};

// Exactly 8 raw bytes of any byte-array kind. Written as hb.
struct PrefixCodec {
  using type = std::array<std::uint8_t, 8>;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto b = raw_bytes(v);
    if (!b) return std::unexpected(b.error());
    // The length must match exactly; a longer value is refused, not cut. A 32-byte hash gives a
    // wrong_length fault with 32 found and 8 wanted.
    if (b->size() != 8) return std::unexpected(ValueFault{ReadFault::wrong_length, b->size(), 8});
    type out;
    std::copy(b->begin(), b->end(), out.begin());
    return out;
  }
  static QxdType write(const type& p) { return QxdType::bytes(Kind::hb, base::Bytes(p.begin(), p.end())); }
};

// The bytes of a byte string (a tensor of u3 elements, any shape).
std::expected<base::Bytes, ValueFault> read_byte_string(const ValueView& v) {
  if (v.kind() != Kind::t_u3) return std::unexpected(wrong_kind());
  // Kept in a local because `data` is read from it until the bytes have been copied into the
  // result.
  const QxdType value = v.to_value();
  const std::vector<std::uint8_t>* data = qxd::byte_string_of(value);
  if (!data) return std::unexpected(wrong_kind());
  return base::Bytes(data->begin(), data->end());
}

struct ByteStringCodec {
  using type = base::Bytes;
  static std::expected<type, ValueFault> read(const ValueView& v) { return read_byte_string(v); }
  static QxdType write(const type& b) { return qxd::byte_string_value(b); }
};

// Text of x, a or d. Written as x.
struct TextCodec {
  using type = std::string;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    // An `x` value is decoded into a string of its own, which can be moved out. The other kinds
    // are asked for as text directly, and a kind that has none comes back as that call's fault.
    if (v.kind() == Kind::x) {
      auto text = v.to_value().as_string();
      if (!text) return std::unexpected(wrong_kind());
      return std::move(*text);
    }
    auto text = v.text();
    if (!text) return std::unexpected(qxd::fault_of(text.error()));
    return std::string(*text);
  }
  static QxdType write(const type& s) { return QxdType::x(s); }
};

using Unsigned = qxd::UnsignedCodec;
using Ke = qxd::Hash32Codec<Kind::ke>;
using Hb = qxd::Hash32Codec<Kind::hb>;

// "blind": the depositing device's key (ke), the deposit (a u3 tensor), its time.
std::expected<void, ValueFault> read_blind(const qxd::FieldView& f, StateRecord& r) {
  // Values beyond the third are ignored, so a longer field still reads.
  if (f.value_count < 3) return std::unexpected(wrong_kind());
  // The cursor advances as it is read, so a copy is used and the field view stays at its start.
  qxd::ValueCursor values = f.values;
  const auto key_value = values.next();
  const auto data_value = values.next();
  const auto time_value = values.next();
  if (!key_value || !data_value || !time_value) return std::unexpected(wrong_kind());
  auto key = Ke::read(*key_value);
  if (!key) return std::unexpected(key.error());
  auto data = read_byte_string(*data_value);
  if (!data) return std::unexpected(data.error());
  // An unreadable time becomes 0 and the deposit is kept, whereas a bad key or bad data refuses
  // it. The push comes last, so a refused field leaves no half-filled deposit in the record.
  r.blind.push_back(BlindDeposit{*key, std::move(*data), TimeCodec::read(*time_value).value_or(0)});
  return {};
}

// Each deposit becomes a field of its own under the same name, with its values in the order
// read_blind takes them: key, data, time. With no deposits nothing is written.
void write_blind(const StateRecord& r, std::string_view name, std::vector<qxd::FieldValues>& out) {
  for (const BlindDeposit& d : r.blind) {
    qxd::FieldValues& f = out.emplace_back(qxd::FieldValues{name, {}});
    f.values.reserve(3);
    f.values.push_back(Ke::write(d.device_key));
    f.values.push_back(qxd::byte_string_value(d.data));
    f.values.push_back(TimeCodec::write(d.time));
  }
}

// The rules below all pass this, so a missing field leaves its member empty and the choice of a
// fallback falls to lay_over.
constexpr FieldNeed kOptional = FieldNeed::optional;

// The record in the order the writer adds its fields.
constexpr qxd::FieldRule<StateRecord> kStateRules[] = {
    field_rule<&StateRecord::clutch_state, ByteCodec>("clutch_state", kOptional),
    field_rule<&StateRecord::trust_level, ByteCodec>("trust_level", kOptional),
    field_rule<&StateRecord::consent, ByteCodec>("consent", kOptional),
    field_rule<&StateRecord::era_cap, ByteCodec>("era_cap", kOptional),
    field_rule<&StateRecord::era_weave_due, Unsigned>("era_weave_due", kOptional),
    field_rule<&StateRecord::era_prior_tag, Unsigned>("era_prior_tag", kOptional),
    field_rule<&StateRecord::era_prior_idx, Unsigned>("era_prior_idx", kOptional),
    field_rule<&StateRecord::pubkey, Ke>("pubkey", kOptional),
    field_rule<&StateRecord::added, TimeCodec>("added", kOptional),
    field_rule<&StateRecord::id, AnyId32Codec>("id", kOptional),
    field_rule<&StateRecord::ip, ByteStringCodec>("ip", kOptional),
    field_rule<&StateRecord::seed, SeedCodec>("seed", kOptional),
    field_rule<&StateRecord::friendship_id, AnyId32Codec>("friendship_id", kOptional),
    field_rule<&StateRecord::last_seen, TimeCodec>("last_seen", kOptional),
    field_rule<&StateRecord::hqc_prefix, PrefixCodec>("completed_their_hqc_prefix", kOptional),
    field_rule<&StateRecord::wfd_go, Ke>("wfd_go", kOptional),
    field_rule<&StateRecord::wfd_ssid, TextCodec>("wfd_ssid", kOptional),
    field_rule<&StateRecord::wfd_psk, TextCodec>("wfd_psk", kOptional),
    field_rule<&StateRecord::wfd_epoch, Unsigned>("wfd_epoch", kOptional),
    field_rule<&StateRecord::chain_woven, FlagCodec>("chain_woven", kOptional),
    field_rule<&StateRecord::published_name, TextCodec>("published_name", kOptional),
    field_rule<&StateRecord::sibling, FlagCodec>("sibling", kOptional),
    repeated_values_rule("blind", kOptional, &read_blind, &write_blind),
    field_rule<&StateRecord::blind_deposited, FlagCodec>("blind_deposited", kOptional),
    repeated_rule<&StateRecord::fleet_members, Ke>("fleet_member", kOptional),
    field_rule<&StateRecord::fleet_folded_once, FlagCodec>("fleet_folded_once", kOptional),
    field_rule<&StateRecord::fleet_members_ts, TimeCodec>("fleet_members_ts", kOptional),
    field_rule<&StateRecord::pin_genesis, Hb>("pin_genesis", kOptional),
    field_rule<&StateRecord::identity_ended, FlagCodec>("identity_ended", kOptional),
    field_rule<&StateRecord::locked_out, FlagCodec>("locked_out", kOptional),
    repeated_rule<&StateRecord::refused_devices, Hb>("refused_device", kOptional),
    field_rule<&StateRecord::identity_superseded, FlagCodec>("identity_superseded", kOptional),
    field_rule<&StateRecord::roster_updated, TimeCodec>("roster_updated", kOptional),
    field_rule<&StateRecord::ceremony_owner, Ke>("ceremony_owner", kOptional),
    field_rule<&StateRecord::owner_woven, FlagCodec>("owner_woven", kOptional),
    repeated_rule<&StateRecord::reset_nonces, Hb>("reset_nonce", kOptional),
};

// Every field is optional: the table never refuses a record.
std::string state_fault(const qxd::RecordFault& f) { return base::format("contact_state: {} unreadable", f.field); }

// Encoding and decoding both use this table. A new stored field needs a member in StateRecord, a
// rule in kStateRules, an entry in schema(), and a line in both record_of and lay_over; without
// the last two it would be declared but never saved or restored.
constexpr qxd::RecordTable<StateRecord> kStateTable{kStateRules, &state_fault};

// False becomes absent, which works because raise treats an absent flag as nothing to do.
std::optional<bool> flag_if(bool set) { return set ? std::optional<bool>(true) : std::nullopt; }

StateRecord record_of(const Contact& c) {
  StateRecord r;
  // lay_over reads 1 as AwaitingProof and 2 as Complete, so the enum's numbers are part of the
  // stored format and must keep those meanings.
  r.clutch_state = static_cast<std::uint8_t>(c.clutch_state);
  r.trust_level = c.trust_level;
  // Written even when false, unlike the flags that go through flag_if: an absent consent is read
  // as given, so a refusal has to be stored as an explicit 0.
  r.consent = c.consent ? 1 : 0;
  r.era_cap = c.era_cap ? 1 : 0;
  r.era_weave_due = c.era_weave_due;
  r.era_prior_tag = c.era_prior ? c.era_prior->tag : 0;
  r.era_prior_idx = c.era_prior ? c.era_prior->index : 0;
  r.pubkey = c.pubkey;
  r.added = c.added;
  r.id = c.id;
  if (c.ip) r.ip = network::encode_socket_addr(*c.ip);
  r.seed = c.seed;
  r.friendship_id = c.friendship_id;
  r.last_seen = c.last_seen;
  r.hqc_prefix = c.completed_their_hqc_prefix;
  if (c.wfd) {
    r.wfd_go = c.wfd->go;
    r.wfd_ssid = c.wfd->ssid;
    r.wfd_psk = c.wfd->psk;
    r.wfd_epoch = c.wfd->epoch;
  }
  r.chain_woven = flag_if(c.chain_woven);
  if (!c.published_name.empty()) r.published_name = c.published_name;
  r.sibling = flag_if(c.sibling);
  r.blind = c.blind;
  r.blind_deposited = flag_if(c.blind_deposited);
  r.fleet_members = c.fleet_members;
  r.fleet_folded_once = flag_if(c.fleet_folded_once);
  // A zero time is left out, and the reader then keeps whatever the contact already has.
  if (c.fleet_members_ts != 0) r.fleet_members_ts = c.fleet_members_ts;
  if (std::any_of(c.pin_genesis.begin(), c.pin_genesis.end(), [](std::uint8_t b) { return b != 0; })) {
    r.pin_genesis = c.pin_genesis;
  }
  r.identity_ended = flag_if(c.identity_ended);
  r.locked_out = flag_if(c.locked_out);
  r.refused_devices = c.refused_devices;
  r.identity_superseded = flag_if(c.identity_superseded);
  // Stored only when it differs, since the reader starts from `added`. With both at 100 nothing is
  // written and 100 comes back; with a roster time of 250, the field is written and replaces the
  // 100.
  if (c.roster_updated != c.added) r.roster_updated = c.roster_updated;
  r.ceremony_owner = c.ceremony_owner;
  r.owner_woven = flag_if(c.owner_woven);
  r.reset_nonces = c.reset_nonces;
  return r;
}

// Sets `flag` when the record holds it true; never clears it.
void raise(bool& flag, const std::optional<bool>& stored) {
  if (stored && *stored) flag = true;
}

// Lays the record over the contact with the reader's fallbacks. Never touches
// pubkey or sibling: the caller presets them.
void lay_over(Contact& c, StateRecord& r) {
  // An empty optional equals neither number, so an absent state, 0, and anything from 3 up become
  // Pending.
  c.clutch_state = r.clutch_state == 1   ? ClutchState::AwaitingProof
                   : r.clutch_state == 2 ? ClutchState::Complete
                                         : ClutchState::Pending;
  // A level above 3 drops to 0 instead of being held at 3: a stored 7 gives 0, the same as no
  // level at all.
  c.trust_level = r.trust_level && *r.trust_level <= 3 ? *r.trust_level : 0;
  c.added = r.added.value_or(0);
  // This fallback must follow the line that sets `added` and come before the stored roster time is
  // applied further down, or it would overwrite that time.
  c.roster_updated = c.added;
  c.consent = !r.consent || *r.consent != 0;
  c.era_cap = r.era_cap && *r.era_cap != 0;
  c.era_weave_due = r.era_weave_due.value_or(0);
  // A prior era needs both fields and a tag other than 0; otherwise one already on the contact is
  // removed.
  if (r.era_prior_tag && r.era_prior_idx && *r.era_prior_tag != 0) {
    c.era_prior = EraPrior{static_cast<std::uint32_t>(*r.era_prior_tag), *r.era_prior_idx};
  } else {
    c.era_prior.reset();
  }
  // A record without an address leaves the contact's own alone, but one whose address does not
  // decode, or is the unspecified address, clears it.
  if (r.ip) {
    auto addr = network::decode_socket_addr(*r.ip);
    if (addr && !addr->is_unspecified()) {
      c.ip = *addr;
    } else {
      c.ip.reset();
    }
  }
  if (r.published_name) c.published_name = std::move(*r.published_name);
  if (r.seed) c.seed = std::move(r.seed);  // the old secret wipes itself as it is replaced
  // From here to the prefix, an absent field keeps what the contact held before, unlike the fields
  // above that fall back to a fixed value.
  if (r.friendship_id) c.friendship_id = r.friendship_id;
  if (r.id) c.id = *r.id;
  if (r.last_seen) c.last_seen = r.last_seen;
  if (r.hqc_prefix) c.completed_their_hqc_prefix = r.hqc_prefix;
  if (r.chain_woven && *r.chain_woven) {
    c.chain_woven = true;
    // The probe's progress is not stored, so a chain recorded as woven has these steps marked as
    // done along with it.
    c.weave_probe.heard = c.weave_probe.receive_proven = c.weave_probe.probe_sent = true;
  }
  // A partial set is ignored as a whole, so credentials are never put together from old and new
  // parts.
  if (r.wfd_go && r.wfd_ssid && r.wfd_psk && r.wfd_epoch) {
    c.wfd = network::WfdCredentials{std::move(*r.wfd_ssid), std::move(*r.wfd_psk), *r.wfd_go, *r.wfd_epoch};
  }
  // Deposits are added to those already there, as are the fleet members below, so decoding the
  // same record twice into one contact would list them twice. Start from a contact whose lists are
  // empty.
  for (BlindDeposit& d : r.blind) c.blind.push_back(std::move(d));
  raise(c.blind_deposited, r.blind_deposited);
  raise(c.fleet_folded_once, r.fleet_folded_once);
  raise(c.owner_woven, r.owner_woven);
  raise(c.identity_ended, r.identity_ended);
  raise(c.locked_out, r.locked_out);
  raise(c.identity_superseded, r.identity_superseded);
  c.fleet_members.insert(c.fleet_members.end(), r.fleet_members.begin(), r.fleet_members.end());
  if (r.fleet_members_ts) c.fleet_members_ts = *r.fleet_members_ts;
  if (r.roster_updated) c.roster_updated = *r.roster_updated;
  if (r.ceremony_owner) c.ceremony_owner = r.ceremony_owner;
  if (r.pin_genesis) c.pin_genesis = *r.pin_genesis;
  // Replaying through remember_reset_nonce drops repeats, keeps the list within its limit and
  // leaves the last stored nonce as last_reset_nonce. That is why the stored order matters.
  for (const Id32& nonce : r.reset_nonces) remember_reset_nonce(c, nonce);
  for (const Id32& device : r.refused_devices) {
    // Devices already refused are kept and only new ones added, so decoding over a filled contact
    // does not repeat them.
    if (std::find(c.refused_devices.begin(), c.refused_devices.end(), device) == c.refused_devices.end()) {
      c.refused_devices.push_back(device);
    }
  }
}

const qxd::SectionSchema& schema() {
  // Built on the first call and then shared. The language makes the initialisation of a local
  // static safe when several threads arrive at once.
  static const qxd::SectionSchema s = [] {
    // These are the keys and the value types each may have. Some, such as `unread` and
    // `hist_oldest`, have no rule in kStateRules, so a value under them is checked against its
    // type but does not reach the contact.
    static const std::pair<const char*, Code> defs[] = {
        {"clutch_state", Code::AnyUnsigned},   {"trust_level", Code::AnyUnsigned},
        {"consent", Code::AnyUnsigned},        {"era_cap", Code::AnyUnsigned},
        {"era_weave_due", Code::AnyUnsigned},  {"era_prior_tag", Code::AnyUnsigned},
        {"era_prior_idx", Code::AnyUnsigned},  {"pubkey", Code::Ed25519Key},
        {"added", Code::Any},                  {"id", Code::AnyHash},
        {"ip", Code::Any},                     {"seed", Code::AnyHash},
        {"friendship_id", Code::AnyHash},      {"last_seen", Code::Any},
        {"completed_their_hqc_prefix", Code::AnyHash}, {"chain_woven", Code::AnyUnsigned},
        {"hist_oldest", Code::Any},            {"hist_complete", Code::AnyUnsigned},
        {"published_name", Code::AnyString},   {"sibling", Code::AnyUnsigned},
        {"blind", Code::Any},                  {"blind_deposited", Code::AnyUnsigned},
        {"fleet_member", Code::Ed25519Key},    {"fleet_folded_once", Code::AnyUnsigned},
        {"fleet_members_ts", Code::Any},       {"roster_updated", Code::Any},
        {"ceremony_owner", Code::Ed25519Key},  {"owner_woven", Code::AnyUnsigned},
        {"pin_genesis", Code::AnyHash},        {"identity_ended", Code::AnyUnsigned},
        {"locked_out", Code::AnyUnsigned},     {"refused_device", Code::AnyHash},
        {"reset_nonce", Code::AnyHash},
        {"identity_superseded", Code::AnyUnsigned}, {"unread", Code::AnyUnsigned},
        {"wfd_go", Code::Ed25519Key},          {"wfd_ssid", Code::AnyString},
        {"wfd_psk", Code::AnyString},          {"wfd_epoch", Code::AnyUnsigned},
    };
    qxd::SectionSchema out;
    out.name = "contact_state";
    for (const auto& [name, code] : defs) out.fields.push_back(qxd::FieldSpec{name, code, false, {}, {}});
    return out;
  }();
  return s;
}

}  // namespace

// Hands out a copy, so a caller can take it over or change it without touching the shared schema.
qxd::SectionSchema contact_state_schema() { return schema().clone(); }

std::expected<base::Bytes, yelb::YelbError> encode_contact_state(const Contact& c) {
  qxd::TypedSection s{contact_state_schema(), {}};
  // Fields go in through the schema, so a value whose type its key does not allow should surface
  // here as a schema error, which is turned into the vault's error type for the caller.
  if (auto ok = qxd::set_record_fields(kStateTable, record_of(c), s); !ok) {
    return std::unexpected(yelb::schema_error_to_yelb(ok.error()));
  }
  auto body = s.encode();
  if (!body) return std::unexpected(yelb::schema_error_to_yelb(body.error()));
  return std::move(*body);
}

// The entry is filed under the contact's identity_key, so storing a contact again uses the same
// entry key even if its device key or address has changed. If encoding fails, the vault is not
// touched.
std::expected<void, yelb::YelbError> store_contact_state(const Contact& contact, yelb::DeviceVault& vault) {
  const auto identity_key = contact.identity_key;
  auto body = encode_contact_state(contact);
  if (!body) return std::unexpected(body.error());
  return vault.put(yelb::record_entry_key("state", identity_key), *body);
}

// The contact is changed only by lay_over at the end, after both the check and the read have
// succeeded, so a failed decode leaves it exactly as it was. The bytes are gone through twice: the
// parsed section is used only for the check, and the values come from the second pass.
std::expected<void, std::string> decode_contact_state(Contact& c, base::ByteView stored) {
  // The schema check first: a value its key does not allow fails the whole record.
  if (auto s = qxd::TypedSection::parse(contact_state_schema(), stored); !s) {
    return std::unexpected(base::format("Contact state parse: {}", s.error().display()));
  }
  // Starts empty, so whatever the record does not hold stays absent and gets its fallback in
  // lay_over.
  StateRecord r;
  if (auto ok = qxd::decode_record_body(kStateTable, stored, 0, r); !ok) {
    return std::unexpected(base::format("Contact state parse: {}", ok.error()));
  }
  lay_over(c, r);
  return {};
}

}  // namespace qorvat::types
