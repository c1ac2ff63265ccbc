/*
 * Parses the three signed clutch frames and builds the offer. Complete and KemResponse go through
 * open_preset and take their provenance from the header, while an offer goes through
 * open_any_envelope and has its provenance computed from sender, time, prior era and braid.
 * Builder and parser of the offer share kClutchOfferKeyTable and clutch_offer_provenance, which
 * keeps names, order and hash the same on both sides. Key lists travel as one field of alternating
 * names and values, which name_map turns into a lookup.
 */
#include "qorvat/network/wire/clutch_frames.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::network::wire {

// x25519 must stay in row 0: it's stored as a Key32 and not as bytes, so its member pointer is
// null and both parser and builder treat that row apart. The order of the other rows must match
// ClutchOfferBody::keys, which the builder reads by position. The marker is the kind the builder
// writes; the parser accepts the whole of kPubkeyKinds for each name.
const std::array<ClutchOfferKey, kClutchOfferKeys> kClutchOfferKeyTable = {{
    {"x25519", qxd::Kind::kx, nullptr},
    {"p384", qxd::Kind::kp, &ClutchOffer::p384},
    {"secp256k1", qxd::Kind::kk, &ClutchOffer::secp256k1},
    {"p256", qxd::Kind::kp, &ClutchOffer::p256},
    {"p521", qxd::Kind::kp, &ClutchOffer::p521},
    {"frodo976", qxd::Kind::kf, &ClutchOffer::frodo976},
    {"frodo1344", qxd::Kind::kf, &ClutchOffer::frodo1344},
    {"ntru701", qxd::Kind::kn, &ClutchOffer::ntru701},
    {"sntrup761", qxd::Kind::kn, &ClutchOffer::sntrup761},
    {"mlkem1024", qxd::Kind::kn, &ClutchOffer::mlkem1024},
    {"mceliece", qxd::Kind::kl, &ClutchOffer::mceliece},
    {"hqc256", qxd::Kind::kh, &ClutchOffer::hqc256},
}};

