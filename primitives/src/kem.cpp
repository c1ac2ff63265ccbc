/*
 * Runs a key encapsulation mechanism through its Kem descriptor, which supplies the sizes,
 * optional key checks and raw functions. Inputs are checked against the descriptor before a raw
 * function sees them, because those functions take pointers without lengths. The two decapsulation
 * functions share these checks and differ in whether a rejected ciphertext can become an error.
 */
#include "primitives/kem.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace primitives {
namespace {

std::string wrong_size(std::string_view algorithm, std::string_view what, std::size_t want,
                       std::size_t got) {
  return base::format("{}: {} must be {} bytes, got {}", algorithm, what, want, got);
}

std::string failed_check(std::string_view algorithm, std::string_view what, std::string_view check) {
  return base::format("{}: {} fails the {} check", algorithm, what, check);
}

}  // namespace

KemKeyPair kem_keypair(const Kem& kem) {
  return generate_key_pair(kem.name, kem.public_key_size, kem.secret_key_size, kem.raw_keypair);
}

std::expected<KemEncapsulation, std::string> kem_encapsulate(const Kem& kem,
                                                             base::ByteView public_key) {
  // The size comes before the optional content check, which gets only a pointer and has to assume
  // a full-length key.
  if (public_key.size() != kem.public_key_size) {
    return std::unexpected(wrong_size(kem.name, "public key", kem.public_key_size,
                                      public_key.size()));
  }
  // A descriptor without a check leaves public_key_ok empty, and the key then goes straight to
  // encapsulation.
  if (kem.public_key_ok && !kem.public_key_ok(public_key.data())) {
    return std::unexpected(failed_check(kem.name, "public key", kem.public_key_check));
  }
  KemEncapsulation out;
  // The raw function writes through plain pointers, so both buffers need their full size
  // beforehand.
  out.ciphertext.resize(kem.ciphertext_size);
  out.shared_secret.resize(kem.shared_secret_size);
  if (kem.raw_encapsulate(out.ciphertext.data(), out.shared_secret.data(), public_key.data()) !=
      0) {
    return std::unexpected(base::format("{}: encapsulation failed", kem.name));
  }
  return out;
}

namespace {

// The sizes and input checks every decapsulation makes first.
std::expected<void, KemError> decapsulation_inputs_ok(const Kem& kem, base::ByteView ciphertext,
                                                      base::ByteView secret_key) {
  // The order decides which error is reported: with both a short ciphertext and a short secret
  // key, the caller hears only about the ciphertext. Wrong sizes and failed key checks carry
  // different KemFailure values, so callers can tell them apart without reading the text.
  if (ciphertext.size() != kem.ciphertext_size) {
    return std::unexpected(KemError{KemFailure::wrong_size, wrong_size(kem.name, "ciphertext", kem.ciphertext_size,
                                                                       ciphertext.size())});
  }
  if (secret_key.size() != kem.secret_key_size) {
    return std::unexpected(KemError{KemFailure::wrong_size, wrong_size(kem.name, "secret key", kem.secret_key_size,
                                                                       secret_key.size())});
  }
  if (kem.secret_key_ok && !kem.secret_key_ok(secret_key.data())) {
    return std::unexpected(KemError{KemFailure::failed_check, failed_check(kem.name, "secret key", kem.secret_key_check)});
  }
  return {};
}

}  // namespace

std::expected<base::SecretBytes, std::string> kem_decapsulate(const Kem& kem,
                                                              base::ByteView ciphertext,
                                                              base::ByteView secret_key) {
  // Only the text of the KemError is passed on, so callers of this variant cannot branch on the
  // failure kind.
  if (auto ok = decapsulation_inputs_ok(kem, ciphertext, secret_key); !ok) return std::unexpected(std::move(ok.error().text));
  base::SecretBytes shared(kem.shared_secret_size);
  // Every KEM here rejects implicitly: a ciphertext that fails its check still yields a
  // (pseudo-random) secret. Some (HQC) also return non-zero then; that must not turn into a
  // distinguishable error, so the return value is not consulted.
  (void)kem.raw_decapsulate(shared.data(), ciphertext.data(), secret_key.data());
  return shared;
}

std::expected<base::SecretBytes, KemError> kem_decapsulate_reporting(const Kem& kem,
                                                                     base::ByteView ciphertext,
                                                                     base::ByteView secret_key) {
  if (auto ok = decapsulation_inputs_ok(kem, ciphertext, secret_key); !ok) return std::unexpected(std::move(ok.error()));
  base::SecretBytes shared(kem.shared_secret_size);
  const int rc = kem.raw_decapsulate(shared.data(), ciphertext.data(), secret_key.data());
  // A non-zero status counts only when the descriptor says it reports rejection. For other KEMs it
  // is ignored and the secret is returned, as in kem_decapsulate.
  if (kem.reports_rejection && rc != 0) {
    // The raw function may already have written to the buffer, so it is cleared before the error
    // is returned.
    base::wipe(shared.data(), shared.size());
    return std::unexpected(KemError{KemFailure::rejected, base::format("{}: ciphertext rejected", kem.name)});
  }
  return shared;
}

}  // namespace primitives
