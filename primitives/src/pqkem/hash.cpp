/*
 * Wraps OpenSSL's EVP interface for SHAKE, fixed-length digests and an AES-256-CTR keystream,
 * passing each OpenSSL result that can signal failure to base::ensure. A Shake owns one context
 * and runs through reset, absorb and squeeze in that order; the constructor only allocates, so
 * reset must come before the first absorb. The one-shot functions build on a temporary Shake or on
 * digest().
 */
#include "pqkem/hash.hpp"

#include <openssl/evp.h>

#include <cstring>

#include "base/fatal.hpp"

namespace primitives::pqkem {
namespace {

// Explicitly fetched handles skip OpenSSL's per-call implicit fetch.
const EVP_MD* fetch_md(const char* name) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  base::ensure(md != nullptr, "OpenSSL lacks a required digest");
  return md;
}

const EVP_MD* md_shake128() {
  // A function-local static is initialised on first use, and once even when threads race. The
  // handle is not released, so callers may keep the pointer.
  static const EVP_MD* md = fetch_md("SHAKE128");
  return md;
}
const EVP_MD* md_shake256() {
  static const EVP_MD* md = fetch_md("SHAKE256");
  return md;
}
const EVP_MD* md_sha3_256() {
  static const EVP_MD* md = fetch_md("SHA3-256");
  return md;
}
const EVP_MD* md_sha512() {
  static const EVP_MD* md = fetch_md("SHA512");
  return md;
}
const EVP_CIPHER* cipher_aes256ctr() {
  static const EVP_CIPHER* cipher = [] {
    EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    base::ensure(c != nullptr, "OpenSSL lacks AES-256-CTR");
    return c;
  }();
  return cipher;
}

void digest(const EVP_MD* md, std::uint8_t* out, const void* in, std::size_t in_size) {
  unsigned int len = 0;
  base::ensure(EVP_Digest(in, in_size, out, &len, md, nullptr) == 1, "digest failed");
}

}  // namespace

Shake::Shake(Width width) : ctx_(EVP_MD_CTX_new()), width_(width) {
  base::ensure(ctx_ != nullptr, "out of memory for a SHAKE context");
}

Shake::~Shake() { EVP_MD_CTX_free(ctx_); }

// Selects the algorithm again on the existing context, discarding whatever was absorbed before.
Shake& Shake::reset() {
  const EVP_MD* md = width_ == Width::k128 ? md_shake128() : md_shake256();
  base::ensure(EVP_DigestInit_ex2(ctx_, md, nullptr) == 1, "SHAKE init failed");
  return *this;
}

Shake& Shake::absorb(const void* data, std::size_t size) {
  base::ensure(EVP_DigestUpdate(ctx_, data, size) == 1, "SHAKE update failed");
  return *this;
}

// EVP_DigestFinalXOF finalises the context, so a second squeeze cannot continue the output; ask
// for the full size at once.
void Shake::squeeze(void* out, std::size_t size) {
  base::ensure(EVP_DigestFinalXOF(ctx_, static_cast<unsigned char*>(out), size) == 1,
               "SHAKE output failed");
}

void shake256(void* out, std::size_t out_size, const void* in, std::size_t in_size) {
  Shake(Shake::Width::k256).hash(out, out_size, in, in_size);
}

void sha3_256(std::uint8_t out[32], const void* in, std::size_t in_size) {
  digest(md_sha3_256(), out, in, in_size);
}

void sha512(std::uint8_t out[64], const void* in, std::size_t in_size) {
  digest(md_sha512(), out, in, in_size);
}

void aes256ctr_stream(std::uint8_t* out, std::size_t size, const std::uint8_t key[32]) {
  static const unsigned char zero_iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  base::ensure(ctx != nullptr, "out of memory for a cipher context");
  // Counter mode XORs the keystream into its input, so encrypting zeros in place leaves the bare
  // keystream in out.
  std::memset(out, 0, size);
  int len = 0;
  // The result is kept in ok so that the context is freed on failure too, before ensure sees it.
  bool ok = EVP_EncryptInit_ex2(ctx, cipher_aes256ctr(), key, zero_iv, nullptr) == 1 &&
            EVP_EncryptUpdate(ctx, out, &len, out, static_cast<int>(size)) == 1;
  EVP_CIPHER_CTX_free(ctx);  // also wipes the key schedule
  base::ensure(ok, "AES-256-CTR failed");
}

}  // namespace primitives::pqkem
