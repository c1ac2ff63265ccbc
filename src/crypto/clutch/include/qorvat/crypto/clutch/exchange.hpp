#pragma once
// The twelve exchanges of a ceremony round. The encapsulating side runs the
// seven KEM encapsulations and five Diffie-Hellman exchanges with fresh
// ephemeral keys against the peer's offered public keys; the decapsulating
// side recovers the same twelve secrets with its key pair set. Both give the
// secrets in the same order.

#include <expected>
#include <string>

#include "qorvat/types/clutch_keys.hpp"

namespace qorvat::crypto::clutch {

enum class ExchangeFault : std::uint8_t {
  wrong_length,   // a key, ciphertext or secret key of another length than the suite's
  not_a_point,    // a curve key that is no point of its curve
  low_order,      // an X25519 key of low order: the peer would fix the secret
  kem_failed,     // a KEM operation reported an error
  rejected,       // the HQC-256 ciphertext fails its re-encryption check
};

struct ExchangeError {
  ExchangeFault kind;
  std::string text;  // names the algorithm
};

struct Encapsulation {
  types::ClutchKemResponseBody body;
  types::ClutchSecrets secrets;
};

// Runs the encapsulating half against `peer`. Everything computed is wiped when
// a step fails; the peer's Classic McEliece key is worked on in a copy that is
// wiped before it is freed.
std::expected<Encapsulation, ExchangeError> encapsulate_clutch(const types::ClutchPublicKeys& peer);

// Runs the decapsulating half of `response` with our set. The six KEMs other
// than HQC-256 reject implicitly (a mismatch shows at completion); a response
// made for another set fails at HQC-256.
std::expected<types::ClutchSecrets, ExchangeError> decapsulate_clutch(const types::ClutchKemResponseBody& response,
                                                                      const types::ClutchKeypairs& ours);

}  // namespace qorvat::crypto::clutch
