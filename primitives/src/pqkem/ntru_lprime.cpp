// NTRU LPRime 761 KEM (ntrulpr761): core LPR scheme, its expansion from
// seeds, the encodings and the re-encryption check with implicit rejection.

#include <array>
#include <cstring>

#include "base/secret.hpp"
#include "pqkem/hash.hpp"
#include "pqkem/ntru_lprime.hpp"
#include "primitives/random.hpp"

namespace primitives::pqkem::lpr {
namespace {

using Fq = std::int16_t;
using Small = std::int8_t;

// Fixed-size buffers that are wiped when they go out of scope.
template <class T, std::size_t N>
struct Wiped : std::array<T, N> {
  // Elements start at zero, which rq_mult_small needs, as it adds into its accumulator without
  // clearing it.
  Wiped() : std::array<T, N>{} {}
  ~Wiped() { base::wipe(this->data(), sizeof(T) * N); }
};
using FqPoly = Wiped<Fq, p>;
using SmallPoly = Wiped<Small, p>;
using Inputs = Wiped<std::int8_t, inputs_bits>;

// Shifting by q12 before and after the reduction centres the result in -q12..q12. With q = 4591,
// 3000 becomes 5295, then 704, then -1591.
Fq fq_freeze(std::int32_t x) { return static_cast<Fq>(mod_uint14(x + q12, q) - q12); }
Small f3_freeze(std::int32_t x) { return static_cast<Small>(mod_uint14(x + 1, 3) - 1); }

// h = f * g in Z_q[x]/(x^p - x - 1).
void rq_mult_small(Fq* h, const Fq* f, const Small* g) {
  // For centred f and g in {-1, 0, 1}, sums stay in the low millions even after folding, so 32
  // bits suffice and reduction can wait until the end.
  Wiped<std::int32_t, 2 * p - 1> acc;
  for (int i = 0; i < p; ++i) {
    const std::int32_t fi = f[i];
    std::int32_t* row = acc.data() + i;
    for (int j = 0; j < p; ++j) row[j] += fi * g[j];
  }
  // x^p = x + 1
  for (int i = 2 * p - 2; i >= p; --i) {
    // One pass is enough: the targets i - p and i - p + 1 are both below p, so nothing folded
    // needs folding again.
    acc[i - p] += acc[i];
    acc[i - p + 1] += acc[i];
  }
  for (int i = 0; i < p; ++i) h[i] = fq_freeze(acc[i]);
}

// Moves each coefficient to the nearest multiple of 3: 7 becomes 6 and 8 becomes 9. The centred
// range ends on multiples of 3 (2295 = 3 * 765), so results stay inside it.
void round3(Fq* out, const Fq* a) {
  for (int i = 0; i < p; ++i) out[i] = static_cast<Fq>(a[i] - f3_freeze(a[i]));
}

// Adding 16384, half of 2^15, makes the shift round to nearest. The result has to fit in four bits
// for top_encode.
std::int8_t top(Fq c) { return static_cast<std::int8_t>((tau1 * static_cast<std::int32_t>(c + tau0) + 16384) >> 15); }
// Maps a four-bit value back to an approximation of the coefficient that top() compressed;
// z_decrypt absorbs the error.
Fq right(std::int8_t t) { return fq_freeze(tau3 * static_cast<std::int32_t>(t) - tau2); }

// A short polynomial (weight w) from p 32-bit words, by sorting.
void short_fromlist(Small* out, const std::uint32_t* in) {
  Wiped<std::uint32_t, p> list;
  // The low two bits carry the coefficient and the upper bits the sort key. The first w words end
  // in 00 or 10 and become -1 or 1; the rest end in 01 and become 0. Sorting scatters them, so
  // exactly w coefficients are nonzero.
  for (int i = 0; i < w; ++i) list[i] = in[i] & ~1u;
  for (int i = w; i < p; ++i) list[i] = (in[i] & ~3u) | 1u;
  sort_uint32(list);
  for (int i = 0; i < p; ++i) out[i] = static_cast<Small>((list[i] & 3) - 1);
}

// out = first 32 bytes of SHA-512(b || in).
void hash_prefix(std::uint8_t* out, std::uint8_t b, const std::uint8_t* in, std::size_t size) {
  // The leading byte b separates the uses of the hash: 5 for hash_short, 4 for the public key, 2
  // for the confirmation, and 1 or 0 for session keys.
  base::SecretBytes x(size + 1);
  x[0] = b;
  std::memcpy(x.data() + 1, in, size);
  std::uint8_t h[64];
  sha512(h, x.data(), x.size());
  std::memcpy(out, h, hash_bytes);
  base::wipe(h, sizeof h);
}

// p little-endian words of AES-256-CTR keystream under key k.
void expand(std::uint32_t* out, const std::uint8_t* k) {
  Wiped<std::uint8_t, 4 * p> stream;
  aes256ctr_stream(stream.data(), stream.size(), k);
  for (int i = 0; i < p; ++i) {
    // The top byte is widened before its shift because it would otherwise be shifted as an int,
    // into the sign bit.
    out[i] = stream[4 * i] | (stream[4 * i + 1] << 8) | (stream[4 * i + 2] << 16) |
             (static_cast<std::uint32_t>(stream[4 * i + 3]) << 24);
  }
}

// Expands the public seed into G, with coefficients centred by subtracting q12. Key generation and
// encryption both rebuild the same G, so the public key carries just the seed.
void generator(Fq* g, const std::uint8_t* seed) {
  Wiped<std::uint32_t, p> list;
  expand(list.data(), seed);
  for (int i = 0; i < p; ++i) {
    std::uint32_t quotient = 0;
    std::uint16_t remainder = 0;
    divmod_uint14(quotient, remainder, list[i], q);
    g[i] = static_cast<Fq>(remainder - q12);
  }
}

void inputs_encode(std::uint8_t* s, const Inputs& r) {
  // Bits are ORed in below, so the buffer must start at zero. Bit 10 lands in byte 1 at position
  // 2.
  std::memset(s, 0, inputs_bytes);
  for (std::size_t i = 0; i < inputs_bits; ++i) s[i >> 3] = static_cast<std::uint8_t>(s[i >> 3] | (r[i] << (i & 7)));
}

// Derives the short polynomial b from r alone. This determinism lets decaps repeat an encryption
// exactly.
void hash_short(Small* out, const Inputs& r) {
  std::uint8_t s[inputs_bytes], h[hash_bytes];
  inputs_encode(s, r);
  hash_prefix(h, 5, s, sizeof s);
  Wiped<std::uint32_t, p> list;
  expand(list.data(), h);
  short_fromlist(out, list.data());
  base::wipe(s, sizeof s);
  base::wipe(h, sizeof h);
}

// Stores each coefficient plus one in two bits, lowest first: 1, 0, -1, 1 gives 2 + 4 + 0 + 128 =
// 134. As p is one more than a multiple of 4, the last coefficient gets a byte to itself.
void small_encode(std::uint8_t* s, const Small* f) {
  static_assert(p % 4 == 1);
  for (int i = 0; i < p / 4; ++i) {
    int x = f[4 * i] + 1;
    x += (f[4 * i + 1] + 1) << 2;
    x += (f[4 * i + 2] + 1) << 4;
    x += (f[4 * i + 3] + 1) << 6;
    s[i] = static_cast<std::uint8_t>(x);
  }
  s[p / 4] = static_cast<std::uint8_t>(f[p - 1] + 1);
}

void small_decode(Small* f, const std::uint8_t* s) {
  for (int i = 0; i < p / 4; ++i) {
    unsigned x = s[i];
    for (int j = 0; j < 4; ++j, x >>= 2) f[4 * i + j] = static_cast<Small>(static_cast<int>(x & 3) - 1);
  }
  f[p - 1] = static_cast<Small>(static_cast<int>(s[p / 4] & 3) - 1);
}

// The number of multiples of 3 in the centred range: 1531 for q = 4591.
constexpr std::uint16_t rounded_modulus = (q + 2) / 3;

void rounded_encode(std::uint8_t* s, const Fq* r) {
  Wiped<std::uint16_t, p> values;
  Wiped<std::uint16_t, p> moduli;
  // Multiplying by 10923 and shifting by 15 divides by 3, exactly for the multiples of 3 that
  // round3 yields: 6 becomes 2301, then 767. rounded_decode reverses it as 767 * 3 - 2295 = 6.
  for (int i = 0; i < p; ++i) values[i] = static_cast<std::uint16_t>(((r[i] + q12) * 10923) >> 15);
  moduli.fill(rounded_modulus);
  encode(s, values, moduli);
}

void rounded_decode(Fq* r, const std::uint8_t* s) {
  Wiped<std::uint16_t, p> values;
  Wiped<std::uint16_t, p> moduli;
  moduli.fill(rounded_modulus);
  decode(values, s, moduli);
  for (int i = 0; i < p; ++i) r[i] = static_cast<Fq>(values[i] * 3 - q12);
}

void top_encode(std::uint8_t* s, const std::int8_t* t) {
  // The even-indexed value takes the low half of the byte: 3 and 10 give 163.
  for (std::size_t i = 0; i < top_bytes; ++i) s[i] = static_cast<std::uint8_t>(t[2 * i] + (t[2 * i + 1] << 4));
}

void top_decode(std::int8_t* t, const std::uint8_t* s) {
  for (std::size_t i = 0; i < top_bytes; ++i) {
    t[2 * i] = static_cast<std::int8_t>(s[i] & 15);
    t[2 * i + 1] = static_cast<std::int8_t>(s[i] >> 4);
  }
}

// c = ZEncrypt(r, pk): B = Round(b G), T = Top(b A + r q/2), b = HashShort(r).
void z_encrypt(std::uint8_t* c, const Inputs& r, const std::uint8_t* pk) {
  FqPoly a, g, bg, ba, big_b;
  SmallPoly b;
  Wiped<std::int8_t, inputs_bits> t;
  rounded_decode(a.data(), pk + seed_bytes);
  generator(g.data(), pk);
  hash_short(b.data(), r);
  rq_mult_small(bg.data(), g.data(), b.data());
  round3(big_b.data(), bg.data());
  rq_mult_small(ba.data(), a.data(), b.data());
  // A set bit moves its coefficient by q12, about half of q, far enough to survive the rounding.
  // Only the first inputs_bits coefficients of b * A carry message bits.
  for (std::size_t i = 0; i < inputs_bits; ++i) t[i] = top(fq_freeze(ba[i] + r[i] * q12));
  rounded_encode(c, big_b.data());
  top_encode(c + rounded_bytes, t.data());
}

// r = ZDecrypt(c, sk)
void z_decrypt(Inputs& r, const std::uint8_t* c, const std::uint8_t* sk) {
  SmallPoly a;
  FqPoly big_b, ab;
  Wiped<std::int8_t, inputs_bits> t;
  small_decode(a.data(), sk);
  rounded_decode(big_b.data(), c);
  top_decode(t.data(), c + rounded_bytes);
  rq_mult_small(ab.data(), big_b.data(), a.data());
  for (std::size_t i = 0; i < inputs_bits; ++i) {
    // Both b * A and a * B approximate a * b * G, so the difference is small noise, plus q12 for a
    // set bit. The offset keeps a clear bit positive and wraps a set one to negative: without
    // noise and with w = 250, they give 1001 and 2295 + 1001 - 4591 = -1295.
    const Fq v = fq_freeze(right(t[i]) - ab[i] + 4 * w + 1);
    r[i] = static_cast<std::int8_t>(static_cast<std::uint16_t>(v) >> 15);  // 1 iff negative
  }
}

// Ciphertext plus confirmation hash for r; r_enc gets the 32-byte encoding of r.
void hide(std::uint8_t* c, std::uint8_t* r_enc, const Inputs& r, const std::uint8_t* pk,
          const std::uint8_t* cache) {
  // Depends only on r, pk and cache, so encaps and decaps get identical bytes for the same r.
  // cache must be the prefix-4 hash of pk.
  inputs_encode(r_enc, r);
  z_encrypt(c, r, pk);
  std::uint8_t x[inputs_bytes + hash_bytes];
  std::memcpy(x, r_enc, inputs_bytes);
  std::memcpy(x + inputs_bytes, cache, hash_bytes);
  hash_prefix(c + rounded_bytes + top_bytes, 2, x, sizeof x);
  base::wipe(x, sizeof x);
}

// k = Hash_b(r_enc || c)
void hash_session(std::uint8_t* k, std::uint8_t b, const std::uint8_t* r_enc, const std::uint8_t* c) {
  base::SecretBytes x(inputs_bytes + ciphertext_bytes);
  std::memcpy(x.data(), r_enc, inputs_bytes);
  std::memcpy(x.data() + inputs_bytes, c, ciphertext_bytes);
  hash_prefix(k, b, x.data(), x.size());
}

}  // namespace

void keypair(std::uint8_t* pk, std::uint8_t* sk) {
  // The draws run in a fixed order: seed, the words for a, then rho. Reordering them changes the
  // keys produced from an installed source.
  draw_random({pk, seed_bytes});
  FqPoly g, ag, a_pub;
  SmallPoly a;
  generator(g.data(), pk);
  // Short_random. The reference generator draws one 4-byte word per call, which
  // fixes the known-answer stream of an installed source; the OS gives the same
  // distribution in one call.
  Wiped<std::uint8_t, 4 * p> words;
  if (random_source_installed()) {
    for (int i = 0; i < p; ++i) draw_random(std::span(words).subspan(4 * i, 4));
  } else {
    draw_random(words);
  }
  Wiped<std::uint32_t, p> list;
  for (int i = 0; i < p; ++i) {
    list[i] = words[4 * i] | (words[4 * i + 1] << 8) | (words[4 * i + 2] << 16) |
              (static_cast<std::uint32_t>(words[4 * i + 3]) << 24);
  }
  short_fromlist(a.data(), list.data());
  rq_mult_small(ag.data(), g.data(), a.data());
  round3(a_pub.data(), ag.data());
  rounded_encode(pk + seed_bytes, a_pub.data());

  small_encode(sk, a.data());
  std::uint8_t* rest = sk + small_bytes;
  // The secret key is laid out as a, the public key, rho and the hash of the public key; decaps
  // finds the parts by the same offsets. pk must be complete by now, since it is copied here and
  // hashed below.
  std::memcpy(rest, pk, public_key_bytes);
  rest += public_key_bytes;
  draw_random({rest, inputs_bytes});  // rho, the rejection input
  rest += inputs_bytes;
  hash_prefix(rest, 4, pk, public_key_bytes);
}

void encaps(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  std::uint8_t cache[hash_bytes];
  hash_prefix(cache, 4, pk, public_key_bytes);
  std::uint8_t s[inputs_bytes];
  draw_random(s);
  Inputs r;
  // Unpacks one bit per entry, in the bit order inputs_encode packs them.
  for (std::size_t i = 0; i < inputs_bits; ++i) r[i] = static_cast<std::int8_t>(1 & (s[i >> 3] >> (i & 7)));
  std::uint8_t r_enc[inputs_bytes];
  hide(ct, r_enc, r, pk, cache);
  hash_session(ss, 1, r_enc, ct);
  base::wipe(s, sizeof s);
  base::wipe(r_enc, sizeof r_enc);
}

void decaps(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  const std::uint8_t* pk = sk + small_bytes;
  const std::uint8_t* rho = pk + public_key_bytes;
  const std::uint8_t* cache = rho + inputs_bytes;
  Inputs r;
  z_decrypt(r, ct, sk);
  std::uint8_t r_enc[inputs_bytes];
  Wiped<std::uint8_t, ciphertext_bytes> cnew;
  hide(cnew.data(), r_enc, r, pk, cache);

  std::uint16_t differ = 0;
  // Differences are gathered over the full length with no early exit, so the time does not show
  // where a mismatch lies. The result stays within 0..255, so subtracting 1 goes negative for 0
  // alone: 0 gives mask 0, and 5 gives mask -1.
  for (std::size_t i = 0; i < ciphertext_bytes; ++i) differ |= static_cast<std::uint16_t>(ct[i] ^ cnew[i]);
  // 0 when the ciphertext re-encrypts exactly, else -1 (all bits).
  const int mask = (1 & ((static_cast<int>(differ) - 1) >> 8)) - 1;
  for (std::size_t i = 0; i < inputs_bytes; ++i) {
    // Mask 0 keeps r_enc, while -1 replaces it with rho, without branching on the outcome.
    r_enc[i] = static_cast<std::uint8_t>(r_enc[i] ^ (mask & (r_enc[i] ^ rho[i])));
  }
  // A match uses prefix 1 and yields the key encaps computed. A mismatch uses prefix 0 with rho,
  // so the caller gets an unrelated key and no error.
  hash_session(ss, static_cast<std::uint8_t>(1 + mask), r_enc, ct);
  base::wipe(r_enc, sizeof r_enc);
}

}  // namespace primitives::pqkem::lpr