namespace {

using qxd::Kind;
using qxd::QxdType;

template <class T>
std::expected<T, WireError> fail(WireErrorKind kind, std::string text) {
  return std::unexpected(WireError{kind, std::move(text)});
}

// The front both preset-provenance frames share: signature, signer, header, hp,
// and the first section by name.
struct PresetFront {
  Key32 sender{};
  Key32 provenance{};
  qxd::QxdSection section;
};

// The steps run from cheap to specific, and the first failure decides the error kind: size,
// signature, signer, header, provenance, section, name. The label goes into messages about the
// frame, while name is what the section must be called.
std::expected<PresetFront, WireError> open_preset(std::string_view label, std::string_view name, base::ByteView doc) {
  if (doc.size() > kMaxFrameBytes) {
    return fail<PresetFront>(WireErrorKind::oversized,
                             base::format("{} verification failed: frame of {} bytes is too large", label, doc.size()));
  }
  // Two results are nested here: the outer one fails when the check can't be carried out and
  // brings its own text, the inner bool is false when the signature doesn't match.
  auto verified = qxd::verify_qxd_signature(doc);
  if (!verified) return fail<PresetFront>(WireErrorKind::unverified, verified.error());
  if (!*verified) return fail<PresetFront>(WireErrorKind::unverified, base::format("Invalid signature on {}", label));
  auto signer = qxd::read_signer_pubkey(doc);
  if (!signer) return fail<PresetFront>(WireErrorKind::unsigned_frame, signer.error());
  auto header = qxd::QxdHeader::parse(doc);
  if (!header) return std::unexpected(malformed(base::format("Failed to parse header: {}", header.error())));
  auto hp = HeaderChecks::provenance(*header);
  if (!hp) return std::unexpected(hp.error());
  // The first section starts right after the header, hence header_length as the offset.
  auto section = qxd::QxdSection::parse_at(header->toc, doc, header->header_length);
  if (!section) return std::unexpected(malformed(base::format("Failed to parse section: {}", section.error())));
  if (section->name != name) {
    return fail<PresetFront>(WireErrorKind::wrong_section,
                             base::format("Expected '{}' section, got '{}'", name, section->name));
  }
  return PresetFront{*signer, *hp, std::move(*section)};
}

// The first field "tok": its first value an hg of 32 bytes.
std::expected<Key32, WireError> conversation_token(std::span<const qxd::QxdField> fields) {
  // Looks at the first "tok" field alone: if that one is empty or of another kind, a later "tok"
  // doesn't help.
  const QxdType* v = first_value(fields, "tok");
  const base::Bytes* b = bytes_of_kinds(v, {Kind::hg});
  if (!b || b->size() != 32) return std::unexpected(malformed("Missing or invalid conversation_token"));
  Key32 k;
  std::copy(b->begin(), b->end(), k.begin());
  return k;
}

// The pairs of the first field of `key`: a `d` name and the value after it; a
// later pair of a name replaces an earlier one. None when the field is missing.
using NameMap = std::map<std::string, const QxdType*, std::less<>>;
std::optional<NameMap> name_map(std::span<const qxd::QxdField> fields, std::string_view key) {
  const auto f = std::find_if(fields.begin(), fields.end(), [&](const qxd::QxdField& x) { return x.name == key; });
  if (f == fields.end()) return std::nullopt;
  NameMap map;
  const auto& v = f->values;
  // Steps by two over a pair and by one over a value that can't start a pair. For the values d
  // "a", d "b", bytes, index 0 pairs "a" with the text "b", then index 2 is no name and is
  // skipped, so "b" never becomes a key. A name in last place has no value and is skipped too.
  for (std::size_t i = 0; i < v.size();) {
    const std::string* name = v[i].kind() == Kind::d ? v[i].text_payload() : nullptr;
    if (!name || i + 1 == v.size()) {
      ++i;
      continue;
    }
    // The map stores pointers into the field's values, so the section must outlive it and its
    // fields mustn't change meanwhile.
    map.insert_or_assign(*name, &v[i + 1]);
    i += 2;
  }
  return map;
}

// Gives null both for an absent name and for a value of another kind, so callers report the two
// alike as missing.
const base::Bytes* named(const NameMap& map, std::string_view name, std::initializer_list<Kind> kinds) {
  const auto it = map.find(name);
  return it == map.end() ? nullptr : bytes_of_kinds(it->second, kinds);
}

// Copies without a length check: the caller must have made sure that b holds 32 bytes, as more
// would run past the end of k.
Key32 key32(const base::Bytes& b) {
  Key32 k;
  std::copy(b.begin(), b.end(), k.begin());
  return k;
}

constexpr std::initializer_list<Kind> kPubkeyKinds = {Kind::kx, Kind::kp, Kind::kk, Kind::kf,
                                                      Kind::kl, Kind::kn, Kind::kh};
constexpr std::initializer_list<Kind> kEphemeralKinds = {Kind::kx, Kind::kp, Kind::kk};

using base::put_le;

}  // namespace

// Both tokens must be hg values of 32 bytes. They're read through gather_fields, which drops
// fields without values, so an empty "tok" followed by a filled one still parses, unlike in
// conversation_token.
std::expected<ClutchComplete, WireError> parse_clutch_complete(base::ByteView doc) {
  auto front = open_preset("ClutchComplete", "clutch_complete", doc);
  if (!front) return std::unexpected(front.error());
  const Gathered g = gather_fields(front->section.fields);
  auto tok = read_token_field(g, "tok");
  if (!tok) return std::unexpected(tok.error());
  auto proof = read_token_field(g, "eggs_proof");
  if (!proof) return std::unexpected(proof.error());
  return ClutchComplete{*tok, *proof, front->provenance, front->sender};
}

