#pragma once
// The ceremony's three frames. The offer ("clutch_offer") carries the offering
// device's twelve public keys in a document with its own provenance hash; the
// KEM response ("clutch_kem_response") carries seven KEM ciphertexts and five
// ephemeral public keys, and the completion ("clutch_complete") the proof over
// the ceremony's eggs, each in a document whose provenance slot holds a value
// the sender supplies and whose signature covers the whole document. Key,
// ciphertext and point sizes other than X25519's are the ceremony's to check.

#include <cstdint>
#include <expected>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"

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
