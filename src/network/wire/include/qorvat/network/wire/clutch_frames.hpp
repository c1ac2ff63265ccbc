#pragma once
// The ceremony's three frames. The offer ("clutch_offer") carries the offering
// device's twelve public keys in a document with its own provenance hash; the
// KEM response ("clutch_kem_response") carries seven KEM ciphertexts and five
// ephemeral public keys, and the completion ("clutch_complete") the proof over
// the ceremony's eggs, each in a document whose provenance slot holds a value
// the sender supplies and whose signature covers the whole document. Key,
// ciphertext and point sizes other than X25519's are the ceremony's to check.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/kinds.hpp"
#include "qxd/signer.hpp"

namespace qorvat::network::wire {

struct ClutchPriorEra {
  std::uint32_t tag = 0;
  std::uint64_t index = 0;
  friend bool operator==(const ClutchPriorEra&, const ClutchPriorEra&) = default;
};

struct ClutchOffer {
  Key32 tok{};
  Key32 x25519{};
  base::Bytes p384, secp256k1, p256, p521, frodo976, frodo1344, ntru701, sntrup761, mlkem1024, mceliece, hqc256;
  std::optional<ClutchPriorEra> prior;
  std::uint8_t braid = 1;
  std::int64_t timestamp = 0;  // the header's creation time, e6 ticks
  Key32 sender{};              // the key whose signature verified
  Key32 provenance{};          // clutch_offer_provenance of the above
  friend bool operator==(const ClutchOffer&, const ClutchOffer&) = default;
};

// The offer's "pubkeys" pairs, in the order they are written: each key's name
// value, the key marker it is written with, and where the parsed offer keeps it
// (the X25519 key has a fixed 32 bytes of its own). Suite order.
struct ClutchOfferKey {
  std::string_view name;
  qxd::Kind marker;
  base::Bytes ClutchOffer::*member;  // null for X25519
};
inline constexpr std::size_t kClutchOfferKeys = 12;
extern const std::array<ClutchOfferKey, kClutchOfferKeys> kClutchOfferKeyTable;

// What our offer carries: the conversation token, the X25519 key and the other
// eleven public keys in the table's order, the prior era, the braid level.
struct ClutchOfferBody {
  Key32 tok{};
  Key32 x25519{};
  std::array<base::ByteView, kClutchOfferKeys - 1> keys;
  std::optional<ClutchPriorEra> prior;
  std::uint8_t braid = 1;
};

struct BuiltClutchOffer {
  base::Bytes doc;
  Key32 provenance{};
};

// The signed "clutch_offer": "tok", the 24 "pubkeys" values, "prior_tag" and
// "prior_idx" when there is a prior era, "braid" when it is 2 or more; created
// at `created` (e6 ticks), named and signed by `signer` with the ceremony egg
// plan (frame_signer.hpp), with its provenance. Errors: "Failed to build
// ClutchOffer QXD: {}", or the signer's text.
std::expected<BuiltClutchOffer, std::string> build_clutch_offer(const ClutchOfferBody& body, const Key32& signer,
                                                                std::span<const std::uint8_t, 32> seed,
                                                                std::int64_t created,
                                                                const qxd::DeviceKeys* installed);

struct ClutchKemResponse {
  Key32 tok{};
  std::uint64_t target_hqc = 0;
  base::Bytes frodo976, frodo1344, ntru701, sntrup761, mlkem1024, mceliece, hqc256;  // ciphertexts
  Key32 x25519{};                                                                   // ephemerals
  base::Bytes p384, secp256k1, p256, p521;
  Key32 provenance{};  // the header's hp, as the sender supplied it
  Key32 sender{};
  friend bool operator==(const ClutchKemResponse&, const ClutchKemResponse&) = default;
};

struct ClutchComplete {
  Key32 tok{};
  Key32 eggs_proof{};
  Key32 provenance{};  // the header's hp, as the sender supplied it
  Key32 sender{};      // the key whose signature verified
  friend bool operator==(const ClutchComplete&, const ClutchComplete&) = default;
};

// First failure wins: the signature ("Invalid signature on ClutchComplete", or
// the verifier's own text); the signer key; the header ("Failed to parse header:
// {}"); hp of 32 bytes ("Invalid or missing header provenance hash"); the first
// section ("Failed to parse section: {}", "Expected 'clutch_complete' section,
// got '{}'"); "tok" then "eggs_proof", each hg of 32 bytes.
std::expected<ClutchComplete, WireError> parse_clutch_complete(base::ByteView doc);

// First failure wins: the verified envelope, signed ("ClutchOffer verification
// failed: {}"); the first section ("Failed to parse section: {}", "Expected
// 'clutch_offer' section, got '{}'"); "tok" ("Missing or invalid
// conversation_token"); "pubkeys" ("ClutchOffer missing pubkeys", "ClutchOffer
// missing pubkey '{}'", "ClutchOffer x25519 wrong size"); the header time, e6
// ("Invalid header timestamp"). "prior_tag" with "prior_idx" make the prior era;
// "braid" below 256 the braid (else 1).
std::expected<ClutchOffer, WireError> parse_clutch_offer(base::ByteView doc);

// First failure wins: the signature ("Invalid signature on ClutchKemResponse",
// or the verifier's text); the signer key; the header; hp of 32 bytes; the first
// section; "tok"; the x25519 ephemeral ("ClutchKemResponse missing ephemeral
// '{}'", "ClutchKemResponse x25519 ephemeral wrong size"); the seven ciphertexts,
// each a `v` value ("ClutchKemResponse missing ciphertext '{}'"); the other four
// ephemerals. "target_hqc": the first 8 bytes of an hb of at least 8, little-endian, else 0.
std::expected<ClutchKemResponse, WireError> parse_clutch_kem_response(base::ByteView doc);

// BLAKE3 of "TJYNPY_UJDGBA_UHMNA_OTIU_x5", the sender key, the timestamp (8
// bytes little-endian), then "prior" with the tag (4) and index (8) when there
// is a prior era, then "braid" and its byte when the braid is 2 or more.
Key32 clutch_offer_provenance(const Key32& sender, std::int64_t timestamp, const std::optional<ClutchPriorEra>& prior,
                              std::uint8_t braid);

}  // namespace qorvat::network::wire
