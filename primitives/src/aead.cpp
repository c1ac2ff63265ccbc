/*
 * Seals and opens messages with three AEAD ciphers, all run through OpenSSL's EVP interface. The
 * detached calls check sizes, pick a cipher handle and run one EVP pass over the associated data
 * and then the message. The calls with an attached tag allocate the buffer and wrap the detached
 * ones, storing the ciphertext first and the tag after it. XChaCha20-Poly1305 first derives a
 * subkey and a short nonce with libsodium, then takes the ChaCha20-Poly1305 path. Failures come
 * back as strings that name the cipher.
 */
#include "primitives/aead.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <memory>

#include "base/format.hpp"
#include "base/secret.hpp"
#include "sodium.hpp"

namespace primitives {
namespace {

const char* cipher_name(Aead a) {
  switch (a) {
    case Aead::chacha20_poly1305: return "ChaCha20-Poly1305";
    case Aead::xchacha20_poly1305: return "XChaCha20-Poly1305";
    case Aead::aes_256_gcm: return "AES-256-GCM";
  }
  return "AEAD";
}

// Upper bounds in bytes, tested before any cipher work starts. A value outside the enum gets 0, so
// check_sizes refuses every non-empty message for it.
std::uint64_t max_message(Aead a) {
  switch (a) {
    case Aead::chacha20_poly1305: return crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX;
    case Aead::xchacha20_poly1305: return crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX;
    case Aead::aes_256_gcm: return (std::uint64_t{1} << 36) - 32;  // 2^39 - 256 bits
  }
  return 0;
}

// The code after this passes bare pointers, so these checks are what keeps it in bounds: EVP gets
// the nonce without a length, xchacha_parts indexes into it, and evp_update writes as many bytes
// to the output as it reads.
std::expected<void, std::string> check_sizes(Aead a, base::ByteView nonce, std::size_t message,
                                              std::size_t out) {
  if (nonce.size() != aead_nonce_size(a)) {
    return std::unexpected(base::format("{}: nonce must be {} bytes, got {}", cipher_name(a),
                                        aead_nonce_size(a), nonce.size()));
  }
  if (message > max_message(a)) {
    return std::unexpected(base::format("{}: message too long", cipher_name(a)));
  }
  if (out != message) {
    return std::unexpected(base::format("{}: output must be as long as the input",
                                        cipher_name(a)));
  }
  return {};
}

// Ciphers looked up once: the EVP_chacha20_poly1305() and EVP_aes_256_gcm()
// handles make every init find their provider implementation again.
const EVP_CIPHER* fetched_cipher(Aead a) {
  // A function-local static is initialised once, even when several threads arrive together. The
  // fetched handle is never freed, as it serves every later call; if the fetch fails, the built-in
  // handle takes its place.
  static const EVP_CIPHER* const chacha = [] {
    const EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return c != nullptr ? c : EVP_chacha20_poly1305();
  }();
  static const EVP_CIPHER* const gcm = [] {
    const EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return c != nullptr ? c : EVP_aes_256_gcm();
  }();
  // XChaCha20-Poly1305 gets the ChaCha20 handle too, since its callers pass the derived subkey and
  // nonce.
  return a == Aead::aes_256_gcm ? gcm : chacha;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// EVP takes int lengths: feed long inputs in pieces.
bool evp_update(EVP_CIPHER_CTX* ctx, bool encrypt, std::uint8_t* out, base::ByteView in) {
  // 2^30 fits an int, while 2^31 would not. An input of 2.5 GiB goes in as 1 GiB, 1 GiB and 0.5
  // GiB. Empty input makes no EVP call and counts as success.
  constexpr std::size_t piece = std::size_t{1} << 30;
  while (!in.empty()) {
    const std::size_t n = std::min(in.size(), piece);
    int written = 0;
    const int ok = encrypt ? EVP_EncryptUpdate(ctx, out, &written, in.data(), static_cast<int>(n))
                           : EVP_DecryptUpdate(ctx, out, &written, in.data(), static_cast<int>(n));
    if (ok != 1) return false;
    // A null output tells EVP that the input is associated data; the pointer must then stay null
    // for the following pieces as well.
    if (out != nullptr) out += written;
    in = in.subspan(n);
  }
  return true;
}

// OpenSSL's AEAD modes (AES-256-GCM, and ChaCha20-Poly1305, whose vector kernels run
// several times faster than the portable ones); the tag is set and read the same way.
bool evp_seal(const EVP_CIPHER* cipher, AeadKey key, base::ByteView nonce, base::ByteView plaintext,
              base::ByteView ad, std::uint8_t* out, AeadTag& tag) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  int final_len = 0;
  // The order is fixed: associated data goes in before the plaintext, and the tag can be read
  // after the final call has completed it. The chain stops at the first step that fails. The final
  // call adds no bytes in these modes, so handing it the start of the output overwrites nothing.
  return EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nonce.data()) == 1 &&
         evp_update(ctx.get(), true, nullptr, ad) &&
         evp_update(ctx.get(), true, out, plaintext) &&
         EVP_EncryptFinal_ex(ctx.get(), out, &final_len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, aead_tag_size, tag.data()) == 1;
}

bool evp_open(const EVP_CIPHER* cipher, AeadKey key, base::ByteView nonce, base::ByteView ciphertext,
              std::span<const std::uint8_t, aead_tag_size> tag, base::ByteView ad,
              std::uint8_t* out) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // The control call takes a non-const pointer, so it gets a copy instead of the caller's
  // read-only tag.
  AeadTag tag_copy;
  std::copy(tag.begin(), tag.end(), tag_copy.begin());
  int final_len = 0;
  // EVP compares the tag in the final call, when the decrypted bytes are already in the output.
  // After a false result the caller must therefore discard what was written there.
  return EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nonce.data()) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, aead_tag_size, tag_copy.data()) == 1 &&
         evp_update(ctx.get(), false, nullptr, ad) &&
         evp_update(ctx.get(), false, out, ciphertext) &&
         EVP_DecryptFinal_ex(ctx.get(), out, &final_len) == 1;
}

