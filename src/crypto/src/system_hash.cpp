/*
 * Combines three hashes by XOR and builds the system hash on that. triple_hash feeds the same
 * parts in the same order to BLAKE3 and, through evp_digest, to SHA3-256 and SHA-512 from OpenSSL;
 * system_hash calls it with the mixed prefix ahead of the input. OpenSSL return codes are checked
 * with base::ensure.
 */
#include "qorvat/crypto/system_hash.hpp"

#include <openssl/evp.h>

#include <memory>

#include "base/fatal.hpp"
#include "base/secret.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::crypto {
namespace {

// Lets unique_ptr free the context on leaving evp_digest; EVP_MD_CTX_free accepts null.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};

// The digest of `md` over the parts; at most 64 bytes land in `out`.
void evp_digest(const EVP_MD* md, std::span<const base::ByteView> parts, std::span<std::uint8_t, 64> out) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  base::ensure(ctx != nullptr && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1, "triple hash: digest init failed");
  for (const base::ByteView part : parts) {
    // An empty part adds nothing to a digest and its data pointer may be null, so it is skipped.
    if (!part.empty()) base::ensure(EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1, "triple hash: digest update failed");
  }
  unsigned int len = 0;
  base::ensure(EVP_DigestFinal_ex(ctx.get(), out.data(), &len) == 1, "triple hash: digest final failed");
}

}  // namespace

Hash32 triple_hash(std::span<const base::ByteView> parts) {
  primitives::Blake3 blake;
  for (const base::ByteView part : parts) blake.update(part);
  Hash32 out = blake.finalize();
  std::array<std::uint8_t, 64> sha3{};
  std::array<std::uint8_t, 64> sha512{};
  evp_digest(EVP_sha3_256(), parts, sha3);
  evp_digest(EVP_sha512(), parts, sha512);
  // SHA3-256 fills just 32 of its 64 bytes, and the loop stops at 32, dropping the second half of
  // SHA-512.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= sha3[i] ^ sha512[i];
  base::wipe(sha3);
  base::wipe(sha512);
  return out;
}

Hash32 triple_hash(std::initializer_list<base::ByteView> parts) {
  // The list's backing array lives until the call returns, so the span over it stays valid.
  return triple_hash(std::span<const base::ByteView>(parts.begin(), parts.size()));
}

Hash32 system_hash(base::ByteView input) {
  auto prefix = detail::mixed_prefix(input);
  const Hash32 out = triple_hash({base::ByteView(prefix), input});
  base::wipe(prefix);
  return out;
}

}  // namespace qorvat::crypto