std::expected<ClutchOffer, WireError> parse_clutch_offer(base::ByteView doc) {
  auto env = open_any_envelope("ClutchOffer", doc);
  if (!env) return std::unexpected(env.error());
  if (env->section.name != "clutch_offer") {
    return fail<ClutchOffer>(WireErrorKind::wrong_section,
                             base::format("Expected 'clutch_offer' section, got '{}'", env->section.name));
  }
  const auto& fields = env->section.fields;
  ClutchOffer o;
  auto tok = conversation_token(fields);
  if (!tok) return std::unexpected(tok.error());
  o.tok = *tok;
  auto keys = name_map(fields, "pubkeys");
  if (!keys) return std::unexpected(malformed("ClutchOffer missing pubkeys"));
  const base::Bytes* x = named(*keys, kClutchOfferKeyTable[0].name, kPubkeyKinds);
  if (!x) return std::unexpected(malformed("ClutchOffer missing pubkey 'x25519'"));
  if (x->size() != 32) return std::unexpected(malformed("ClutchOffer x25519 wrong size"));
  o.x25519 = key32(*x);
  // Skips row 0, whose null member pointer can't be dereferenced. The remaining keys are byte
  // strings copied whole, and one missing name rejects the offer.
  for (const ClutchOfferKey& k : std::span(kClutchOfferKeyTable).subspan(1)) {
    const base::Bytes* b = named(*keys, k.name, kPubkeyKinds);
    if (!b) return std::unexpected(malformed(base::format("ClutchOffer missing pubkey '{}'", k.name)));
    o.*k.member = *b;
  }
  const auto tag = find_u64(fields, "prior_tag");
  const auto index = find_u64(fields, "prior_idx");
  // The prior era needs both fields; with just one of them the offer counts as having none.
  if (tag && index) o.prior = ClutchPriorEra{static_cast<std::uint32_t>(*tag), *index};
  const auto braid = find_u64(fields, "braid");
  // A missing braid, or one that doesn't fit in a byte, reads as 1: 3 stays 3, while 300 becomes
  // 1. The builder relies on this when it leaves out values below 2.
  o.braid = braid && *braid < 256 ? static_cast<std::uint8_t>(*braid) : 1;
  auto time = HeaderChecks::timestamp(env->header);
  if (!time) return std::unexpected(time.error());
  o.timestamp = *time;
  o.sender = env->sender;
  // Computed last, as it needs the sender, timestamp, prior and braid set above. It must be the
  // same call that build_clutch_offer makes, or the two ends would hold different provenances for
  // one offer.
  o.provenance = clutch_offer_provenance(o.sender, o.timestamp, o.prior, o.braid);
  return o;
}

std::expected<ClutchKemResponse, WireError> parse_clutch_kem_response(base::ByteView doc) {
  auto front = open_preset("ClutchKemResponse", "clutch_kem_response", doc);
  if (!front) return std::unexpected(front.error());
  const auto& fields = front->section.fields;
  ClutchKemResponse r;
  auto tok = conversation_token(fields);
  if (!tok) return std::unexpected(tok.error());
  r.tok = *tok;
  // Optional: a missing, wrongly typed or shorter value leaves target_hqc as it was. The first
  // eight bytes are read with the lowest first, so 01 02 and six zeros give 0x0201, or 513; bytes
  // after the eighth are ignored.
  if (const base::Bytes* t = bytes_of_kinds(first_value(fields, "target_hqc"), {Kind::hb}); t && t->size() >= 8) {
    for (int i = 7; i >= 0; --i) r.target_hqc = (r.target_hqc << 8) | (*t)[static_cast<std::size_t>(i)];
  }
  // A missing field becomes an empty map, so the error names the first entry looked for and not
  // the field.
  const NameMap ephemerals = name_map(fields, "ephemerals").value_or(NameMap{});
  const base::Bytes* x = named(ephemerals, "x25519", kEphemeralKinds);
  if (!x) return std::unexpected(malformed("ClutchKemResponse missing ephemeral 'x25519'"));
  if (x->size() != 32) return std::unexpected(malformed("ClutchKemResponse x25519 ephemeral wrong size"));
  r.x25519 = key32(*x);
  const NameMap ciphertexts = name_map(fields, "ciphertexts").value_or(NameMap{});
  const std::pair<std::string_view, base::Bytes ClutchKemResponse::*> cts[] = {
      {"frodo976", &ClutchKemResponse::frodo976},   {"frodo1344", &ClutchKemResponse::frodo1344},
      {"ntru701", &ClutchKemResponse::ntru701},     {"sntrup761", &ClutchKemResponse::sntrup761},
      {"mlkem1024", &ClutchKemResponse::mlkem1024}, {"mceliece", &ClutchKemResponse::mceliece},
      {"hqc256", &ClutchKemResponse::hqc256},
  };
  for (const auto& [name, member] : cts) {
    const auto it = ciphertexts.find(name);
    // Ciphertexts must be values of kind v holding a qxd::Wrapped, whose inner bytes are kept.
    // Plain byte kinds, which the ephemerals use, count as missing here.
    const auto* w = it == ciphertexts.end() || it->second->kind() != Kind::v ? nullptr : it->second->get_if<qxd::Wrapped>();
    if (!w) return std::unexpected(malformed(base::format("ClutchKemResponse missing ciphertext '{}'", name)));
    r.*member = w->bytes;
  }
  const std::pair<std::string_view, base::Bytes ClutchKemResponse::*> eph[] = {
      {"p384", &ClutchKemResponse::p384},
      {"secp256k1", &ClutchKemResponse::secp256k1},
      {"p256", &ClutchKemResponse::p256},
      {"p521", &ClutchKemResponse::p521},
  };
  for (const auto& [name, member] : eph) {
    const base::Bytes* b = named(ephemerals, name, kEphemeralKinds);
    if (!b) return std::unexpected(malformed(base::format("ClutchKemResponse missing ephemeral '{}'", name)));
    r.*member = *b;
  }
  r.provenance = front->provenance;
  r.sender = front->sender;
  return r;
}

