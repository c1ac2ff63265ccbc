#include "qorvat/types/round_codec.hpp"

#include <algorithm>

#include "base/wipe_whole.hpp"
#include "qorvat/types/clutch_secrets_wipe.hpp"

namespace qorvat::types {
namespace {

constexpr std::uint8_t kRoundVersion = 1;
// A round holds two slots; anything else is not ours.
constexpr std::uint8_t kMaxSlots = 2;
constexpr std::uint8_t kMaxProvenances = 16;

class RoundWriter {
 public:
  void u8(std::uint8_t v) { w_.u8(v); }
  void flag(bool v) { w_.u8(v ? 1 : 0); }
  void u32(std::uint32_t v) { w_.u32_le(v); }
  void u64(std::uint64_t v) { w_.u64_le(v); }
  void fixed(base::ByteView b) { w_.bytes(b); }
  void blob(base::ByteView b) {
    w_.u32_le(static_cast<std::uint32_t>(b.size()));
    w_.bytes(b);
  }
  void id(const std::optional<Id32>& v) {
    flag(v.has_value());
    if (v) fixed(*v);
  }
  void prior(const std::optional<EraPrior>& p) {
    flag(p.has_value());
    if (!p) return;
    u32(p->tag);
    u64(p->index);
  }
  void secrets(const ClutchSecrets& s) {
    fixed(s.x25519.span());
    for (const base::SecretBytes& b : s.secrets) blob(b);
  }
  void offer(const ClutchPublicKeys& k) {
    prior(k.prior);
    u8(k.braid);
    fixed(k.x25519);
    for (const base::Bytes& b : k.keys) blob(b);
  }
  void response(const ClutchKemResponseBody& r) {
    for (const base::Bytes& b : r.ciphertexts) blob(b);
    for (const base::Bytes& b : r.ephemerals) blob(b);
    u64(r.target_hqc);
    fixed(r.x25519);
  }
  base::Bytes take() { return w_.take(); }

 private:
  base::ByteWriter w_;
};

// Reads what RoundWriter wrote. A shortfall or an undefined value fails the
// reader for good; every later read gives zeros.
class RoundReader {
 public:
  explicit RoundReader(base::ByteView b) : r_(b) {}
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }
  std::uint8_t u8() { return get(r_.u8()); }
  bool flag() {
    const std::uint8_t v = u8();
    if (v > 1) fail();
    return v == 1;
  }
  std::uint32_t u32() { return get(r_.u32_le()); }
  std::uint64_t u64() { return get(r_.u64_le()); }
  void fixed(std::span<std::uint8_t> out) {
    base::ByteView b = get(r_.take(out.size()));
    if (b.size() == out.size()) std::copy(b.begin(), b.end(), out.begin());
  }
  Id32 id32() {
    Id32 v{};
    fixed(v);
    return v;
  }
  template <class Buffer>
  void blob(Buffer& out) {
    base::ByteView v = get(r_.take(u32()));
    out.assign(v.begin(), v.end());
  }
  std::optional<Id32> id() { return flag() ? std::optional<Id32>(id32()) : std::nullopt; }
  std::optional<EraPrior> prior() {
    if (!flag()) return std::nullopt;
    EraPrior p;
    p.tag = u32();
    p.index = u64();
    return p;
  }
  ClutchSecrets secrets() {
    ClutchSecrets s;
    fixed(s.x25519.span());
    for (base::SecretBytes& b : s.secrets) blob(b);
    return s;
  }
  ClutchPublicKeys offer() {
    ClutchPublicKeys k;
    k.prior = prior();
    k.braid = u8();
    k.x25519 = id32();
    for (base::Bytes& b : k.keys) blob(b);
    return k;
  }
  ClutchKemResponseBody response() {
    ClutchKemResponseBody r;
    for (base::Bytes& b : r.ciphertexts) blob(b);
    for (base::Bytes& b : r.ephemerals) blob(b);
    r.target_hqc = u64();
    r.x25519 = id32();
    return r;
  }
  // The version leads; nothing may follow the last field.
  bool version() {
    if (u8() != kRoundVersion) fail();
    return !failed_;
  }
  bool finished() const { return !failed_ && r_.at_end(); }

 private:
  template <class T>
  T get(base::ReadResult<T> v) {
    if (v) return *v;
    failed_ = true;
    return T{};
  }
  base::ByteReader r_;
  bool failed_ = false;
};

bool slots_worth_storing(const CeremonyRound& r) {
  return !r.slots.empty() || !r.offer_provenances.empty() || r.our_offer_provenance || r.their_offer_provenance ||
         r.ceremony_id || r.queued_kem_response || r.offer_sent || r.eggs_produced || r.early_proof_held;
}

}  // namespace

std::optional<base::Bytes> encode_round_keypairs(const CeremonyRound& round) {
  if (!round.keypairs) return std::nullopt;
  const ClutchKeypairs& k = *round.keypairs;
  RoundWriter w;
  w.u8(kRoundVersion);
  w.flag(round.round_opened_at.has_value());
  w.u64(static_cast<std::uint64_t>(round.round_opened_at.value_or(0)));
  w.prior(k.prior);
  w.u8(k.braid);
  w.fixed(k.x25519_secret.span());
  w.fixed(k.x25519_public);
  for (const ClutchKeyPair& p : k.pairs) {
    w.blob(p.secret_key);
    w.blob(p.public_key);
  }
  return w.take();
}

