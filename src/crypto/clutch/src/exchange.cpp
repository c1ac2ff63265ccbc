/*
 * Runs the twelve exchanges from the suite table, stopping at the first fault. The encapsulating
 * half does the KEMs, then X25519, then the four curves; the decapsulating half visits the same
 * groups with our own secret keys. Each result goes to the slot types::secret_slot gives its
 * algorithm, or to the separate x25519 field, so the order in which exchanges run doesn't affect
 * the order of the secrets. The helpers check lengths first and translate failures of the
 * primitives into ExchangeFault.
 */
#include "qorvat/crypto/clutch/exchange.hpp"

#include "base/format.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/clutch/suite.hpp"

namespace qorvat::crypto::clutch {
namespace {

using A = types::ClutchAlgorithm;

std::unexpected<ExchangeError> fault(ExchangeFault kind, std::string text) {
  return std::unexpected(ExchangeError{kind, std::move(text)});
}

std::unexpected<ExchangeError> wrong_length(const SuiteRow& row, std::string_view what, std::size_t want, std::size_t got) {
  return fault(ExchangeFault::wrong_length, base::format("{}: {} must be {} bytes, got {}", row.name, what, want, got));
}

// A failed_check leaves the switch and shares the final return, so kem_failed is also the answer
// for a value that no case names.
ExchangeFault kem_fault(primitives::KemFailure f) {
  switch (f) {
    case primitives::KemFailure::wrong_size: return ExchangeFault::wrong_length;
    case primitives::KemFailure::rejected: return ExchangeFault::rejected;
    case primitives::KemFailure::failed_check: break;
  }
  return ExchangeFault::kem_failed;
}

// Secret slots number the seven KEMs first and the four curves after them, while the ephemerals
// array holds curves only: secret slot 7 is ephemeral slot 0. Call it for curves alone, since a
// KEM's slot would wrap below zero.
std::size_t ephemeral_slot(A a) { return types::secret_slot(a) - types::kClutchKems; }

// X25519 of our secret with the peer's key; a low-order key is refused.
std::expected<base::Secret<32>, ExchangeError> x25519_shared(const base::Secret<32>& secret, base::ByteView peer) {
  // The length is ruled out first, so that a failure of the primitive below can be reported as a
  // low-order key.
  if (peer.size() != primitives::x25519_key_size) {
    return wrong_length(suite_row(A::x25519), "public key", primitives::x25519_key_size, peer.size());
  }
  auto shared = primitives::x25519(secret.span(), peer);
  if (!shared) return fault(ExchangeFault::low_order, "x25519: " + shared.error());
  return std::move(*shared);
}

// ECDH of our scalar with the peer's point.
std::expected<base::SecretBytes, ExchangeError> curve_shared(const SuiteRow& row, base::ByteView secret, base::ByteView peer) {
  // Both lengths are checked before the primitive runs, which leaves a bad point as the fault to
  // report. For p521 that means a 66-byte scalar and a 133-byte point.
  if (secret.size() != row.secret_key) return wrong_length(row, "secret key", row.secret_key, secret.size());
  if (peer.size() != row.public_key) return wrong_length(row, "public key", row.public_key, peer.size());
  auto shared = primitives::ecdh(row.curve, secret, peer);
  if (!shared) return fault(ExchangeFault::not_a_point, std::string(row.name) + ": " + shared.error());
  return std::move(*shared);
}

}  // namespace

std::expected<Encapsulation, ExchangeError> encapsulate_clutch(const types::ClutchPublicKeys& peer) {
  Encapsulation out;
  for (const SuiteRow& row : kKemRows) {
    const base::Bytes& key = peer.key(row.algorithm);
    // The offered key comes from the peer, so its length is compared with the table before the KEM
    // reads it.
    if (key.size() != row.public_key) return wrong_length(row, "public key", row.public_key, key.size());
    auto enc = primitives::kem_encapsulate(*row.kem, key);
    if (!enc) return fault(ExchangeFault::kem_failed, std::move(enc.error()));
    const std::size_t slot = types::secret_slot(row.algorithm);
    out.body.ciphertexts[slot] = std::move(enc->ciphertext);
    out.secrets.secrets[slot] = std::move(enc->shared_secret);
  }
  // Taken after the loop, which has already checked that the HQC-256 key has its full length. The
  // prefix marks which key set the response was made for.
  out.body.target_hqc = types::hqc_prefix(peer.key(A::hqc256));

  base::Secret<32> ephemeral;
  primitives::draw_random(ephemeral.span());
  out.body.x25519 = primitives::x25519_public_key(ephemeral.span());
  auto x = x25519_shared(ephemeral, peer.x25519);
  // Wiped before the result is looked at, so success and failure both pass through here. The
  // public half is already in the body.
  base::wipe(ephemeral.span());
  if (!x) return std::unexpected(std::move(x.error()));
  out.secrets.x25519 = *x;

  for (const SuiteRow& row : kCurveRows) {
    // Each curve gets its own ephemeral pair. Just the public half goes into the body, and our
    // scalar isn't kept, so the peer's secret key is what recovers this secret later.
    primitives::EcKeyPair eph = primitives::ec_generate(row.curve);
    auto shared = curve_shared(row, eph.secret_key, peer.key(row.algorithm));
    if (!shared) return std::unexpected(std::move(shared.error()));
    out.body.ephemerals[ephemeral_slot(row.algorithm)] = std::move(eph.public_key);
    out.secrets.secrets[types::secret_slot(row.algorithm)] = std::move(*shared);
  }
  return out;
}

std::expected<types::ClutchSecrets, ExchangeError> decapsulate_clutch(const types::ClutchKemResponseBody& response,
                                                                      const types::ClutchKeypairs& ours) {
  types::ClutchSecrets out;
  // NTRU LPRime 761 and ML-KEM-1024 run before NTRU-HRSS-701; the result keeps suite order.
  for (const A a : {A::frodo976, A::frodo1344, A::sntrup761, A::mlkem1024, A::ntru701, A::mceliece460896, A::hqc256}) {
    const SuiteRow& row = suite_row(a);
    const base::SecretBytes& secret = ours.pair(a).secret_key;
    const base::Bytes& ciphertext = response.ciphertexts[types::secret_slot(a)];
    // Our own key is measured as well as the ciphertext, so an incomplete key set is reported by
    // algorithm name and sizes. For mlkem1024 the table asks for 3,168 and 1,568 bytes.
    if (secret.size() != row.secret_key) return wrong_length(row, "secret key", row.secret_key, secret.size());
    if (ciphertext.size() != row.ciphertext) return wrong_length(row, "ciphertext", row.ciphertext, ciphertext.size());
    auto shared = primitives::kem_decapsulate_reporting(*row.kem, ciphertext, secret);
    // The fault kind is translated rather than fixed, because a caller can tell a rejected HQC-256
    // ciphertext, the sign of a response for another set, from a KEM that failed.
    if (!shared) return fault(kem_fault(shared.error().kind), std::move(shared.error().text));
    out.secrets[types::secret_slot(a)] = std::move(*shared);
  }
  auto x = x25519_shared(ours.x25519_secret, response.x25519);
  if (!x) return std::unexpected(std::move(x.error()));
  out.x25519 = *x;
  for (const SuiteRow& row : kCurveRows) {
    // Our long-term scalar meets the peer's ephemeral point here, the mirror image of
    // encapsulate_clutch; both products are the same point, so both sides store the same secret.
    auto shared = curve_shared(row, ours.pair(row.algorithm).secret_key, response.ephemerals[ephemeral_slot(row.algorithm)]);
    if (!shared) return std::unexpected(std::move(shared.error()));
    out.secrets[types::secret_slot(row.algorithm)] = std::move(*shared);
  }
  return out;
}

}  // namespace qorvat::crypto::clutch
