// FORS few-time signatures.
#include <array>
#include <vector>

#include "base/secret.hpp"
#include "slh_dsa_parts.hpp"

namespace primitives::slh {
namespace {

constexpr std::size_t kForsLeaves = std::size_t{1} << kForsHeight;
// Per tree: one revealed secret plus a sibling node for each level, (12 + 1) * 16 = 208 bytes for
// 128s.
constexpr std::size_t kForsTreeSigSize = (kForsHeight + 1) * kN;

Node fors_secret(const Hasher& hs, const std::uint8_t* sk_seed, const Address& adrs,
                 std::uint32_t index) {
  Address sk_adrs = adrs;
  sk_adrs.set_type_and_clear(AddressType::fors_prf);
  // The type change cleared the key pair, so it is copied back from the caller's address, which
  // itself stays unchanged.
  sk_adrs.set_key_pair(adrs.key_pair());
  sk_adrs.set_tree_index(index);
  return hs.prf(sk_adrs, sk_seed);
}

std::array<std::uint32_t, kForsTrees> fors_indices(const std::uint8_t* md) {
  std::array<std::uint32_t, kForsTrees> indices{};
  // Cuts md into one kForsHeight-bit number per tree, so each index is below kForsLeaves.
  base_2b(md, kForsHeight, indices);
  return indices;
}

Node fors_public_key(const Hasher& hs, const Address& adrs,
                     const std::array<std::uint8_t, kForsTrees * kN>& roots) {
  Address pk_adrs = adrs;
  pk_adrs.set_type_and_clear(AddressType::fors_roots);
  pk_adrs.set_key_pair(adrs.key_pair());
  return hs.t(pk_adrs, roots);
}

}  // namespace

// Computes all leaves of all trees, 14 * 4096 for 128s, because each root depends on every leaf of
// its tree. Returns the FORS public key and fills `sig` with the revealed secrets and paths.
Node fors_sign(const Hasher& hs, const std::uint8_t* md, const std::uint8_t* sk_seed, Address adrs,
               std::uint8_t* sig) {
  const auto indices = fors_indices(md);
  std::vector<Node> nodes(kForsLeaves);
  std::array<std::uint8_t, kForsTrees * kN> roots;
  for (std::uint32_t i = 0; i < kForsTrees; ++i) {
    // Leaves are numbered across the trees: with height 12, tree 2 starts at 8192, and its leaf 5
    // is 8197.
    const std::uint32_t first = i << kForsHeight;
    std::uint8_t* tree_sig = sig + i * kForsTreeSigSize;
    for (std::uint32_t l = 0; l < kForsLeaves; ++l) {
      Node sk = fors_secret(hs, sk_seed, adrs, first + l);
      adrs.set_tree_height(0);
      adrs.set_tree_index(first + l);
      nodes[l] = hs.f(adrs, sk.data());
      base::wipe(sk);
    }
    Node root = merkle_root(hs, adrs, nodes, kForsHeight, first, indices[i], tree_sig + kN);
    std::memcpy(&roots[i * kN], root.data(), kN);
    // The loop wiped each secret after hashing it, so the one to reveal is derived again.
    Node sk = fors_secret(hs, sk_seed, adrs, first + indices[i]);
    std::memcpy(tree_sig, sk.data(), kN);
    base::wipe(sk);
  }
  return fors_public_key(hs, adrs, roots);
}

// Reports no failure itself: a wrong secret or path leads to a different public key, which the
// caller must check through the hypertree.
Node fors_pk_from_sig(const Hasher& hs, const std::uint8_t* sig, const std::uint8_t* md,
                      Address adrs) {
  const auto indices = fors_indices(md);
  std::array<std::uint8_t, kForsTrees * kN> roots;
  for (std::uint32_t i = 0; i < kForsTrees; ++i) {
    const std::uint32_t index = (i << kForsHeight) + indices[i];
    const std::uint8_t* tree_sig = sig + i * kForsTreeSigSize;
    adrs.set_tree_height(0);
    adrs.set_tree_index(index);
    Node leaf = hs.f(adrs, tree_sig);
    // The path follows the revealed secret, hence the kN offset. The index spans all trees,
    // matching the numbering used when signing.
    Node root = merkle_climb(hs, adrs, leaf, index, tree_sig + kN, kForsHeight);
    std::memcpy(&roots[i * kN], root.data(), kN);
  }
  return fors_public_key(hs, adrs, roots);
}

}  // namespace primitives::slh
