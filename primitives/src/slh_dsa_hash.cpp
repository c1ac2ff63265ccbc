// The SHA-256 block functions are deprecated in OpenSSL 3 but are the only way
// to resume from a saved midstate without an allocation per hash.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "slh_dsa_hash.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <memory>

#include "base/fatal.hpp"
#include "base/secret.hpp"

namespace primitives::slh {
namespace {

// Size of one SHA-256 input block. The saved midstate covers exactly one such block, so the 64
// also enters the message length below.
constexpr std::size_t kBlock = 64;

// Finishes a hash whose tail (after the 64-byte seed block) is `used` bytes
// already placed in `block`, with one compression; returns the first n bytes.
Node finish_one_block(const SHA256_CTX& seeded, std::uint8_t* block, std::size_t used) {
  // The tail must leave room for the 0x80 marker and the 8-byte length, so `used` may be at most
  // 55. A larger value would make the memset length wrap around. With 54 bytes used, the marker
  // lands at 54, one zero at 55 and the length at 56.
  block[used] = 0x80;
  std::memset(block + used + 1, 0, kBlock - 8 - used - 1);
  // The length counts the seed block too, in bits: a 38-byte tail gives (64 + 38) * 8 = 816.
  base::store_u64_be(block + kBlock - 8, static_cast<std::uint64_t>(kBlock + used) * 8);
  // Working on a copy keeps the midstate reusable for the next hash.
  SHA256_CTX c = seeded;
  // Transform updates only the chaining words and ignores the context's byte counters, which is
  // why padding and length are written by hand above.
  SHA256_Transform(&c, block);
  Node out;
  // The state words are in host order. Storing the first kN / 4 = 4 of them big-endian gives the
  // same bytes as a truncated standard digest.
  for (std::size_t i = 0; i < kN / 4; ++i) base::store_u32_be(&out[4 * i], c.h[i]);
  return out;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};

}  // namespace

Hasher::Hasher(const std::uint8_t* pk_seed) {
  std::uint8_t first[kBlock] = {};
  std::memcpy(first, pk_seed, kN);
  // Exactly one full block is fed in, so it is compressed at once and nothing stays buffered.
  // finish_one_block relies on this, because it reads only the chaining words.
  SHA256_Init(&seeded_);
  SHA256_Update(&seeded_, first, kBlock);
}

Hasher::~Hasher() { base::wipe(&seeded_, sizeof seeded_); }

Node Hasher::f(const Address& adrs, const std::uint8_t* in) const {
  std::uint8_t block[kBlock];
  std::memcpy(block, adrs.data(), Address::kSize);
  std::memcpy(block + Address::kSize, in, kN);
  return finish_one_block(seeded_, block, Address::kSize + kN);
}

Node Hasher::h(const Address& adrs, const std::uint8_t* left, const std::uint8_t* right) const {
  // The 9 is the marker byte plus the length field: 22 + 32 + 9 = 63, which still fits one block.
  static_assert(Address::kSize + 2 * kN + 9 <= kBlock);
  std::uint8_t block[kBlock];
  std::memcpy(block, adrs.data(), Address::kSize);
  std::memcpy(block + Address::kSize, left, kN);
  std::memcpy(block + Address::kSize + kN, right, kN);
  return finish_one_block(seeded_, block, Address::kSize + 2 * kN);
}

Node Hasher::t(const Address& adrs, base::ByteView in) const {
  // Input of arbitrary length can span several blocks, so this goes through Update and Final. The
  // copied context already counts the 64 seed bytes, which makes the final padding correct.
  SHA256_CTX c = seeded_;
  SHA256_Update(&c, adrs.data(), Address::kSize);
  SHA256_Update(&c, in.data(), in.size());
  std::uint8_t md[SHA256_DIGEST_LENGTH];
  SHA256_Final(md, &c);
  Node out;
  std::memcpy(out.data(), md, kN);
  return out;
}

Node Hasher::prf(const Address& adrs, const std::uint8_t* sk_seed) const {
  std::uint8_t block[kBlock];
  std::memcpy(block, adrs.data(), Address::kSize);
  std::memcpy(block + Address::kSize, sk_seed, kN);
  Node out = finish_one_block(seeded_, block, Address::kSize + kN);
  // The block still holds SK.seed at this point, so it is cleared before returning.
  base::wipe(block, sizeof block);
  return out;
}

Node prf_msg(const std::uint8_t* sk_prf, const std::uint8_t* opt_rand, MessageParts message) {
  std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  base::ensure(mac != nullptr, "slh-dsa: HMAC unavailable");
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
  base::ensure(ctx != nullptr, "slh-dsa: out of memory");
  // The parameter constructor takes a non-const char pointer and keeps it, so this array must stay
  // alive until EVP_MAC_init has run. Length 0 makes OpenSSL use strlen.
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  bool ok = EVP_MAC_init(ctx.get(), sk_prf, kN, params) == 1 &&
            EVP_MAC_update(ctx.get(), opt_rand, kN) == 1;
  // After a failure `ok` short-circuits the remaining updates, and the one check after the final
  // call reports it.
  for (base::ByteView part : message) {
    ok = ok && EVP_MAC_update(ctx.get(), part.data(), part.size()) == 1;
  }
  std::uint8_t md[EVP_MAX_MD_SIZE];
  std::size_t md_len = 0;
  ok = ok && EVP_MAC_final(ctx.get(), md, &md_len, sizeof md) == 1;
  base::ensure(ok && md_len == SHA256_DIGEST_LENGTH, "slh-dsa: HMAC-SHA-256 failed");
  Node out;
  std::memcpy(out.data(), md, kN);
  base::wipe(md, sizeof md);
  return out;
}

std::array<std::uint8_t, kDigestSize> h_msg(const std::uint8_t* r, const std::uint8_t* pk_seed,
                                            const std::uint8_t* pk_root, MessageParts message) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  base::ensure(ctx != nullptr, "slh-dsa: out of memory");
  bool ok = EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx.get(), r, kN) == 1 &&
            EVP_DigestUpdate(ctx.get(), pk_seed, kN) == 1 &&
            EVP_DigestUpdate(ctx.get(), pk_root, kN) == 1;
  for (base::ByteView part : message) {
    ok = ok && EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1;
  }
  // MGF1 seed: R || PK.seed || inner hash; one counter block gives 32 >= m bytes.
  std::uint8_t seed[2 * kN + SHA256_DIGEST_LENGTH + 4] = {};
  // The layout is 16 + 16 + 32 + 4 = 68 bytes. The last four are never written and stay zero,
  // which is the MGF1 counter of the first output block.
  std::memcpy(seed, r, kN);
  std::memcpy(seed + kN, pk_seed, kN);
  ok = ok && EVP_DigestFinal_ex(ctx.get(), seed + 2 * kN, nullptr) == 1;
  std::uint8_t md[SHA256_DIGEST_LENGTH];
  ok = ok && EVP_Digest(seed, sizeof seed, md, nullptr, EVP_sha256(), nullptr) == 1;
  base::ensure(ok, "slh-dsa: SHA-256 failed");
  static_assert(kDigestSize <= SHA256_DIGEST_LENGTH);
  std::array<std::uint8_t, kDigestSize> out;
  std::memcpy(out.data(), md, kDigestSize);
  return out;
}

}  // namespace primitives::slh
