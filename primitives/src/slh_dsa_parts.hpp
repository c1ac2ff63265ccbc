#pragma once
// The building blocks of SLH-DSA: WOTS+ one-time signatures, XMSS trees, the
// hypertree and FORS few-time signatures. Addresses are taken by value and
// adjusted as each algorithm needs.

#include <cstdint>
#include <span>

#include "slh_dsa_hash.hpp"

namespace primitives::slh {

// base_2b: `out.size()` digits of `bits` bits each, read from `in` most significant first.
void base_2b(const std::uint8_t* in, unsigned bits, std::span<std::uint32_t> out);

// WOTS+ (address type wots_hash with the key pair set).
Node wots_pk_gen(const Hasher& hs, const std::uint8_t* sk_seed, Address adrs);
void wots_sign(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sk_seed,
               Address adrs, std::uint8_t* sig);
Node wots_pk_from_sig(const Hasher& hs, const std::uint8_t* sig, const std::uint8_t* message,
                      Address adrs);

// Merkle trees shared by XMSS and FORS (address type already set).
// `nodes` holds the 2^height leaves and is used as scratch. With `auth`, the
// authentication path of `leaf` is written there (height nodes). `first_index`
// is the tree index of leaf 0 within its layer of trees.
Node merkle_root(const Hasher& hs, Address adrs, std::span<Node> nodes, std::size_t height,
                 std::uint32_t first_index, std::uint32_t leaf, std::uint8_t* auth);
// The root reached from `node` at tree index `index` along `auth`.
Node merkle_climb(const Hasher& hs, Address adrs, Node node, std::uint32_t index,
                  const std::uint8_t* auth, std::size_t height);

// XMSS (address with layer and tree set).
Node xmss_root(const Hasher& hs, const std::uint8_t* sk_seed, Address adrs);
// Writes the XMSS signature of `message` by leaf `leaf`; returns the tree's root.
Node xmss_sign(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sk_seed,
               std::uint32_t leaf, Address adrs, std::uint8_t* sig);
Node xmss_pk_from_sig(const Hasher& hs, std::uint32_t leaf, const std::uint8_t* sig,
                      const std::uint8_t* message, Address adrs);

// Hypertree.
void ht_sign(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sk_seed,
             std::uint64_t idx_tree, std::uint32_t idx_leaf, std::uint8_t* sig);
bool ht_verify(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sig,
               std::uint64_t idx_tree, std::uint32_t idx_leaf, const std::uint8_t* pk_root);

// FORS (address type fors_tree with the key pair set); `md` is ceil(k*a/8) bytes.
inline constexpr std::size_t kForsMessageSize = (kForsTrees * kForsHeight + 7) / 8;
// Writes the FORS signature; returns the FORS public key.
Node fors_sign(const Hasher& hs, const std::uint8_t* md, const std::uint8_t* sk_seed, Address adrs,
               std::uint8_t* sig);
Node fors_pk_from_sig(const Hasher& hs, const std::uint8_t* sig, const std::uint8_t* md,
                      Address adrs);

}  // namespace primitives::slh
