#pragma once
// SLH-DSA-SHA2-128s parameters, the compressed hash address and the SHA-256
// based tweakable hash functions (F, H, T_l, PRF, PRF_msg, H_msg).

#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/bytes.hpp"

namespace primitives::slh {

inline constexpr std::size_t kN = 16;
inline constexpr std::size_t kHeight = 63;      // h
inline constexpr std::size_t kLayers = 7;       // d
inline constexpr std::size_t kTreeHeight = 9;   // h'
inline constexpr std::size_t kForsHeight = 12;  // a
inline constexpr std::size_t kForsTrees = 14;   // k
inline constexpr std::size_t kLogW = 4;
inline constexpr std::size_t kW = 16;
inline constexpr std::size_t kLen1 = 32;
inline constexpr std::size_t kLen2 = 3;
inline constexpr std::size_t kLen = kLen1 + kLen2;
inline constexpr std::size_t kDigestSize = 30;  // m

inline constexpr std::size_t kWotsSigSize = kLen * kN;
inline constexpr std::size_t kXmssSigSize = (kTreeHeight + kLen) * kN;
inline constexpr std::size_t kForsSigSize = kForsTrees * (kForsHeight + 1) * kN;
inline constexpr std::size_t kHtSigSize = kLayers * kXmssSigSize;
inline constexpr std::size_t kSigSize = kN + kForsSigSize + kHtSigSize;
static_assert(kSigSize == 7856);

using Node = std::array<std::uint8_t, kN>;

enum class AddressType : std::uint8_t {
  wots_hash = 0,
  wots_pk = 1,
  tree = 2,
  fors_tree = 3,
  fors_roots = 4,
  wots_prf = 5,
  fors_prf = 6,
};

// The 22-byte compressed address: layer (1 byte), tree (8), type (1), then the
// key pair, chain/height and hash/index words (4 each, big-endian).
class Address {
 public:
  static constexpr std::size_t kSize = 22;

  void set_layer(std::uint32_t layer) { bytes_[0] = static_cast<std::uint8_t>(layer); }
  void set_tree(std::uint64_t tree) { base::store_u64_be(&bytes_[1], tree); }
  void set_type_and_clear(AddressType type) {
    bytes_[9] = static_cast<std::uint8_t>(type);
    std::memset(&bytes_[10], 0, 12);
  }
  void set_key_pair(std::uint32_t i) { base::store_u32_be(&bytes_[10], i); }
  std::uint32_t key_pair() const { return base::load_u32_be(&bytes_[10]); }
  void set_chain(std::uint32_t i) { base::store_u32_be(&bytes_[14], i); }
  void set_tree_height(std::uint32_t z) { base::store_u32_be(&bytes_[14], z); }
  void set_hash(std::uint32_t i) { base::store_u32_be(&bytes_[18], i); }
  void set_tree_index(std::uint32_t i) { base::store_u32_be(&bytes_[18], i); }

  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// The hash functions keyed by PK.seed. The first SHA-256 block
// (PK.seed padded with zeros to 64 bytes) is absorbed once.
class Hasher {
 public:
  explicit Hasher(const std::uint8_t* pk_seed);
  ~Hasher();
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  // F(PK.seed, ADRS, in), `in` n bytes.
  Node f(const Address& adrs, const std::uint8_t* in) const;
  // H(PK.seed, ADRS, left || right).
  Node h(const Address& adrs, const std::uint8_t* left, const std::uint8_t* right) const;
  // T_l(PK.seed, ADRS, in) for any length.
  Node t(const Address& adrs, base::ByteView in) const;
  // PRF(PK.seed, SK.seed, ADRS); leaves no copy of SK.seed behind.
  Node prf(const Address& adrs, const std::uint8_t* sk_seed) const;

 private:
  SHA256_CTX seeded_;
};

// The signed message, given in pieces (prefix and message) to avoid copying it.
using MessageParts = std::span<const base::ByteView>;

// PRF_msg(SK.prf, opt_rand, M) = first n bytes of HMAC-SHA-256(SK.prf, opt_rand || M).
Node prf_msg(const std::uint8_t* sk_prf, const std::uint8_t* opt_rand, MessageParts message);

// H_msg(R, PK.seed, PK.root, M) = MGF1-SHA-256(R || PK.seed || SHA-256(R || PK.seed ||
// PK.root || M), m).
std::array<std::uint8_t, kDigestSize> h_msg(const std::uint8_t* r, const std::uint8_t* pk_seed,
                                            const std::uint8_t* pk_root, MessageParts message);

}  // namespace primitives::slh
