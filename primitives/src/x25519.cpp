/*
 * Generates X25519 keys, derives public keys singly or in a batch, and computes shared secrets.
 * Single operations go straight to libsodium. The batch path computes Edwards points there and
 * converts them to Montgomery form with OpenSSL big numbers, sharing one modular inversion among
 * all keys. Failures of the libraries' setup or arithmetic are fatal, while a bad peer key is
 * returned as an error.
 */
#include "primitives/x25519.hpp"

#include <openssl/bn.h>
#include <sodium.h>

#include <array>
#include <memory>

#include "base/fatal.hpp"
#include "primitives/random.hpp"
#include "sodium.hpp"

namespace primitives {

static_assert(crypto_scalarmult_curve25519_BYTES == x25519_key_size);
static_assert(crypto_scalarmult_curve25519_SCALARBYTES == x25519_key_size);

base::Secret<32> x25519_generate_secret() { return random_secret<32>(); }

X25519PublicKey x25519_public_key(std::span<const std::uint8_t, x25519_key_size> secret_key) {
  detail::ensure_sodium();
  X25519PublicKey pk;
  crypto_scalarmult_curve25519_base(pk.data(), secret_key.data());
  return pk;
}

namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn() {
  Bn b(BN_new());
  if (!b) base::fatal("X25519: out of memory");
  return b;
}
void check(int ok) {
  if (ok != 1) base::fatal("X25519: big-number arithmetic failed");
}

}  // namespace

std::vector<X25519PublicKey> x25519_public_keys(base::ByteView secret_keys) {
  detail::ensure_sodium();
  // Division rounds down, so trailing bytes that do not make up a full 32-byte key are ignored.
  const std::size_t n = secret_keys.size() / x25519_key_size;
  std::vector<X25519PublicKey> out(n);
  if (n == 0) return out;
  // Only public values reach the big numbers: each key's Edwards point comes from
  // libsodium's constant-time base-point multiplication with the X25519 clamping,
  // and its Montgomery u is (1 + y) / (1 - y) mod 2^255 - 19.
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  if (!ctx) base::fatal("X25519: out of memory");
  Bn p = bn(), one = bn();
  // A new big number is zero, so setting bit 255 and subtracting 19 yields the field prime.
  check(BN_set_bit(p.get(), 255));
  check(BN_sub_word(p.get(), 19));
  check(BN_one(one.get()));
  // prefix[i] holds the product den[0] * ... * den[i] mod p. `direct` marks keys whose output is
  // already written and must not be overwritten by the conversion.
  std::vector<Bn> num(n), den(n), prefix(n);
  std::vector<bool> direct(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* secret = secret_keys.data() + i * x25519_key_size;
    std::array<std::uint8_t, 32> point{};
    num[i] = bn();
    den[i] = bn();
    prefix[i] = bn();
    // All-zero secrets are refused on the Edwards side: those take the ladder.
    if (crypto_scalarmult_ed25519_base(point.data(), secret) != 0) {
      direct[i] = true;
      crypto_scalarmult_curve25519_base(out[i].data(), secret);
      // A denominator of 1 leaves the running product unchanged. A zero or unset one would spoil
      // the inversion for the whole batch.
      check(BN_one(den[i].get()));
    } else {
      point[31] &= 0x7F;  // y alone, without the sign of x
      Bn y(BN_lebin2bn(point.data(), static_cast<int>(point.size()), nullptr));
      if (!y) base::fatal("X25519: out of memory");
      check(BN_mod_add(num[i].get(), one.get(), y.get(), p.get(), ctx.get()));
      check(BN_mod_sub(den[i].get(), one.get(), y.get(), p.get(), ctx.get()));
      if (BN_is_zero(den[i].get())) {  // the neutral point: never from a clamped scalar
        direct[i] = true;
        crypto_scalarmult_curve25519_base(out[i].data(), secret);
        check(BN_one(den[i].get()));
      }
    }
    if (i == 0) {
      if (BN_copy(prefix[i].get(), den[i].get()) == nullptr) base::fatal("X25519: out of memory");
    } else {
      check(BN_mod_mul(prefix[i].get(), prefix[i - 1].get(), den[i].get(), p.get(), ctx.get()));
    }
  }
  Bn inv = bn(), inv_i = bn(), u = bn();
  // This is the only inversion; the loop below recovers the individual inverses by multiplication.
  if (BN_mod_inverse(inv.get(), prefix[n - 1].get(), p.get(), ctx.get()) == nullptr) {
    base::fatal("X25519: batch inversion failed");
  }
  // On entry to step i, `inv` is the inverse of den[0] * ... * den[i]. Multiplying by prefix[i -
  // 1] isolates 1 / den[i], and multiplying by den[i] prepares the next step. With denominators 2
  // and 3, `inv` starts as 1/6, gives 1/6 * 2 = 1/3 for the second key, then becomes 1/6 * 3 = 1/2
  // for the first.
  for (std::size_t i = n; i-- > 0;) {
    if (i > 0) {
      check(BN_mod_mul(inv_i.get(), inv.get(), prefix[i - 1].get(), p.get(), ctx.get()));
    } else if (BN_copy(inv_i.get(), inv.get()) == nullptr) {
      base::fatal("X25519: out of memory");
    }
    check(BN_mod_mul(inv.get(), inv.get(), den[i].get(), p.get(), ctx.get()));
    // The skip comes after `inv` is updated, so the keys before this one still get the right
    // inverse.
    if (direct[i]) continue;
    check(BN_mod_mul(u.get(), num[i].get(), inv_i.get(), p.get(), ctx.get()));
    // X25519 encodes u little-endian at fixed width, so small values are padded with zeros to 32
    // bytes.
    if (BN_bn2lebinpad(u.get(), out[i].data(), static_cast<int>(out[i].size())) != 32) {
      base::fatal("X25519: u does not fit 32 bytes");
    }
  }
  return out;
}

std::expected<base::Secret<32>, std::string> x25519(
    std::span<const std::uint8_t, x25519_key_size> secret_key, base::ByteView peer_public) {
  if (peer_public.size() != x25519_key_size) {
    return std::unexpected("X25519: public key must be 32 bytes");
  }
  detail::ensure_sodium();
  base::Secret<32> shared;
  // libsodium returns nonzero when the shared result is all zeros, which a low-order peer point
  // causes.
  if (crypto_scalarmult_curve25519(shared.data(), secret_key.data(), peer_public.data()) != 0) {
    return std::unexpected("X25519: low-order public key");
  }
  return shared;
}

}  // namespace primitives
