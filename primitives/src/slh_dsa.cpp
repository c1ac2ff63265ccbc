/*
 * Builds SLH-DSA key generation, signing and verification from the FORS and hypertree parts.
 * Signing hashes the message to a digest that selects one FORS key, signs the digest with it, and
 * then signs that FORS public key with the hypertree; verification recomputes the same chain up to
 * the public root. The pure functions put a context prefix before the message, while the internal
 * ones take it as given. The functions in `detail` adapt all this to raw pointers and integer
 * results.
 */
#include "primitives/slh_dsa.hpp"

#include <cstring>

#include "base/format.hpp"
#include "primitives/random.hpp"
#include "slh_dsa_parts.hpp"

namespace primitives {
namespace {

using slh::kN;

// Offsets in the secret key.
constexpr std::size_t kSkSeed = 0;
constexpr std::size_t kSkPrf = kN;
// Public seed and root are adjacent and in public-key order, so slh_dsa_public_key extracts both
// with one copy.
constexpr std::size_t kPkSeed = 2 * kN;
constexpr std::size_t kPkRoot = 3 * kN;

struct DigestParts {
  // Points into the digest passed to split_digest, which must outlive this struct.
  const std::uint8_t* md;
  std::uint64_t idx_tree;
  std::uint32_t idx_leaf;
};

// Splits H_msg's output into the FORS message and the hypertree indices.
DigestParts split_digest(const std::array<std::uint8_t, slh::kDigestSize>& digest) {
  // The tree index covers all layers but the lowest. For 128s that is 63 - 63 / 7 = 54 bits, held
  // in 7 bytes, and the leaf index is 9 bits in 2 bytes.
  constexpr std::size_t kTreeBits = slh::kHeight - slh::kHeight / slh::kLayers;
  constexpr std::size_t kTreeBytes = (kTreeBits + 7) / 8;
  constexpr std::size_t kLeafBytes = (slh::kHeight / slh::kLayers + 7) / 8;
  static_assert(slh::kForsMessageSize + kTreeBytes + kLeafBytes == slh::kDigestSize);
  std::uint64_t tree = 0;
  for (std::size_t i = 0; i < kTreeBytes; ++i) tree = (tree << 8) | digest[slh::kForsMessageSize + i];
  std::uint32_t leaf = 0;
  for (std::size_t i = 0; i < kLeafBytes; ++i) {
    leaf = (leaf << 8) | digest[slh::kForsMessageSize + kTreeBytes + i];
  }
  // Both fields are read big-endian, and the masks drop the unused high bits: 2 of 56 for the tree
  // and 7 of 16 for the leaf.
  return {digest.data(), tree & ((std::uint64_t{1} << kTreeBits) - 1),
          leaf & ((std::uint32_t{1} << slh::kTreeHeight) - 1)};
}

slh::Address fors_address(const DigestParts& d) {
  slh::Address adrs;
  adrs.set_tree(d.idx_tree);
  // Changing the type clears the fields that depend on it, so the key pair has to be set
  // afterwards.
  adrs.set_type_and_clear(slh::AddressType::fors_tree);
  adrs.set_key_pair(d.idx_leaf);
  return adrs;
}

// Writes the signature as R, FORS part, hypertree part. For 128s these start at 0, 16 and 2928 of
// 7856 bytes. R must exist before the digest, which is computed over it, and opt_rand must point
// to kN bytes.
base::Bytes sign_parts(const SlhDsaSecretKey& sk, slh::MessageParts message,
                       const std::uint8_t* opt_rand) {
  const std::uint8_t* key = sk.data();
  const slh::Hasher hs(key + kPkSeed);
  base::Bytes sig(slh::kSigSize);
  const slh::Node r = slh::prf_msg(key + kSkPrf, opt_rand, message);
  std::memcpy(sig.data(), r.data(), kN);
  const auto digest = slh::h_msg(r.data(), key + kPkSeed, key + kPkRoot, message);
  const DigestParts d = split_digest(digest);
  // Fills in the FORS part and returns the FORS public key, the value the hypertree signs next.
  const slh::Node fors_pk = slh::fors_sign(hs, d.md, key + kSkSeed, fors_address(d), sig.data() + kN);
  slh::ht_sign(hs, fors_pk.data(), key + kSkSeed, d.idx_tree, d.idx_leaf,
               sig.data() + kN + slh::kForsSigSize);
  return sig;
}

// The size checks come first because the rest works on fixed offsets. A bad FORS part is not
// detected on its own: it yields another FORS public key, which then fails against the root in
// ht_verify.
bool verify_parts(base::ByteView pk, slh::MessageParts message, base::ByteView sig) {
  if (pk.size() != kSlhDsaPublicKeySize || sig.size() != slh::kSigSize) return false;
  const std::uint8_t* pk_seed = pk.data();
  const std::uint8_t* pk_root = pk.data() + kN;
  const slh::Hasher hs(pk_seed);
  const auto digest = slh::h_msg(sig.data(), pk_seed, pk_root, message);
  const DigestParts d = split_digest(digest);
  const slh::Node fors_pk = slh::fors_pk_from_sig(hs, sig.data() + kN, d.md, fors_address(d));
  return slh::ht_verify(hs, fors_pk.data(), sig.data() + kN + slh::kForsSigSize, d.idx_tree,
                        d.idx_leaf, pk_root);
}

// 0x00 || len(context) || context, the prefix of a pure signature's message.
std::array<std::uint8_t, 2 + kSlhDsaMaxContextSize> pure_prefix(base::ByteView context) {
  std::array<std::uint8_t, 2 + kSlhDsaMaxContextSize> prefix{};
  // Callers must have checked the context size, since both this one-byte length and the array rely
  // on it. The context "abc" gives 00 03 61 62 63, of which callers use the first 5 bytes.
  prefix[1] = static_cast<std::uint8_t>(context.size());
  if (!context.empty()) std::memcpy(prefix.data() + 2, context.data(), context.size());
  return prefix;
}

}  // namespace

SlhDsaKeyPair slh_dsa_keygen(SlhDsaSeed sk_seed, SlhDsaSeed sk_prf, SlhDsaSeed pk_seed) {
  SlhDsaKeyPair pair;
  std::uint8_t* key = pair.secret_key.data();
  std::memcpy(key + kSkSeed, sk_seed.data(), kN);
  std::memcpy(key + kSkPrf, sk_prf.data(), kN);
  std::memcpy(key + kPkSeed, pk_seed.data(), kN);
  const slh::Hasher hs(pk_seed.data());
  slh::Address adrs;
  // The public root is that of the single tree in the top layer, layer 6 of 0 to 6 for 128s.
  adrs.set_layer(slh::kLayers - 1);
  const slh::Node root = slh::xmss_root(hs, key + kSkSeed, adrs);
  // Must precede the call below, which copies the root out of the secret key.
  std::memcpy(key + kPkRoot, root.data(), kN);
  pair.public_key = slh_dsa_public_key(pair.secret_key);
  return pair;
}

SlhDsaPublicKey slh_dsa_public_key(const SlhDsaSecretKey& secret_key) {
  SlhDsaPublicKey pk;
  std::memcpy(pk.data(), secret_key.data() + kPkSeed, pk.size());
  return pk;
}

// Signs the message without a context prefix, so the result has to be checked with
// slh_dsa_verify_internal, not slh_dsa_verify.
base::Bytes slh_dsa_sign_internal(const SlhDsaSecretKey& secret_key, base::ByteView message,
                                  SlhDsaSeed opt_rand) {
  const base::ByteView parts[] = {message};
  return sign_parts(secret_key, parts, opt_rand.data());
}

bool slh_dsa_verify_internal(base::ByteView public_key, base::ByteView message,
                             base::ByteView signature) {
  const base::ByteView parts[] = {message};
  return verify_parts(public_key, parts, signature);
}

std::expected<base::Bytes, std::string> slh_dsa_sign(const SlhDsaSecretKey& secret_key,
                                                     base::ByteView message,
                                                     base::ByteView context,
                                                     SlhDsaSeed opt_rand) {
  if (context.size() > kSlhDsaMaxContextSize) {
    return std::unexpected(base::format("slh-dsa: context of {} bytes is longer than {}",
                                        context.size(), kSlhDsaMaxContextSize));
  }
  const auto prefix = pure_prefix(context);
  // The first part views the local prefix array, which lives until sign_parts has returned.
  const base::ByteView parts[] = {base::ByteView(prefix).first(2 + context.size()), message};
  return sign_parts(secret_key, parts, opt_rand.data());
}

std::expected<base::Bytes, std::string> slh_dsa_sign_deterministic(
    const SlhDsaSecretKey& secret_key, base::ByteView message, base::ByteView context) {
  const SlhDsaPublicKey pk = slh_dsa_public_key(secret_key);
  // The public seed stands in for fresh randomness, so the same key, message and context give the
  // same signature.
  return slh_dsa_sign(secret_key, message, context, SlhDsaSeed(pk.data(), kN));
}

bool slh_dsa_verify(base::ByteView public_key, base::ByteView message, base::ByteView context,
                    base::ByteView signature) {
  // Has to run before pure_prefix, which copies the context into a fixed-size array.
  if (context.size() > kSlhDsaMaxContextSize) return false;
  const auto prefix = pure_prefix(context);
  const base::ByteView parts[] = {base::ByteView(prefix).first(2 + context.size()), message};
  return verify_parts(public_key, parts, signature);
}

namespace detail {

int slh_dsa_128s_keypair(std::uint8_t* public_key, std::uint8_t* secret_key) {
  base::Secret<3 * kSlhDsaSeedSize> seeds;
  // One draw covers the three seeds in the order secret seed, PRF key, public seed. Changing the
  // order or splitting the draw can change the keys that a given installed source produces.
  draw_random(seeds.span());
  const SlhDsaKeyPair pair = slh_dsa_keygen(SlhDsaSeed(seeds.data(), kN),
                                            SlhDsaSeed(seeds.data() + kN, kN),
                                            SlhDsaSeed(seeds.data() + 2 * kN, kN));
  std::memcpy(secret_key, pair.secret_key.data(), kSlhDsaSecretKeySize);
  std::memcpy(public_key, pair.public_key.data(), kSlhDsaPublicKeySize);
  return 0;
}

// The signature buffer must have room for slh::kSigSize bytes. Each call draws new randomness, so
// signing a message twice normally gives different signatures. The context is empty, as in
// slh_dsa_128s_verify.
int slh_dsa_128s_sign(std::uint8_t* signature, std::size_t* signature_size,
                      const std::uint8_t* message, std::size_t message_size,
                      const std::uint8_t* secret_key) {
  const SlhDsaSecretKey sk(std::span<const std::uint8_t, kSlhDsaSecretKeySize>(
      secret_key, kSlhDsaSecretKeySize));
  std::array<std::uint8_t, kSlhDsaSeedSize> opt_rand;
  draw_random(opt_rand);
  auto sig = slh_dsa_sign(sk, base::ByteView(message, message_size), {}, opt_rand);
  if (!sig) return -1;
  std::memcpy(signature, sig->data(), sig->size());
  *signature_size = sig->size();
  return 0;
}

// signature_size may be anything, as verify_parts rejects a wrong length before reading;
// public_key must point to a full-size key.
int slh_dsa_128s_verify(const std::uint8_t* signature, std::size_t signature_size,
                        const std::uint8_t* message, std::size_t message_size,
                        const std::uint8_t* public_key) {
  return slh_dsa_verify(base::ByteView(public_key, kSlhDsaPublicKeySize),
                        base::ByteView(message, message_size), {},
                        base::ByteView(signature, signature_size))
             ? 0
             : -1;
}

}  // namespace detail
}  // namespace primitives
