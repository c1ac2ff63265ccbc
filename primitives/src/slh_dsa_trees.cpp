// Merkle trees, XMSS and the hypertree.
#include <array>

#include "base/secret.hpp"
#include "slh_dsa_parts.hpp"

namespace primitives::slh {

// Folds the leaves level by level inside `nodes`, which must hold exactly 2^height entries. Parent
// i overwrites slot i after reading slots 2i and 2i + 1, so children still needed are not lost.
// The leaf values are gone afterwards.
Node merkle_root(const Hasher& hs, Address adrs, std::span<Node> nodes, std::size_t height,
                 std::uint32_t first_index, std::uint32_t leaf, std::uint8_t* auth) {
  std::size_t count = nodes.size();
  for (std::uint32_t z = 1; z <= height; ++z) {
    // The sibling has to be saved before this level is overwritten. For leaf 5 in a tree of height
    // 3 the saved slots are 4, then 3, then 0.
    if (auth != nullptr) std::memcpy(auth + (z - 1) * kN, nodes[(leaf >> (z - 1)) ^ 1].data(), kN);
    adrs.set_tree_height(z);
    count /= 2;
    for (std::size_t i = 0; i < count; ++i) {
      // Indices run on across neighbouring trees: with first_index 4096, the parents at height 1
      // start at 2048. This needs first_index to be a multiple of 2^height.
      adrs.set_tree_index((first_index >> z) + static_cast<std::uint32_t>(i));
      nodes[i] = hs.h(adrs, nodes[2 * i].data(), nodes[2 * i + 1].data());
    }
  }
  return nodes[0];
}

Node merkle_climb(const Hasher& hs, Address adrs, Node node, std::uint32_t index,
                  const std::uint8_t* auth, std::size_t height) {
  for (std::uint32_t j = 0; j < height; ++j) {
    adrs.set_tree_height(j + 1);
    adrs.set_tree_index(index >> (j + 1));
    const std::uint8_t* sibling = auth + j * kN;
    // Bit j of the index tells whether the node is a right child, and then the sibling goes on the
    // left. Index 5 (binary 101) puts the sibling left, right, left. The order and the address
    // must match merkle_root, or the climb ends at a different root.
    node = ((index >> j) & 1) ? hs.h(adrs, sibling, node.data()) : hs.h(adrs, node.data(), sibling);
  }
  return node;
}

namespace {

constexpr std::size_t kLeaves = std::size_t{1} << kTreeHeight;

Node xmss_tree(const Hasher& hs, const std::uint8_t* sk_seed, Address adrs, std::uint32_t leaf,
               std::uint8_t* auth) {
  std::array<Node, kLeaves> nodes;
  for (std::uint32_t i = 0; i < kLeaves; ++i) {
    // Setting the type zeroes the words after it, so the key pair must be set afterwards.
    adrs.set_type_and_clear(AddressType::wots_hash);
    adrs.set_key_pair(i);
    nodes[i] = wots_pk_gen(hs, sk_seed, adrs);
  }
  adrs.set_type_and_clear(AddressType::tree);
  return merkle_root(hs, adrs, nodes, kTreeHeight, 0, leaf, auth);
}

}  // namespace

Node xmss_root(const Hasher& hs, const std::uint8_t* sk_seed, Address adrs) {
  return xmss_tree(hs, sk_seed, adrs, 0, nullptr);
}

Node xmss_sign(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sk_seed,
               std::uint32_t leaf, Address adrs, std::uint8_t* sig) {
  // A signature is kLen * kN = 560 bytes of WOTS+ values followed by 9 * 16 = 144 bytes of
  // authentication path. `adrs` was passed by value, so its layer and tree are still intact for
  // the signing step.
  Node root = xmss_tree(hs, sk_seed, adrs, leaf, sig + kWotsSigSize);
  adrs.set_type_and_clear(AddressType::wots_hash);
  adrs.set_key_pair(leaf);
  wots_sign(hs, message, sk_seed, adrs, sig);
  return root;
}

Node xmss_pk_from_sig(const Hasher& hs, std::uint32_t leaf, const std::uint8_t* sig,
                      const std::uint8_t* message, Address adrs) {
  adrs.set_type_and_clear(AddressType::wots_hash);
  adrs.set_key_pair(leaf);
  Node node = wots_pk_from_sig(hs, sig, message, adrs);
  adrs.set_type_and_clear(AddressType::tree);
  return merkle_climb(hs, adrs, node, leaf, sig + kWotsSigSize, kTreeHeight);
}

void ht_sign(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sk_seed,
             std::uint64_t idx_tree, std::uint32_t idx_leaf, std::uint8_t* sig) {
  Node root;
  std::memcpy(root.data(), message, kN);
  for (std::uint32_t layer = 0; layer < kLayers; ++layer) {
    Address adrs;
    adrs.set_layer(layer);
    adrs.set_tree(idx_tree);
    // The root of the layer below is the message here, and it is replaced only once the call has
    // returned.
    root = xmss_sign(hs, root.data(), sk_seed, idx_leaf, adrs, sig + layer * kXmssSigSize);
    // The low 9 bits of the tree index select the leaf one layer up and the rest select the tree.
    // Tree 1027 = 2 * 512 + 3 continues at leaf 3 of tree 2.
    idx_leaf = static_cast<std::uint32_t>(idx_tree & (kLeaves - 1));
    idx_tree >>= kTreeHeight;
  }
}

bool ht_verify(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sig,
               std::uint64_t idx_tree, std::uint32_t idx_leaf, const std::uint8_t* pk_root) {
  Node node;
  std::memcpy(node.data(), message, kN);
  for (std::uint32_t layer = 0; layer < kLayers; ++layer) {
    Address adrs;
    adrs.set_layer(layer);
    adrs.set_tree(idx_tree);
    // Layers are walked with the same index steps as in ht_sign. An altered signature byte changes
    // the recomputed node, which carries through to the comparison with the public root.
    node = xmss_pk_from_sig(hs, idx_leaf, sig + layer * kXmssSigSize, node.data(), adrs);
    idx_leaf = static_cast<std::uint32_t>(idx_tree & (kLeaves - 1));
    idx_tree >>= kTreeHeight;
  }
  return std::memcmp(node.data(), pk_root, kN) == 0;
}

}  // namespace primitives::slh
