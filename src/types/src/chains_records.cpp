/*
 * Supplies the tables through which the main, lane, pending and kem sections of a chains document
 * are read and written. A table joins a list of field rules, each tying a key to a struct member
 * and a codec, to a function that words the refusal. A codec's read gives either the member's
 * value or a ValueFault, and the fault functions look at that fault and at the field's key to
 * choose their message. The codecs here add the local rules on kind, length and range that the
 * shared qxd codecs are not used for. Other code reaches the tables only through the accessor
 * functions at the end.
 */
#include "chains_records.hpp"

#include <algorithm>
#include <string>

#include "base/format.hpp"

namespace qorvat::types::chains_records {
namespace {

using qxd::FieldNeed;
using qxd::field_rule;
using qxd::Kind;
using qxd::QxdType;
using qxd::ReadFault;
using qxd::ValueFault;
using qxd::ValueView;

constexpr FieldNeed kRequired = FieldNeed::required;
constexpr FieldNeed kOptional = FieldNeed::optional;

// The text of an `x` value as bytes: the ident as older builds stored it.
struct CodedTextCodec {
  using type = base::Bytes;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    // The kind is tested first, so text of another kind is refused here instead of being taken as
    // the ident's bytes.
    if (v.kind() != Kind::x) return std::unexpected(qxd::fault_of(ReadFault::wrong_kind));
    // The decoded value is held in a local because the text pointer taken from it is still read
    // when the bytes are copied out below.
    const QxdType value = v.to_value();
    const std::string* text = value.text_payload();
    if (!text) return std::unexpected(qxd::fault_of(ReadFault::wrong_kind));
    return type(text->begin(), text->end());
  }
  static QxdType write(const type& b) { return QxdType::x(std::string(b.begin(), b.end())); }
};

// hb or hR of any length, cut into 32-byte ids (a shorter tail is dropped); written as hR.
struct IdsCodec {
  using type = std::vector<Id32>;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    // Only an hR value is asked for as hR. Anything else goes through the hb request, so a value
    // of a third kind ends with the error of that request.
    auto b = v.kind() == Kind::hR ? v.bytes(Kind::hR) : v.bytes(Kind::hb);
    if (!b) return std::unexpected(qxd::fault_of(b.error()));
    type out;
    // The test is on the end of the next id, not its start. With 70 bytes, ids are taken at 0 and
    // 32; at 64 the end would be 96, so the loop stops and 6 bytes are left out. An empty value
    // gives an empty list, which is still different from an absent optional field.
    for (std::size_t at = 0; at + 32 <= b->size(); at += 32) {
      Id32& id = out.emplace_back();
      std::copy_n(b->begin() + static_cast<std::ptrdiff_t>(at), 32, id.begin());
    }
    return out;
  }
  static QxdType write(const type& ids) {
    base::Bytes out;
    out.reserve(ids.size() * 32);
    for (const auto& id : ids) out.insert(out.end(), id.begin(), id.end());
    return QxdType::bytes(Kind::hR, std::move(out));
  }
};

// Send attempts: any unsigned number, held between 1 and 255.
struct AttemptsCodec {
  using type = std::uint8_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto n = qxd::UnsignedCodec::read(v);
    if (!n) return std::unexpected(n.error());
    // The clamp runs on the 64-bit number, before the cast. 0 becomes 1 and 300 becomes 255;
    // casting first would turn 256 into 0, which is outside the range kept here.
    return static_cast<type>(std::clamp<std::uint64_t>(*n, 1, 255));
  }
  static QxdType write(type n) { return QxdType::u(n); }
};

// A key set's index: an unsigned number that must fit a byte.
struct SetByteCodec {
  using type = std::uint8_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto n = qxd::UnsignedCodec::read(v);
    if (!n) return std::unexpected(n.error());
    // Refused rather than clamped as attempts are, because a changed index would name a different
    // set: 256 cast to a byte is 0. The fault carries the number found and the limit, and
    // kem_fault prints the number.
    if (*n > 255) return std::unexpected(ValueFault{ReadFault::out_of_range, *n, 255});
    return static_cast<type>(*n);
  }
  static QxdType write(type n) { return QxdType::u(n); }
};

// A 32-byte secret held as an hb value.
struct SecretHashCodec {
  using type = Key32;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto b = v.bytes32(Kind::hb);
    if (!b) return std::unexpected(qxd::fault_of(b.error()));
    return Key32(*b);
  }
  static QxdType write(const type& k) { return QxdType::bytes(Kind::hb, base::Bytes(k.span().begin(), k.span().end())); }
};