// Returns the signed document along with its provenance, so the caller needn't parse its own offer
// to learn it. body.keys must hold an entry for each table row after the first, since the loop
// indexes it unchecked.
std::expected<BuiltClutchOffer, std::string> build_clutch_offer(const ClutchOfferBody& body, const Key32& signer,
                                                                std::span<const std::uint8_t, 32> seed,
                                                                std::int64_t created,
                                                                const qxd::DeviceKeys* installed) {
  qxd::QxdSection s{"clutch_offer"};
  s.add_field("tok", {QxdType::bytes(Kind::hg, base::Bytes(body.tok.begin(), body.tok.end()))});
  std::vector<QxdType> pubkeys;
  pubkeys.reserve(2 * kClutchOfferKeys);
  for (std::size_t i = 0; i < kClutchOfferKeys; ++i) {
    const ClutchOfferKey& k = kClutchOfferKeyTable[i];
    // x25519 sits apart in the body, so the other rows are shifted by one: row 1, p384, reads
    // keys[0] and row 11, hqc256, reads keys[10].
    const base::ByteView key = i == 0 ? base::ByteView(body.x25519) : body.keys[i - 1];
    pubkeys.push_back(QxdType::d(std::string(k.name)));
    pubkeys.push_back(QxdType::bytes(k.marker, base::Bytes(key.begin(), key.end())));
  }
  s.add_field("pubkeys", std::move(pubkeys));
  if (body.prior) {
    s.add_field("prior_tag", {QxdType::u(body.prior->tag)});
    s.add_field("prior_idx", {QxdType::u(body.prior->index)});
  }
  // Left out below 2, which the parser reads back as 1. The provenance leaves it out under the
  // same condition.
  if (body.braid >= 2) s.add_field("braid", {QxdType::u(body.braid)});
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  // The creation time is set from created and not from a clock, because the provenance returned
  // below hashes that number and the receiver hashes the one in the header.
  b.with_creation_time(QxdType::e(qxd::OrvenTime::e6(created)));
  b.add_section(std::move(s));
  auto doc = build_ceremony_frame(b, "ClutchOffer", signer, seed, installed);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return BuiltClutchOffer{std::move(*doc), clutch_offer_provenance(signer, created, body.prior, body.braid)};
}

// Hashes a tag, the sender and the time, then the optional parts. A prior adds 17 bytes (the word,
// 4 for the tag, 8 for the index) and a braid of 2 or more adds 6. The words mark which part
// follows, and an offer with neither hashes just the first three, so braid 0 and braid 1 give the
// same result.
Key32 clutch_offer_provenance(const Key32& sender, std::int64_t timestamp, const std::optional<ClutchPriorEra>& prior,
                              std::uint8_t braid) {
  static constexpr std::string_view kTag = "TJYNPY_UJDGBA_UHMNA_OTIU_x5";
  base::Bytes in(kTag.begin(), kTag.end());
  in.insert(in.end(), sender.begin(), sender.end());
  put_le(in, static_cast<std::uint64_t>(timestamp), 8);
  if (prior) {
    static constexpr std::string_view kPrior = "prior";
    in.insert(in.end(), kPrior.begin(), kPrior.end());
    put_le(in, prior->tag, 4);
    put_le(in, prior->index, 8);
  }
  if (braid >= 2) {
    static constexpr std::string_view kBraid = "braid";
    in.insert(in.end(), kBraid.begin(), kBraid.end());
    in.push_back(braid);
  }
  return primitives::blake3(in);
}

}  // namespace qorvat::network::wire
