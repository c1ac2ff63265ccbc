#pragma once
// The ceremony's key material as the contact and the workers hold it: one
// side's key pair set for a round and its public half, the twelve secrets of
// one party, the key material of a KEM response, and what the key generation
// and the two KEM workers hand back to the UI thread.
//
// Orders are fixed. A key pair set holds the eleven pairs other than X25519 in
// suite order (the four curves, then the seven KEMs); secrets and response
// material list the seven KEMs first, then the four curves. Secret halves are
// wiped when dropped.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/types/clutch_eggs.hpp"

namespace qorvat::types {

// The suite's twelve algorithms, in suite order.
enum class ClutchAlgorithm : std::uint8_t {
  x25519,
  p384,
  secp256k1,
  p256,
  p521,
  frodo976,
  frodo1344,
  ntru701,
  sntrup761,
  mlkem1024,
  mceliece460896,
  hqc256,
};
inline constexpr std::size_t kClutchAlgorithms = 12;
inline constexpr std::size_t kClutchPairs = 11;   // every algorithm but X25519
inline constexpr std::size_t kClutchKems = 7;
inline constexpr std::size_t kClutchCurves = 4;   // the ECDH curves, X25519 aside

// The slot of an algorithm other than X25519 in a key pair set (suite order).
constexpr std::size_t pair_slot(ClutchAlgorithm a) { return static_cast<std::size_t>(a) - 1; }
// The slot of an algorithm other than X25519 among secrets: KEMs first, then curves.
constexpr std::size_t secret_slot(ClutchAlgorithm a) {
  const auto i = static_cast<std::size_t>(a);
  return i >= static_cast<std::size_t>(ClutchAlgorithm::frodo976) ? i - 5 : i - 1 + kClutchKems;
}

// An era reference: an era tag and an era index.
struct EraPrior {
  std::uint32_t tag = 0;
  std::uint64_t index = 0;

  friend bool operator==(const EraPrior&, const EraPrior&) = default;
};

struct ClutchKeyPair {
  base::SecretBytes secret_key;
  base::Bytes public_key;

  friend bool operator==(const ClutchKeyPair&, const ClutchKeyPair&) = default;
};

// The public half of a set, as an offer carries it.
struct ClutchPublicKeys {
  std::optional<EraPrior> prior;
  std::array<base::Bytes, kClutchPairs> keys;  // by pair_slot
  Id32 x25519{};
  std::uint8_t braid = 1;

  const base::Bytes& key(ClutchAlgorithm a) const { return keys[pair_slot(a)]; }
  friend bool operator==(const ClutchPublicKeys&, const ClutchPublicKeys&) = default;
};

// One side's key pair set for one round.
struct ClutchKeypairs {
  std::optional<EraPrior> prior;
  std::array<ClutchKeyPair, kClutchPairs> pairs;  // by pair_slot
  base::Secret<32> x25519_secret;
  Id32 x25519_public{};
  std::uint8_t braid = 1;

  const ClutchKeyPair& pair(ClutchAlgorithm a) const { return pairs[pair_slot(a)]; }
  friend bool operator==(const ClutchKeypairs&, const ClutchKeypairs&) = default;
};

ClutchPublicKeys public_half(const ClutchKeypairs& set);

// Wipes the secret half in place: the X25519 secret becomes zeros; each secret
// key is zeroed, emptied, and its whole capacity zeroed (the storage stays).
// Public keys, the prior era and `braid` are left as they are.
void zeroize_clutch_keypairs(ClutchKeypairs& set) noexcept;
// Views of the keys for the eggs; they live as long as `keys`.
ClutchPublicKeyViews public_key_views(const ClutchPublicKeys& keys);

// The first 8 bytes of an HQC-256 public key read little-endian (0 when shorter):
// how a KEM response names the set it answers.
std::uint64_t hqc_prefix(base::ByteView hqc_public_key);

// One party's twelve secrets of a round.
struct ClutchSecrets {
  std::array<base::SecretBytes, kClutchPairs> secrets;  // by secret_slot
  base::Secret<32> x25519;

  const base::SecretBytes& secret(ClutchAlgorithm a) const { return secrets[secret_slot(a)]; }
  friend bool operator==(const ClutchSecrets&, const ClutchSecrets&) = default;
};

// The key material of a KEM response.
struct ClutchKemResponseBody {
  std::array<base::Bytes, kClutchKems> ciphertexts;  // by secret_slot
  std::array<base::Bytes, kClutchCurves> ephemerals;  // by secret_slot - kClutchKems
  std::uint64_t target_hqc = 0;
  Id32 x25519{};

  friend bool operator==(const ClutchKemResponseBody&, const ClutchKemResponseBody&) = default;
};

// Stage of a key generation run: 0 started, 1 curves done, 2 the five lattice
// KEMs done, 3 HQC-256 done (Classic McEliece remains). Written by the worker only.
struct KeygenProgress {
  std::atomic<std::uint8_t> stage{0};
};

struct ClutchKeygenResult {
  ClutchKeypairs keypairs;
  Id32 contact_id{};
};

// The values a caller hands the encapsulation worker and gets back unchanged.
struct ClutchEncapCaller {
  Id32 peer_address{};  // the peer's 32-byte address record
  Id32 contact_id{};
  Id32 ceremony_id{};
  Id32 conversation_token{};

  friend bool operator==(const ClutchEncapCaller&, const ClutchEncapCaller&) = default;
};

struct ClutchEncapResult {
  ClutchKemResponseBody body;
  ClutchSecrets secrets;
  ClutchEncapCaller caller;
};

struct ClutchDecapResult {
  std::optional<ClutchSecrets> secrets;  // none: the response was unusable
  Id32 contact_id{};
  std::uint64_t our_hqc_prefix = 0;
};

}  // namespace qorvat::types