// hb or hR bytes of any length, written as hR.
struct RosterCodec {
  using type = base::Bytes;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    // Accepts the same two kinds as IdsCodec but keeps the bytes whole, so a length that is not a
    // multiple of 32 survives reading and writing.
    auto b = v.kind() == Kind::hR ? v.bytes(Kind::hR) : v.bytes(Kind::hb);
    if (!b) return std::unexpected(qxd::fault_of(b.error()));
    return type(b->begin(), b->end());
  }
  static QxdType write(const type& b) { return QxdType::bytes(Kind::hR, b); }
};

using Hb = qxd::Hash32Codec<Kind::hb>;
using Hp = qxd::Hash32Codec<Kind::hp>;
using Unsigned = qxd::UnsignedCodec;
using Time = qxd::E6OrIntegerTimeCodec;
using KeyBytes = qxd::WrappedCodec<kKeyWrap, base::SecretBytes>;

// Since no rule here is required, code that uses a MainRecord must test a member before relying on
// it. Only `participant` may repeat: its values gather in a vector, where an empty vector is the
// sole sign that there were none.
constexpr qxd::FieldRule<MainRecord> kMainRules[] = {
    field_rule<&MainRecord::version, Unsigned>("version", kOptional),
    field_rule<&MainRecord::friendship_id, Hb>("friendship_id", kOptional),
    qxd::repeated_rule<&MainRecord::participants, Hb>("participant", kOptional),
    field_rule<&MainRecord::our_label, Hb>("our_label", kOptional),
    field_rule<&MainRecord::last_sent_hash, Hp>("last_sent_hash", kOptional),
    field_rule<&MainRecord::last_received_weave, Hp>("last_received_weave", kOptional),
    field_rule<&MainRecord::last_sent_weave, Hp>("last_sent_weave", kOptional),
    field_rule<&MainRecord::last_incorporated_hp, Hp>("last_incorporated_hp", kOptional),
    field_rule<&MainRecord::history_key, SecretHashCodec>("history_key", kOptional),
    field_rule<&MainRecord::lane_root, SecretHashCodec>("lane_root", kOptional),
    field_rule<&MainRecord::mutated_osc, Time>("mutated_osc", kOptional),
    field_rule<&MainRecord::genesis_osc, Time>("genesis_osc", kOptional),
    field_rule<&MainRecord::era_index, Unsigned>("era_index", kOptional),
    field_rule<&MainRecord::era_lineage, Hb>("era_lineage", kOptional),
    field_rule<&MainRecord::rows_since_ratchet, Unsigned>("rows_since_ratchet", kOptional),
    field_rule<&MainRecord::braid, Unsigned>("braid", kOptional),
    field_rule<&MainRecord::retired_index, Unsigned>("retired_index", kOptional),
    field_rule<&MainRecord::retired_braid, Unsigned>("retired_braid", kOptional),
    field_rule<&MainRecord::retired_root, SecretHashCodec>("retired_root", kOptional),
    field_rule<&MainRecord::retired_grace, Unsigned>("retired_grace", kOptional),
    field_rule<&MainRecord::retired_heavy, Unsigned>("retired_heavy", kOptional),
    field_rule<&MainRecord::retired_history_key, SecretHashCodec>("retired_history_key", kOptional),
    field_rule<&MainRecord::pending_index, Unsigned>("pending_index", kOptional),
    field_rule<&MainRecord::pending_root, SecretHashCodec>("pending_root", kOptional),
    field_rule<&MainRecord::pending_history_key, SecretHashCodec>("pending_history_key", kOptional),
    field_rule<&MainRecord::pending_resp_osc, Time>("pending_resp_osc", kOptional),
    field_rule<&MainRecord::group, Unsigned>("group", kOptional),
    field_rule<&MainRecord::molecule_roster, RosterCodec>("molecule_roster", kOptional),
};

// The fault's details are ignored, so whatever went wrong in this section is reported with the
// same text.
std::string main_fault(const qxd::RecordFault&) { return missing("friendship_chains"); }

// The key `chain` fills the member `window`, and the codec is given kLaneWindowBytes as the length
// it must have; that is where the wrong_length fault handled in lane_fault comes from.
// `last_plaintext` is bound by a read-only rule, so a lane that held its ident there is written
// back without that field unless `last_ident` is set.
constexpr qxd::FieldRule<LaneRecord> kLaneRules[] = {
    field_rule<&LaneRecord::label, Hb>("label", kRequired),
    field_rule<&LaneRecord::position, Unsigned>("position", kRequired),
    field_rule<&LaneRecord::window, qxd::WrappedCodec<kChainWrap, base::SecretBytes, kLaneWindowBytes>>("chain",
                                                                                                         kRequired),
    field_rule<&LaneRecord::era, Unsigned>("era", kRequired),
    field_rule<&LaneRecord::last_received_hash, Hp>("last_received_hash", kOptional),
    field_rule<&LaneRecord::last_ident, qxd::WrappedCodec<kIdentWrap>>("last_ident", kOptional),
    qxd::read_only_rule<&LaneRecord::last_plaintext, CodedTextCodec>("last_plaintext"),
    field_rule<&LaneRecord::last_received_time, Time>("last_received_time", kOptional),
};

