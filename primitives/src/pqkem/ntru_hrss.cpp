// NTRU-HRSS-701 KEM: the one-way CPA scheme and its implicit-rejection wrapper.

#include <cstring>

#include "pqkem/hash.hpp"
#include "pqkem/ntru_hrss.hpp"
#include "primitives/random.hpp"

namespace primitives::pqkem::hrss {
namespace {

void owcpa_keypair(std::uint8_t* pk, std::uint8_t* sk, const std::uint8_t* seed) {
  Poly f, g, f_inv3, gf, gf_inv, tmp, h;
  sample_iid_plus(f, seed);
  sample_iid_plus(g, seed + sample_iid_bytes);

  s3_inv(f_inv3, f);
  s3_tobytes(sk, f);
  s3_tobytes(sk + trinary_bytes, f_inv3);

  z3_to_zq(f);
  z3_to_zq(g);
  // g = 3 * (x - 1) * g
  for (std::size_t i = n - 1; i > 0; --i) g[i] = static_cast<std::uint16_t>(3 * (g[i - 1] - g[i]));
  g[0] = static_cast<std::uint16_t>(0u - 3u * g[0]);

  rq_mul(gf, g, f);
  rq_inv(gf_inv, gf);

  rq_mul(tmp, gf_inv, f);
  sq_mul(h, tmp, f);  // h^-1
  sq_tobytes(sk + 2 * trinary_bytes, h);

  rq_mul(tmp, gf_inv, g);
  rq_mul(h, tmp, g);
  sq_tobytes(pk, h);
}

void owcpa_enc(std::uint8_t* ct, const Poly& r, const Poly& m, const std::uint8_t* pk) {
  Poly h, c, lifted;
  rq_sum_zero_frombytes(h, pk);
  rq_mul(c, r, h);
  lift(lifted, m);
  for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<std::uint16_t>(c[i] + lifted[i]);
  sq_tobytes(ct, c);
}

// 1 when any padding bit of the last ciphertext byte is set.
int check_ciphertext(const std::uint8_t* ct) {
  std::uint32_t t = ct[ciphertext_bytes - 1];
  t &= 0xffu << (8 - ((logq * pack_deg) & 7));
  return static_cast<int>(1 & ((~t + 1) >> 31));
}

// 1 unless r has coefficients in {0, 1, q - 1} and r[n-1] = 0.
int check_r(const Poly& r) {
  std::uint32_t t = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::uint32_t c = r[i] & (q - 1);
    t |= (c + 1) & (q - 4);  // 0 iff c in {q-1, 0, 1, 2}
    t |= (c + 2) & 4;        // 4 iff c = 2
  }
  t |= r[n - 1];
  return static_cast<int>(1 & ((~t + 1) >> 31));
}

// Recovers r || m (packed) from a ciphertext; returns 1 when the ciphertext is
// not a valid encryption of it.
int owcpa_dec(std::uint8_t* rm, const std::uint8_t* ct, const std::uint8_t* sk) {
  Poly c, f, cf, mf, f_inv3, m, lifted, b, h_inv, r;
  rq_sum_zero_frombytes(c, ct);
  s3_frombytes(f, sk);
  z3_to_zq(f);
  rq_mul(cf, c, f);
  rq_to_s3(mf, cf);

  s3_frombytes(f_inv3, sk + trinary_bytes);
  s3_mul(m, mf, f_inv3);
  s3_tobytes(rm + trinary_bytes, m);

  int fail = check_ciphertext(ct);
  // b = c - lift(m); r = b / h mod (q, Phi_n). With c(1) = 0 by construction,
  // r being trinary with r[n-1] = 0 is equivalent to c re-encrypting exactly.
  lift(lifted, m);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint16_t>(c[i] - lifted[i]);
  sq_frombytes(h_inv, sk + 2 * trinary_bytes);
  sq_mul(r, b, h_inv);
  fail |= check_r(r);

  trinary_zq_to_z3(r);
  s3_tobytes(rm, r);
  return fail;
}

}  // namespace

void keypair(std::uint8_t* pk, std::uint8_t* sk) {
  base::SecretBytes seed(sample_fg_bytes);
  draw_random(seed);
  owcpa_keypair(pk, sk, seed.data());
  draw_random({sk + owcpa_secret_key_bytes, prf_key_bytes});
}

void encaps(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  base::SecretBytes seed(sample_rm_bytes);
  draw_random(seed);
  Poly r, m;
  sample_iid(r, seed.data());
  sample_iid(m, seed.data() + sample_iid_bytes);
  base::SecretBytes rm(message_bytes);
  s3_tobytes(rm.data(), r);
  s3_tobytes(rm.data() + trinary_bytes, m);
  sha3_256(ss, rm.data(), rm.size());
  z3_to_zq(r);
  owcpa_enc(ct, r, m, pk);
}

void decaps(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  base::SecretBytes rm(message_bytes);
  const int fail = owcpa_dec(rm.data(), ct, sk);
  sha3_256(ss, rm.data(), rm.size());

  // The rejection secret: SHA3-256(prf key || ciphertext).
  base::SecretBytes prf_in(prf_key_bytes + ciphertext_bytes);
  std::memcpy(prf_in.data(), sk + owcpa_secret_key_bytes, prf_key_bytes);
  std::memcpy(prf_in.data() + prf_key_bytes, ct, ciphertext_bytes);
  std::uint8_t reject[shared_secret_bytes];
  sha3_256(reject, prf_in.data(), prf_in.size());
  const auto mask = static_cast<std::uint8_t>(0u - static_cast<unsigned>(fail));
  for (std::size_t i = 0; i < shared_secret_bytes; ++i) {
    ss[i] = static_cast<std::uint8_t>(ss[i] ^ (mask & (ss[i] ^ reject[i])));
  }
  base::wipe(reject, sizeof reject);
}

}  // namespace primitives::pqkem::hrss
