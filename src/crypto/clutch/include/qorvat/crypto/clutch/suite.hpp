/*
 * Gives the exchange code one constexpr table to run from, so that sizes and algorithm bindings
 * live in a single place. The KEM rows and the curve rows are filtered out of that table at
 * compile time, which lets a caller loop over one kind without testing each row. Static assertions
 * compare the table with the primitives and with the counts in the key types, so a disagreement
 * stops the build rather than a ceremony.
 */
#pragma once
// The ceremony's algorithm suite: twelve key exchanges in a fixed order, five
// Diffie-Hellman (X25519 and four curves) and seven KEMs, with their sizes.
// For a curve the "ciphertext" is the ephemeral public key sent instead.

#include <array>
#include <cstddef>
#include <string_view>

#include "primitives/ecdh.hpp"
#include "primitives/frodokem.hpp"
#include "primitives/kem.hpp"
#include "primitives/ntru_hrss.hpp"
#include "primitives/ntru_lprime.hpp"
#include "primitives/pq_kems.hpp"
#include "qorvat/types/clutch_keys.hpp"

namespace qorvat::crypto::clutch {

enum class ExchangeKind : std::uint8_t { x25519, curve, kem };

// `kind` decides which of `curve` and `kem` counts: the x25519 and KEM rows carry p256 as a
// filler, and `kem` is null outside the KEM rows, so test the kind before dereferencing it.
struct SuiteRow {
  types::ClutchAlgorithm algorithm;
  std::string_view name;
  ExchangeKind kind;
  primitives::Curve curve;       // for kind curve
  const primitives::Kem* kem;    // for kind kem
  std::size_t public_key, secret_key, ciphertext, shared_secret;
};

using Alg = types::ClutchAlgorithm;
using primitives::Curve;

// Row order must follow the enumerators' values, since suite_row indexes with them. The row named
// sntrup761 is served by primitives::ntrulpr761, and its sizes are that algorithm's.
inline constexpr std::array<SuiteRow, types::kClutchAlgorithms> kSuite = {{
    {Alg::x25519, "x25519", ExchangeKind::x25519, Curve::p256, nullptr, 32, 32, 32, 32},
    {Alg::p384, "p384", ExchangeKind::curve, Curve::p384, nullptr, 97, 48, 97, 48},
    {Alg::secp256k1, "secp256k1", ExchangeKind::curve, Curve::secp256k1, nullptr, 65, 32, 65, 32},
    {Alg::p256, "p256", ExchangeKind::curve, Curve::p256, nullptr, 65, 32, 65, 32},
    {Alg::p521, "p521", ExchangeKind::curve, Curve::p521, nullptr, 133, 66, 133, 66},
    {Alg::frodo976, "frodo976", ExchangeKind::kem, Curve::p256, &primitives::frodokem_976_shake, 15632, 31296, 15792, 24},
    {Alg::frodo1344, "frodo1344", ExchangeKind::kem, Curve::p256, &primitives::frodokem_1344_shake, 21520, 43088, 21696, 32},
    {Alg::ntru701, "ntru701", ExchangeKind::kem, Curve::p256, &primitives::ntru_hrss_701, 1138, 1450, 1138, 32},
    {Alg::sntrup761, "sntrup761", ExchangeKind::kem, Curve::p256, &primitives::ntrulpr761, 1039, 1294, 1167, 32},
    {Alg::mlkem1024, "mlkem1024", ExchangeKind::kem, Curve::p256, &primitives::ml_kem_1024, 1568, 3168, 1568, 32},
    {Alg::mceliece460896, "mceliece460896", ExchangeKind::kem, Curve::p256, &primitives::mceliece460896, 524160, 13608, 156, 32},
    {Alg::hqc256, "hqc256", ExchangeKind::kem, Curve::p256, &primitives::hqc_256, 7245, 7317, 14421, 64},
}};

constexpr const SuiteRow& suite_row(types::ClutchAlgorithm a) { return kSuite[static_cast<std::size_t>(a)]; }

// The table agrees with the algorithms that serve it.
constexpr bool suite_consistent() {
  for (std::size_t i = 0; i < kSuite.size(); ++i) {
    const SuiteRow& r = kSuite[i];
    if (static_cast<std::size_t>(r.algorithm) != i) return false;
    if (r.kind == ExchangeKind::kem) {
      if (r.kem->public_key_size != r.public_key || r.kem->secret_key_size != r.secret_key ||
          r.kem->ciphertext_size != r.ciphertext || r.kem->shared_secret_size != r.shared_secret) {
        return false;
      }
    }
    // Points are uncompressed: p384 has a 48-byte field, so its key is 1 + 2 * 48 = 97 bytes,
    // while the scalar and the shared secret take 48 each.
    if (r.kind == ExchangeKind::curve) {
      if (primitives::curve_public_key_size(r.curve) != r.public_key || primitives::curve_field_size(r.curve) != r.secret_key ||
          r.ciphertext != r.public_key || r.shared_secret != r.secret_key) {
        return false;
      }
    }
  }
  return true;
}
static_assert(suite_consistent());

// The rows of one kind, in suite order.
template <ExchangeKind K>
constexpr auto suite_rows() {
  // The rows are counted first because the array's length must be a constant: 7 for kem, 4 for
  // curve.
  constexpr std::size_t n = [] {
    std::size_t c = 0;
    for (const SuiteRow& r : kSuite) c += r.kind == K;
    return c;
  }();
  std::array<SuiteRow, n> out{};
  std::size_t j = 0;
  for (const SuiteRow& r : kSuite) {
    if (r.kind == K) out[j++] = r;
  }
  return out;
}
inline constexpr auto kKemRows = suite_rows<ExchangeKind::kem>();
inline constexpr auto kCurveRows = suite_rows<ExchangeKind::curve>();
static_assert(kKemRows.size() == types::kClutchKems && kCurveRows.size() == types::kClutchCurves);

}  // namespace qorvat::crypto::clutch