// XChaCha20-Poly1305 is ChaCha20-Poly1305 under the HChaCha20 subkey of the key and
// the nonce's first 16 bytes, with four zero bytes and the nonce's last 8 as nonce.
struct XChaChaParts {
  base::Secret<32> subkey;
  std::array<std::uint8_t, 12> nonce{};
};

// Needs a 24-byte nonce, which check_sizes has enforced by now: 16 bytes go into the subkey and
// the other 8 into the short nonce.
XChaChaParts xchacha_parts(AeadKey key, base::ByteView nonce) {
  detail::ensure_sodium();
  XChaChaParts p;
  // The null last argument selects the standard ChaCha constants.
  crypto_core_hchacha20(p.subkey.data(), nonce.data(), key.data(), nullptr);
  // Nonce bytes 16 to 23 land at positions 4 to 11; positions 0 to 3 keep the zeros from the
  // member's initialiser.
  std::copy(nonce.begin() + 16, nonce.end(), p.nonce.begin() + 4);
  return p;
}

}  // namespace

std::expected<AeadTag, std::string> aead_seal_detached(Aead a, AeadKey key,
                                                       base::ByteView nonce,
                                                       base::ByteView plaintext,
                                                       base::ByteView ad,
                                                       std::span<std::uint8_t> out) {
  if (auto ok = check_sizes(a, nonce, plaintext.size(), out.size()); !ok) {
    return std::unexpected(ok.error());
  }
  AeadTag tag{};
  bool sealed = true;
  switch (a) {
    case Aead::chacha20_poly1305:
      sealed = evp_seal(fetched_cipher(a), key, nonce, plaintext, ad, out.data(), tag);
      break;
    case Aead::xchacha20_poly1305: {
      // The parts must outlive the call below, which takes the subkey as a span into them.
      const XChaChaParts p = xchacha_parts(key, nonce);
      sealed = evp_seal(fetched_cipher(a), p.subkey.span(), p.nonce, plaintext, ad, out.data(), tag);
      break;
    }
    case Aead::aes_256_gcm:
      sealed = evp_seal(fetched_cipher(a), key, nonce, plaintext, ad, out.data(), tag);
      break;
  }
  if (!sealed) return std::unexpected(base::format("{}: encryption failed", cipher_name(a)));
  return tag;
}

std::expected<void, std::string> aead_open_detached(Aead a, AeadKey key, base::ByteView nonce,
                                                    base::ByteView ciphertext,
                                                    std::span<const std::uint8_t, aead_tag_size> tag,
                                                    base::ByteView ad,
                                                    std::span<std::uint8_t> out) {
  if (auto ok = check_sizes(a, nonce, ciphertext.size(), out.size()); !ok) {
    return std::unexpected(ok.error());
  }
  // Stays false unless evp_open accepts the tag, so a value that matches no case ends in the
  // failure branch.
  bool opened = false;
  switch (a) {
    case Aead::chacha20_poly1305:
      opened = evp_open(fetched_cipher(a), key, nonce, ciphertext, tag, ad, out.data());
      break;
    case Aead::xchacha20_poly1305: {
      const XChaChaParts p = xchacha_parts(key, nonce);
      opened = evp_open(fetched_cipher(a), p.subkey.span(), p.nonce, ciphertext, tag, ad, out.data());
      break;
    }
    case Aead::aes_256_gcm:
      opened = evp_open(fetched_cipher(a), key, nonce, ciphertext, tag, ad, out.data());
      break;
  }
  if (!opened) {
    base::wipe(out);  // never hand out unauthenticated plaintext
    return std::unexpected(base::format("{}: authentication failed", cipher_name(a)));
  }
  return {};
}

std::expected<base::Bytes, std::string> aead_seal(Aead a, AeadKey key, base::ByteView nonce,
                                                  base::ByteView plaintext,
                                                  base::ByteView ad) {
  // One allocation holds both parts: a 100-byte plaintext gives 100 + aead_tag_size bytes, with
  // the ciphertext in the first 100. The detached call must see just that first part, because it
  // insists on equal lengths.
  base::Bytes sealed(plaintext.size() + aead_tag_size);
  auto tag = aead_seal_detached(a, key, nonce, plaintext, ad,
                                std::span(sealed).first(plaintext.size()));
  if (!tag) return std::unexpected(tag.error());
  std::copy(tag->begin(), tag->end(), sealed.end() - aead_tag_size);
  return sealed;
}

std::expected<base::Bytes, std::string> aead_open(Aead a, AeadKey key, base::ByteView nonce,
                                                  base::ByteView sealed, base::ByteView ad) {
  // Without this test the subtraction below would wrap around to a huge size. Input of exactly the
  // tag's length passes and opens to an empty message if the tag verifies.
  if (sealed.size() < aead_tag_size) {
    return std::unexpected(base::format("{}: sealed message shorter than its tag",
                                        cipher_name(a)));
  }
  const std::size_t n = sealed.size() - aead_tag_size;
  base::Bytes plain(n);
  auto ok = aead_open_detached(a, key, nonce, sealed.first(n),
                               sealed.subspan(n).first<aead_tag_size>(), ad, plain);
  // The detached call has already wiped the buffer when it reports a failed tag, and the buffer is
  // dropped here.
  if (!ok) return std::unexpected(ok.error());
  return plain;
}

}  // namespace primitives