std::string lane_fault(const qxd::RecordFault& f) {
  // The comparison is with the key in kLaneRules, not with the member name `window`. Renaming the
  // key there without changing it here would turn this message into the general one.
  if (f.field == "chain" && f.value.fault == ReadFault::wrong_length) {
    return base::format("lane chain is {} bytes, not {}", f.value.found, f.value.wanted);
  }
  // Other faults, a wrong kind in a required field among them, are worded as a missing field too.
  return missing("lane");
}

// Neither `ident` nor `plaintext` is required, because a row may hold its ident under either key;
// code that uses the record has to look at both. For `targets` and `acked`, an absent list and an
// empty list stay distinct, which lets a group's row with nobody in it be told from a row outside
// a group.
constexpr qxd::FieldRule<PendingRecord> kPendingRules[] = {
    field_rule<&PendingRecord::orven_time, Time>("orven_time", kRequired),
    field_rule<&PendingRecord::ident, qxd::WrappedCodec<kIdentWrap>>("ident", kOptional),
    qxd::read_only_rule<&PendingRecord::plaintext, CodedTextCodec>("plaintext"),
    field_rule<&PendingRecord::plaintext_hash, Hp>("plaintext_hash", kRequired),
    field_rule<&PendingRecord::prev_msg_hp, Hp>("prev_msg_hp", kRequired),
    field_rule<&PendingRecord::msg_hp, Hp>("msg_hp", kRequired),
    field_rule<&PendingRecord::ciphertext, qxd::WrappedCodec<kCiphertextWrap>>("ciphertext", kRequired),
    field_rule<&PendingRecord::attempts, AttemptsCodec>("attempts", kRequired),
    field_rule<&PendingRecord::targets, IdsCodec>("targets", kOptional),
    field_rule<&PendingRecord::acked, IdsCodec>("acked", kOptional),
};

std::string pending_fault(const qxd::RecordFault&) { return missing("pending"); }

// Nothing is optional in a key set, so one lacking any part is refused as a whole. `mlkem_sk` and
// `hqc_sk` are wrapped byte strings, while `x_sk` is a bare 32-byte hb value.
constexpr qxd::FieldRule<KemSet> kKemRules[] = {
    field_rule<&KemSet::published_era, Unsigned>("published_era", kRequired),
    field_rule<&KemSet::bundle_id, Hb>("bundle_id", kRequired),
    field_rule<&KemSet::set, SetByteCodec>("set", kRequired),
    field_rule<&KemSet::mlkem_sk, KeyBytes>("mlkem_sk", kRequired),
    field_rule<&KemSet::x_sk, SecretHashCodec>("x_sk", kRequired),
    field_rule<&KemSet::hqc_sk, KeyBytes>("hqc_sk", kRequired),
};

// A set number of 300 gives "kem set 300 does not fit its byte". The match needs both the key
// `set` and the out_of_range fault, so a `set` that is absent or of the wrong kind falls through
// to the general text.
std::string kem_fault(const qxd::RecordFault& f) {
  if (f.field == "set" && f.value.fault == ReadFault::out_of_range) {
    return base::format("kem set {} does not fit its byte", f.value.found);
  }
  return missing("kem");
}

}  // namespace

// The name is put into the text as given: missing("lane") yields "chains: a lane record is missing
// a field". The fault functions above share it, so their wording stays alike.
std::string missing(std::string_view record) { return base::format("chains: a {} record is missing a field", record); }

const qxd::RecordTable<MainRecord>& main_table() {
  // Being constexpr, the table is ready before any code runs, and being static, the reference
  // handed out stays valid for the whole program. The other accessors work the same way.
  static constexpr qxd::RecordTable<MainRecord> table{kMainRules, &main_fault};
  return table;
}

const qxd::RecordTable<LaneRecord>& lane_table() {
  static constexpr qxd::RecordTable<LaneRecord> table{kLaneRules, &lane_fault};
  return table;
}

const qxd::RecordTable<PendingRecord>& pending_table() {
  static constexpr qxd::RecordTable<PendingRecord> table{kPendingRules, &pending_fault};
  return table;
}

const qxd::RecordTable<KemSet>& kem_table() {
  static constexpr qxd::RecordTable<KemSet> table{kKemRules, &kem_fault};
  return table;
}

}  // namespace qorvat::types::chains_records
