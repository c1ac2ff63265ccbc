/*
 * Builds FN-DSA-512 on a padded Falcon-512 implementation by adding a key hash and a message
 * frame. The raw functions in detail call Falcon directly, while the byte-view functions go
 * through the generic signature helpers with the fn_dsa_512 descriptor. Signing and verifying must
 * frame a message identically, or valid signatures would not verify. Key generation and signing
 * each set up a ChaCha12 stream from the seed they are given.
 */
#include "primitives/fn_dsa.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "base/fatal.hpp"
#include "primitives/chacha12.hpp"
#include "primitives/pq_signatures.hpp"
#include "primitives/random.hpp"

namespace primitives {
namespace {

// A signing key is the Falcon secret key followed by the hash of the verifying key, so this size
// is also the offset of that hash.
constexpr std::size_t kFalconKeySize = kFnDsaSigningKeySize - kFnDsaKeyHashSize;
static_assert(kFalconKeySize == falcon_padded_512.secret_key_size);
static_assert(kFnDsaVerifyingKeySize == falcon_padded_512.public_key_size);
static_assert(kFnDsaSignatureSize == falcon_padded_512.signature_size);

// For degree 512 = 2^9, logn is 9, so 0x50 + 9 = 0x59.
constexpr std::uint8_t kSigningKeyHeader = 0x59;    // 0x50 + logn
constexpr std::uint8_t kVerifyingKeyHeader = 0x09;  // 0x00 + logn

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// SHAKE256 has no fixed output length, so the final call takes out_size. A failed allocation or
// OpenSSL step ends in base::ensure, which leaves callers no status to check.
void shake256(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t out_size) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  const bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx.get(), EVP_shake256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx.get(), in, size) == 1 &&
                  EVP_DigestFinalXOF(ctx.get(), out, out_size) == 1;
  base::ensure(ok, "fn-dsa: SHAKE256 failed");
}

// What Falcon hashes after its nonce: key hash || 0x00 (pure) || 0x00 (context length) || m.
base::Bytes framed_message(const std::uint8_t* key_hash, const std::uint8_t* message,
                           std::size_t message_size) {
  // The two bytes after the key hash are not written below; they rely on the buffer starting out
  // zeroed.
  base::Bytes out(kFnDsaKeyHashSize + 2 + message_size);
  std::memcpy(out.data(), key_hash, kFnDsaKeyHashSize);
  // An empty message may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (message_size != 0) std::memcpy(out.data() + kFnDsaKeyHashSize + 2, message, message_size);
  return out;
}

}  // namespace

namespace detail {

int fn_dsa_512_keypair(std::uint8_t* public_key, std::uint8_t* secret_key) {
  if (falcon_padded_512.raw_keypair(public_key, secret_key) != 0) return -1;
  // The hash can only be added once the public key exists. Storing it lets signing work without
  // the verifying key.
  shake256(public_key, kFnDsaVerifyingKeySize, secret_key + kFalconKeySize, kFnDsaKeyHashSize);
  return 0;
}

int fn_dsa_512_sign(std::uint8_t* signature, std::size_t* signature_size,
                    const std::uint8_t* message, std::size_t message_size,
                    const std::uint8_t* secret_key) {
  if (secret_key[0] != kSigningKeyHeader) return -1;
  const base::Bytes framed =
      framed_message(secret_key + kFalconKeySize, message, message_size);
  return falcon_padded_512.raw_sign(signature, signature_size, framed.data(), framed.size(),
                                    secret_key);
}

int fn_dsa_512_verify(const std::uint8_t* signature, std::size_t signature_size,
                      const std::uint8_t* message, std::size_t message_size,
                      const std::uint8_t* public_key) {
  if (signature_size != kFnDsaSignatureSize || public_key[0] != kVerifyingKeyHeader) return -1;
  std::uint8_t key_hash[kFnDsaKeyHashSize];
  // The verifier recomputes the hash that the signer reads from its key, so both frame the message
  // with the same prefix.
  shake256(public_key, kFnDsaVerifyingKeySize, key_hash, sizeof key_hash);
  const base::Bytes framed = framed_message(key_hash, message, message_size);
  return falcon_padded_512.raw_verify(signature, signature_size, framed.data(), framed.size(),
                                      public_key);
}

}  // namespace detail

std::array<std::uint8_t, kFnDsaKeyHashSize> fn_dsa_key_hash(base::ByteView verifying_key) {
  std::array<std::uint8_t, kFnDsaKeyHashSize> out;
  shake256(verifying_key.data(), verifying_key.size(), out.data(), out.size());
  return out;
}

SignatureKeyPair fn_dsa_keygen(FnDsaSeed seed) {
  ChaCha12Stream stream(seed);
  // Declared after the stream, so it is destroyed first and does not outlive the stream it refers
  // to.
  ScopedRandomSource use(stream);
  return signature_keypair(fn_dsa_512);
}

std::expected<base::Bytes, std::string> fn_dsa_sign(base::ByteView signing_key,
                                                    base::ByteView message,
                                                    FnDsaSeed stream_key) {
  // The size test comes first so that an empty key is not indexed. A key of another size gets past
  // this check and goes on to sign.
  if (signing_key.size() == kFnDsaSigningKeySize && signing_key[0] != kSigningKeyHeader) {
    return std::unexpected(std::string("FN-DSA-512: signing key has the wrong header byte"));
  }
  ChaCha12Stream stream(stream_key);
  ScopedRandomSource use(stream);
  return sign(fn_dsa_512, message, signing_key);
}

bool fn_dsa_verify(base::ByteView verifying_key, base::ByteView message,
                   base::ByteView signature) {
  return verify(fn_dsa_512, message, signature, verifying_key);
}

}  // namespace primitives