std::optional<base::Bytes> encode_round_slots(const CeremonyRound& r) {
  if (!slots_worth_storing(r)) return std::nullopt;
  RoundWriter w;
  w.u8(kRoundVersion);
  w.u8(static_cast<std::uint8_t>(r.slots.size()));
  for (const ClutchSlot& s : r.slots) {
    w.fixed(s.party);
    w.flag(s.offer.has_value());
    if (s.offer) w.offer(*s.offer);
    w.id(s.offer_device);
    w.flag(s.decap_secrets.has_value());
    if (s.decap_secrets) w.secrets(*s.decap_secrets);
    w.flag(s.encap_secrets.has_value());
    if (s.encap_secrets) w.secrets(*s.encap_secrets);
    w.flag(s.sent_kem_response.has_value());
    if (s.sent_kem_response) w.response(*s.sent_kem_response);
  }
  w.u8(static_cast<std::uint8_t>(r.offer_provenances.size()));
  for (const Id32& p : r.offer_provenances) w.fixed(p);
  w.id(r.our_offer_provenance);
  w.id(r.their_offer_provenance);
  w.id(r.ceremony_id);
  w.flag(r.queued_kem_response.has_value());
  if (r.queued_kem_response) w.response(*r.queued_kem_response);
  w.flag(r.offer_sent);
  w.flag(r.eggs_produced);
  w.fixed(r.our_proof);
  w.flag(r.early_proof_held);
  w.fixed(r.early_proof);
  w.id(r.early_proof_round);
  w.u8(r.proof_resends_left);
  return w.take();
}

std::expected<void, std::string> decode_round_keypairs(base::ByteView bytes, CeremonyRound& round) {
  RoundReader r(bytes);
  if (!r.version()) return std::unexpected(std::string("keypairs: unknown version"));
  const bool opened = r.flag();
  const auto opened_at = static_cast<std::int64_t>(r.u64());
  ClutchKeypairs k;
  k.prior = r.prior();
  k.braid = r.u8();
  r.fixed(k.x25519_secret.span());
  r.fixed(k.x25519_public);
  for (ClutchKeyPair& p : k.pairs) {
    r.blob(p.secret_key);
    r.blob(p.public_key);
  }
  if (!r.finished()) {
    zeroize_clutch_keypairs(k);
    return std::unexpected(std::string("keypairs: truncated or malformed"));
  }
  if (round.keypairs) zeroize_clutch_keypairs(*round.keypairs);
  round.keypairs = std::move(k);
  round.round_opened_at = opened ? std::optional<std::int64_t>(opened_at) : std::nullopt;
  return {};
}

std::expected<void, std::string> decode_round_slots(base::ByteView bytes, CeremonyRound& round) {
  RoundReader r(bytes);
  if (!r.version()) return std::unexpected(std::string("slots: unknown version"));
  CeremonyRound staged;
  const std::uint8_t count = r.u8();
  if (count > kMaxSlots) r.fail();
  for (std::uint8_t i = 0; i < count && !r.failed(); ++i) {
    ClutchSlot& s = staged.slots.emplace_back();
    s.party = r.id32();
    if (r.flag()) s.offer = r.offer();
    s.offer_device = r.id();
    if (r.flag()) s.decap_secrets = r.secrets();
    if (r.flag()) s.encap_secrets = r.secrets();
    if (r.flag()) s.sent_kem_response = r.response();
  }
  const std::uint8_t provenances = r.u8();
  if (provenances > kMaxProvenances) r.fail();
  for (std::uint8_t i = 0; i < provenances && !r.failed(); ++i) staged.offer_provenances.push_back(r.id32());
  staged.our_offer_provenance = r.id();
  staged.their_offer_provenance = r.id();
  staged.ceremony_id = r.id();
  if (r.flag()) staged.queued_kem_response = r.response();
  staged.offer_sent = r.flag();
  staged.eggs_produced = r.flag();
  r.fixed(staged.our_proof);
  staged.early_proof_held = r.flag();
  r.fixed(staged.early_proof);
  staged.early_proof_round = r.id();
  staged.proof_resends_left = r.u8();
  if (!r.finished()) {
    for (ClutchSlot& s : staged.slots) {
      if (s.decap_secrets) wipe_clutch_secrets(*s.decap_secrets);
      if (s.encap_secrets) wipe_clutch_secrets(*s.encap_secrets);
    }
    return std::unexpected(std::string("slots: truncated or malformed"));
  }
  round.slots = std::move(staged.slots);
  round.offer_provenances = std::move(staged.offer_provenances);
  round.our_offer_provenance = staged.our_offer_provenance;
  round.their_offer_provenance = staged.their_offer_provenance;
  round.ceremony_id = staged.ceremony_id;
  round.queued_kem_response = std::move(staged.queued_kem_response);
  round.offer_sent = staged.offer_sent;
  round.eggs_produced = staged.eggs_produced;
  round.our_proof = staged.our_proof;
  round.early_proof_held = staged.early_proof_held;
  round.early_proof = staged.early_proof;
  round.early_proof_round = staged.early_proof_round;
  round.proof_resends_left = staged.proof_resends_left;
  return {};
}

}  // namespace qorvat::types
