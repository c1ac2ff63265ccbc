#pragma once
// Key encapsulation mechanisms behind one description: each algorithm is a constexpr
// `Kem` (name, sizes, raw entry points) and the functions below work for all of them.
// Key generation and encapsulation draw their randomness through draw_random(), so a
// ScopedRandomSource makes them deterministic.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/key_pair.hpp"

namespace primitives {

struct Kem {
  std::string_view name;
  std::size_t public_key_size;
  std::size_t secret_key_size;
  std::size_t ciphertext_size;
  std::size_t shared_secret_size;
  // Raw entry points on buffers of exactly the sizes above; they return 0 on success.
  // Decapsulation must reject implicitly (always write a secret); its result is ignored.
  int (*raw_keypair)(std::uint8_t* public_key, std::uint8_t* secret_key);
  int (*raw_encapsulate)(std::uint8_t* ciphertext, std::uint8_t* shared_secret,
                         const std::uint8_t* public_key);
  int (*raw_decapsulate)(std::uint8_t* shared_secret, const std::uint8_t* ciphertext,
                         const std::uint8_t* secret_key);
  // Input checks the algorithm asks for before a key is used (null: none), each
  // on a key of the size above, with the name of the check for the error text.
  bool (*public_key_ok)(const std::uint8_t* public_key) = nullptr;
  std::string_view public_key_check;
  bool (*secret_key_ok)(const std::uint8_t* secret_key) = nullptr;
  std::string_view secret_key_check;
  // The raw decapsulation returns non-zero for a ciphertext that fails the
  // algorithm's own check (it still writes a secret).
  bool reports_rejection = false;
};

using KemKeyPair = KeyPair;

struct KemEncapsulation {
  base::Bytes ciphertext;
  base::SecretBytes shared_secret;
};

// A fresh key pair. A generator that reports failure is a broken invariant.
KemKeyPair kem_keypair(const Kem& kem);

// Errors name the algorithm and the wrong size ("ML-KEM-1024: public key must be ...")
// or the failed input check ("ML-KEM-1024: public key fails the modulus check").
std::expected<KemEncapsulation, std::string> kem_encapsulate(const Kem& kem,
                                                             base::ByteView public_key);
// Implicit rejection: a tampered ciphertext of the right size yields an unrelated secret.
// A secret key that fails its input check is refused.
std::expected<base::SecretBytes, std::string> kem_decapsulate(const Kem& kem,
                                                              base::ByteView ciphertext,
                                                              base::ByteView secret_key);

enum class KemFailure { wrong_size, failed_check, rejected };
struct KemError {
  KemFailure kind;
  std::string text;
};

// Decapsulation that tells apart a ciphertext the algorithm itself rejects: for a
// KEM that reports rejection (HQC-256's re-encryption check) that is an error of
// kind `rejected` ("HQC-256: ciphertext rejected") and the secret is wiped; the
// other KEMs reject implicitly as kem_decapsulate does.
std::expected<base::SecretBytes, KemError> kem_decapsulate_reporting(const Kem& kem,
                                                                     base::ByteView ciphertext,
                                                                     base::ByteView secret_key);

}  // namespace primitives
