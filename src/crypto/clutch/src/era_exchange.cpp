/*
 * Implements both halves of the era step and the hashes that turn its outcome into keys. The
 * initiator offers the public part of generate_era_ephemerals, the responder answers through
 * encapsulate_era_fresh, and decapsulate_era_fresh recovers the same secret, which is the `fresh`
 * input of derive_era_keys. Both halves collect their secrets in the order ML-KEM-1024, X25519,
 * HQC-256; the order is hashed, so changing it on one side makes the two disagree.
 */
#include "qorvat/crypto/clutch/era_exchange.hpp"

#include <array>
#include <vector>

#include "primitives/blake3.hpp"
#include "primitives/pq_kems.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::crypto::clutch {
namespace {

// Appends `v` little-endian in `n` bytes.
template <class Buffer>
void put_le(Buffer& out, std::uint64_t v, std::size_t n) {
  // For v = 258 and n = 4 this appends 02 01 00 00. Bits above 8 * n are dropped, so the value has
  // to fit the width.
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <class Buffer>
void put(Buffer& out, base::ByteView bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

template <class Buffer>
void put_tag(Buffer& out, std::string_view tag) {
  put(out, base::as_bytes(tag));
  out.push_back(0x01);
}

// The labelled secrets of one step, wiped when dropped.
struct Collected {
  // The two vectors run in parallel: entry i of one belongs to entry i of the other. Secrets are
  // copied in, but labels are kept as views, so pass string literals or other text that outlives
  // the object.
  std::vector<base::SecretBytes> secrets;
  std::vector<std::string_view> labels;

  void add(std::string_view label, base::ByteView secret) {
    labels.push_back(label);
    secrets.emplace_back(secret.begin(), secret.end());
  }
  std::optional<base::Secret<32>> fresh() const {
    // Nothing collected means that the set selected no known part. Without this test such a set
    // would still give a secret, computed from the tag and a zero count alone.
    if (secrets.empty()) return std::nullopt;
    std::vector<LabelledSecret> list;
    for (std::size_t i = 0; i < secrets.size(); ++i) list.push_back({labels[i], secrets[i]});
    return derive_era_fresh_secret(list);
  }
};

void put_material(primitives::Blake3& h, const types::EraKeyMaterial& m) {
  // A part left out of the set is still hashed, as a zero length. With X25519 alone that makes 4 +
  // (4 + 32) + 4 = 44 bytes, and the prefixes keep bytes from shifting between neighbouring parts
  // unnoticed.
  for (const base::Bytes* part : {&m.mlkem, &m.x25519, &m.hqc}) {
    std::array<std::uint8_t, 4> len{};
    for (std::size_t i = 0; i < 4; ++i) len[i] = static_cast<std::uint8_t>(part->size() >> (8 * i));
    h.update(len).update(*part);
  }
}

}  // namespace

types::EraEphemeral generate_era_ephemerals(std::uint64_t era, std::uint32_t prior) {
  types::EraEphemeral e;
  // The nonce, the ML-KEM-1024 pair, the X25519 secret and the HQC-256 pair are drawn in this
  // order from the thread's random stream; reordering them changes what a fixed stream produces.
  primitives::draw_random(e.nonce);
  primitives::KeyPair mlkem = primitives::kem_keypair(primitives::ml_kem_1024);
  primitives::draw_random(e.x25519_secret.span());
  const primitives::X25519PublicKey x_public = primitives::x25519_public_key(e.x25519_secret.span());
  primitives::KeyPair hqc = primitives::kem_keypair(primitives::hqc_256);
  e.public_keys.mlkem = std::move(mlkem.public_key);
  e.public_keys.x25519.assign(x_public.begin(), x_public.end());
  e.public_keys.hqc = std::move(hqc.public_key);
  e.mlkem_secret = std::move(mlkem.secret_key);
  e.hqc_secret = std::move(hqc.secret_key);
  e.era = era;
  e.prior = prior;
  // The set travels with the secrets because decapsulation reads it from here, not from the
  // answer.
  e.set = types::kEraFullSet;
  return e;
}

std::optional<types::EraEncapsulation> encapsulate_era_fresh(const types::EraKeyMaterial& initiator, std::uint8_t set) {
  types::EraEncapsulation out;
  Collected collected;
  // Each selected part adds both a public answer and a secret; parts not selected stay empty in
  // the answer. One failing part drops the whole step, so a result with fewer secrets than `set`
  // asks for can't come out.
  if (set & types::kEraMlKem) {
    auto enc = primitives::kem_encapsulate(primitives::ml_kem_1024, initiator.mlkem);
    if (!enc) return std::nullopt;
    out.answer.mlkem = std::move(enc->ciphertext);
    collected.add("mlkem1024", enc->shared_secret);
  }
  if (set & types::kEraX25519) {
    base::Secret<32> ephemeral;
    primitives::draw_random(ephemeral.span());
    const primitives::X25519PublicKey eph_public = primitives::x25519_public_key(ephemeral.span());
    auto shared = primitives::x25519(ephemeral.span(), initiator.x25519);
    // The ephemeral secret is wiped before the result is tested, so the failing path leaves none
    // behind either. Its public key has to be computed before this point.
    base::wipe(ephemeral.span());
    if (!shared) return std::nullopt;
    out.answer.x25519.assign(eph_public.begin(), eph_public.end());
    collected.add("x25519", shared->span());
  }
  if (set & types::kEraHqc) {
    auto enc = primitives::kem_encapsulate(primitives::hqc_256, initiator.hqc);
    if (!enc) return std::nullopt;
    out.answer.hqc = std::move(enc->ciphertext);
    collected.add("hqc256", enc->shared_secret);
  }
  auto fresh = collected.fresh();
  if (!fresh) return std::nullopt;
  out.fresh = *fresh;
  return out;
}

namespace {

// The decapsulation of one step under the secret halves of `set`.
std::optional<base::Secret<32>> decapsulate_with(std::uint8_t set, base::ByteView mlkem_secret,
                                                 std::span<const std::uint8_t, 32> x25519_secret,
                                                 base::ByteView hqc_secret, const types::EraKeyMaterial& answer) {
  // Labels and order must mirror encapsulate_era_fresh exactly, as both enter the hash. A present
  // result is no proof of agreement: ML-KEM answers an altered ciphertext of the right length with
  // a different secret instead of an error, so the mismatch shows only when the derived keys are
  // compared or used.
  Collected collected;
  if (set & types::kEraMlKem) {
    auto shared = primitives::kem_decapsulate_reporting(primitives::ml_kem_1024, answer.mlkem, mlkem_secret);
    if (!shared) return std::nullopt;
    collected.add("mlkem1024", *shared);
  }
  if (set & types::kEraX25519) {
    if (answer.x25519.size() != 32) return std::nullopt;
    auto shared = primitives::x25519(x25519_secret, answer.x25519);
    if (!shared) return std::nullopt;
    collected.add("x25519", shared->span());
  }
  if (set & types::kEraHqc) {
    auto shared = primitives::kem_decapsulate_reporting(primitives::hqc_256, answer.hqc, hqc_secret);
    if (!shared) return std::nullopt;
    collected.add("hqc256", *shared);
  }
  return collected.fresh();
}

}  // namespace

std::optional<base::Secret<32>> decapsulate_era_fresh(const types::EraEphemeral& ours, const types::EraKeyMaterial& answer) {
  return decapsulate_with(ours.set, ours.mlkem_secret, ours.x25519_secret.span(), ours.hqc_secret, answer);
}

std::optional<base::Secret<32>> decapsulate_era_fresh(const types::KemSet& ours, const types::EraKeyMaterial& answer) {
  return decapsulate_with(ours.set, ours.mlkem_sk, ours.x_sk.span(), ours.hqc_sk, answer);
}

Hash32 era_transcript_hash(std::span<const std::uint8_t, 32> token, std::uint64_t era,
                           std::span<const std::uint8_t, 32> nonce, std::uint8_t set,
                           const types::EraKeyMaterial& initiator, const types::EraKeyMaterial& answer) {
  base::Bytes head;
  // The head is 24 + 32 + 8 + 32 + 1 = 97 bytes, the 24 being the tag with its version byte. Each
  // field has a fixed width, so none needs a length prefix.
  head.reserve(24 + 32 + 8 + 32 + 1);
  put_tag(head, "QORVAT_ERA_TRANSCRIPT_v");
  put(head, token);
  put_le(head, era, 8);
  put(head, nonce);
  head.push_back(set);
  primitives::Blake3 h;
  h.update(head);
  // The materials go in by role, not by who is hashing: both sides pass the initiator's first, or
  // their hashes differ.
  put_material(h, initiator);
  put_material(h, answer);
  return h.finalize();
}

base::Secret<32> derive_era_fresh_secret(std::span<const LabelledSecret> secrets) {
  base::SecretBytes buffer;
  put_tag(buffer, "QORVAT_ERA_FRESH_v");
  // The count and the two lengths per entry make the encoding unambiguous. One 64-byte secret
  // labelled clutch_birth gives 19 bytes of tag and version, 4 of count, 4 + 12 of label and 4 +
  // 64 of secret, 107 in all.
  put_le(buffer, secrets.size(), 4);
  for (const LabelledSecret& s : secrets) {
    put_le(buffer, s.label.size(), 4);
    put(buffer, base::as_bytes(s.label));
    put_le(buffer, s.secret.size(), 4);
    put(buffer, s.secret);
  }
  return base::Secret<32>(system_hash(buffer));
}

types::EraKeys derive_era_keys(std::span<const std::uint8_t, 32> friendship_id, std::uint64_t era,
                               std::span<const std::uint8_t, 32> previous_era_key,
                               const std::optional<base::Secret<32>>& previous_history_key,
                               std::span<const std::uint8_t, 32> fresh, std::span<const std::uint8_t, 32> binding) {
  base::SecretBytes material;
  // The 173 bytes are 32 id, 8 era, 32 previous key, 1 flag, 32 history key, 4 length, 32 fresh
  // and 32 binding.
  material.reserve(173);
  put(material, friendship_id);
  put_le(material, era, 8);
  put(material, previous_era_key);
  // The flag tells an absent history key from a present one whatever the key's bytes are, and the
  // filler keeps the later fields at the same offsets in both cases.
  material.push_back(previous_history_key ? 1 : 0);
  if (previous_history_key) {
    put(material, previous_history_key->span());
  } else {
    material.insert(material.end(), 32, 0);
  }
  put_le(material, 32, 4);
  put(material, fresh);
  put(material, binding);

  // Both keys hash the same material and differ only by tag, so neither can be computed from the
  // other. The plain digest is wiped once the Secret holds its copy.
  const auto keyed = [&](std::string_view tag) {
    base::SecretBytes input;
    input.reserve(tag.size() + 1 + material.size());
    put_tag(input, tag);
    put(input, material);
    auto h = system_hash(input);
    base::Secret<32> out(h);
    base::wipe(h);
    return out;
  };
  return types::EraKeys{keyed("QORVAT_ERA_LANE_ROOT_v"), keyed("QORVAT_ERA_HISTORY_KEY_v")};
}

}  // namespace qorvat::crypto::clutch
