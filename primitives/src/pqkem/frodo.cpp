// FrodoKEM-976/1344-SHAKE, salted form: sampling, encodings and the KEM.

#include "pqkem/frodo.hpp"

#include <cstring>

#include "pqkem/hash.hpp"
#include "primitives/random.hpp"

namespace primitives::pqkem::frodo {
namespace {

constexpr std::uint8_t domain_keygen = 0x5F;
constexpr std::uint8_t domain_encaps = 0x96;

// Little-endian 16-bit words from SHAKE output.
void load_le(std::uint16_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  }
}

// Expands 0x96 || seedSE into the uniform words of S', E' and E''.
Matrix expand_se(const Params& p, std::uint8_t domain, const std::uint8_t* seed_se,
                 std::size_t words) {
  // The leading byte is the caller's domain, 0x5F for key generation and 0x96 for encryption, so
  // equal seeds still expand to unrelated words in the two uses.
  base::SecretBytes input(1 + p.seed_se_bytes());
  input[0] = domain;
  std::memcpy(input.data() + 1, seed_se, p.seed_se_bytes());
  base::SecretBytes bytes(2 * words);
  shake256(bytes.data(), bytes.size(), input.data(), input.size());
  Matrix out(words);
  load_le(out.data(), bytes.data(), words);
  return out;
}

// 0 when equal, 0xFFFF otherwise, without branching on the contents.
std::uint16_t differ_mask(const std::uint16_t* a, const std::uint16_t* b, std::size_t count) {
  std::uint16_t acc = 0;
  for (std::size_t i = 0; i < count; ++i) acc |= static_cast<std::uint16_t>(a[i] ^ b[i]);
  // Adding 0xFFFF carries into bit 16 for any non-zero acc: 0 gives 0xFFFF >> 16 = 0, while 1
  // gives 0x10000 >> 16 = 1.
  std::uint32_t nonzero = (static_cast<std::uint32_t>(acc) + 0xFFFFu) >> 16;  // 1 iff acc != 0
  return static_cast<std::uint16_t>(0u - nonzero);
}

}  // namespace

// Bit 0 of each word is the sign and the upper 15 bits pick the magnitude, which is the number of
// table entries below them. With frodo976, 12001 splits into prnd 6000 and sign 1; only 5638 is
// below 6000, so the value is 1 and the result is -1, stored as 0xFFFF.
void sample(const Params& p, std::uint16_t* s, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t prnd = s[i] >> 1;
    const std::uint16_t sign = s[i] & 1;
    std::uint16_t value = 0;
    // The whole table is scanned for every sample, so the time does not depend on the secret
    // value. The last entry, 32767, is left out because a 15-bit prnd cannot exceed it.
    for (std::size_t j = 0; j + 1 < p.cdf_size; ++j) {
      // Both operands are below 2^15, so the top bit of the wrapped difference is set exactly when
      // prnd > cdf[j].
      value = static_cast<std::uint16_t>(value + (static_cast<std::uint16_t>(p.cdf[j] - prnd) >> 15));
    }
    // Negates without a branch: sign 1 flips all bits and adds one, sign 0 leaves the value alone.
    s[i] = static_cast<std::uint16_t>((static_cast<std::uint16_t>(0u - sign) ^ value) + sign);
  }
}

// Each group of b bytes holds eight b-bit values, lowest bits first, and each value lands in the
// top b bits of an entry. With b = 3, the value 5 becomes 5 << 13 = 0xA000, leaving the low 13
// bits as room for noise.
void key_encode(const Params& p, std::uint16_t* out, const std::uint8_t* in) {
  const unsigned b = p.extracted_bits;
  const std::uint64_t mask = (std::uint64_t{1} << b) - 1;
  for (std::size_t i = 0; i < nbar * nbar / 8; ++i) {
    std::uint64_t word = 0;
    for (unsigned j = 0; j < b; ++j) word |= std::uint64_t{in[i * b + j]} << (8 * j);
    for (std::size_t j = 0; j < 8; ++j) {
      *out++ = static_cast<std::uint16_t>((word & mask) << (16 - b));
      word >>= b;
    }
  }
}

// Undoes key_encode as long as the noise in an entry stays from -2^(15-b) to just below 2^(15-b).
// With b = 3, 0xA000 + 4000 = 44960; adding 4096 and shifting right by 13 gives 5 again.
void key_decode(const Params& p, std::uint8_t* out, const std::uint16_t* in) {
  const unsigned b = p.extracted_bits;
  // Rounding can carry past the top value: with b = 3, an entry of 65000 rounds to 8, and the mask
  // turns it into 0, as arithmetic modulo q requires.
  const std::uint16_t mask = static_cast<std::uint16_t>((1u << b) - 1);
  for (std::size_t i = 0; i < nbar * nbar / 8; ++i) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      // Round to the nearest multiple of q / 2^B.
      auto t = static_cast<std::uint16_t>((static_cast<std::uint32_t>(*in++) + (1u << (15 - b))) >> (16 - b));
      word |= std::uint64_t{static_cast<std::uint16_t>(t & mask)} << (b * j);
    }
    for (unsigned j = 0; j < b; ++j) out[i * b + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
}

void pack(std::uint8_t* out, const std::uint16_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(in[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(in[i]);
  }
}

void unpack(std::uint16_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint16_t>((in[2 * i] << 8) | in[2 * i + 1]);
  }
}

void keypair(const Params& p, std::uint8_t* pk, std::uint8_t* sk) {
  const std::size_t n = p.n;
  // s || seedSE || z
  base::SecretBytes randomness(p.sec_bytes + p.seed_se_bytes() + seed_a_bytes);
  draw_random(randomness);
  const std::uint8_t* rand_s = randomness.data();
  const std::uint8_t* seed_se = rand_s + p.sec_bytes;
  const std::uint8_t* z = seed_se + p.seed_se_bytes();

  std::uint8_t* seed_a = pk;
  // The seed of A is public, so it is a hash of z and the raw random bytes stay out of the public
  // key.
  shake256(seed_a, seed_a_bytes, z, seed_a_bytes);

  // One expansion supplies S transposed and then E. The order is part of the key derivation:
  // swapping the halves would give another key for the same seed.
  Matrix se = expand_se(p, domain_keygen, seed_se, 2 * n * nbar);
  std::uint16_t* s_t = se.data();
  std::uint16_t* e = s_t + n * nbar;
  sample(p, s_t, n * nbar);
  sample(p, e, n * nbar);
  Matrix b(n * nbar);
  mul_add_as_plus_e(p, b.data(), s_t, e, seed_a);
  pack(pk + seed_a_bytes, b.data(), n * nbar);

  // The secret key is laid out as s || pk || S transposed || pkh, and decaps finds the parts by
  // the same offsets.
  std::uint8_t* out = sk;
  std::memcpy(out, rand_s, p.sec_bytes);
  out += p.sec_bytes;
  std::memcpy(out, pk, p.public_key_bytes());
  out += p.public_key_bytes();
  // S is stored low byte first, unlike the big-endian pack used for public matrices; decaps reads
  // it back with load_le.
  for (std::size_t i = 0; i < n * nbar; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(s_t[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(s_t[i] >> 8);
  }
  out += p.matrix_bytes();
  shake256(out, p.sec_bytes, pk, p.public_key_bytes());
}

namespace {

// Shared by encapsulation and the re-encryption in decapsulation: from
// pkh || mu || salt derive seedSE || k, then B' (nbar x n) and C (nbar x nbar).
void encrypt(const Params& p, const std::uint8_t* pk, const std::uint8_t* g2_in,
             std::uint16_t* bp, std::uint16_t* c, std::uint8_t* k) {
  const std::size_t n = p.n;
  const std::uint8_t* mu = g2_in + p.sec_bytes;
  base::SecretBytes g2_out(p.seed_se_bytes() + p.sec_bytes);
  // Everything random in the encryption follows from this hash, which is what lets decapsulation
  // repeat it exactly from a recovered mu.
  shake256(g2_out.data(), g2_out.size(), g2_in, 2 * p.sec_bytes + p.salt_bytes());
  std::memcpy(k, g2_out.data() + p.seed_se_bytes(), p.sec_bytes);

  Matrix se = expand_se(p, domain_encaps, g2_out.data(), (2 * n + nbar) * nbar);
  std::uint16_t* sp = se.data();
  std::uint16_t* ep = sp + n * nbar;
  std::uint16_t* epp = ep + n * nbar;
  sample(p, se.data(), se.size());
  // pk can stand in for seed_a because the public key begins with those 16 bytes.
  mul_add_sa_plus_e(p, bp, sp, ep, pk);

  std::vector<std::uint16_t> b(n * nbar);
  unpack(b.data(), pk + seed_a_bytes, n * nbar);
  Matrix v(nbar * nbar);
  mul_add_sb_plus_e(p, v.data(), b.data(), sp, epp);
  // c first holds the encoded message, then V is added to it modulo 2^16.
  key_encode(p, c, mu);
  for (std::size_t i = 0; i < nbar * nbar; ++i) c[i] = static_cast<std::uint16_t>(c[i] + v[i]);
}

}  // namespace

void encaps(const Params& p, std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  const std::size_t n = p.n;
  // pkh || mu || salt
  base::SecretBytes g2_in(2 * p.sec_bytes + p.salt_bytes());
  shake256(g2_in.data(), p.sec_bytes, pk, p.public_key_bytes());
  // Fills mu and salt in one draw, leaving the key hash in front of them untouched; for frodo976
  // that is 24 + 48 = 72 bytes.
  draw_random(std::span(g2_in).subspan(p.sec_bytes, p.sec_bytes + p.salt_bytes()));

  std::vector<std::uint16_t> bp(n * nbar);
  std::vector<std::uint16_t> c(nbar * nbar);
  base::SecretBytes f_in(p.ciphertext_bytes() + p.sec_bytes);  // ct || k
  // k is written straight into the tail of f_in, behind the space kept for the ciphertext.
  encrypt(p, pk, g2_in.data(), bp.data(), c.data(), f_in.data() + p.ciphertext_bytes());

  pack(ct, bp.data(), n * nbar);
  pack(ct + p.matrix_bytes(), c.data(), nbar * nbar);
  // The salt travels in the clear, since decapsulation needs it to rebuild the same hash input.
  std::memcpy(ct + p.matrix_bytes() + 2 * nbar * nbar, g2_in.data() + 2 * p.sec_bytes, p.salt_bytes());
  // The ciphertext must be complete, salt included, before it is copied into the hash input.
  std::memcpy(f_in.data(), ct, p.ciphertext_bytes());
  shake256(ss, p.sec_bytes, f_in.data(), f_in.size());
}

void decaps(const Params& p, std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  const std::size_t n = p.n;
  const std::uint8_t* sk_s = sk;
  const std::uint8_t* pk = sk_s + p.sec_bytes;
  const std::uint8_t* sk_st = pk + p.public_key_bytes();
  const std::uint8_t* sk_pkh = sk_st + p.matrix_bytes();
  const std::uint8_t* salt = ct + p.matrix_bytes() + 2 * nbar * nbar;

  Matrix s_t(n * nbar);
  load_le(s_t.data(), sk_st, n * nbar);
  std::vector<std::uint16_t> bp(n * nbar);
  std::vector<std::uint16_t> c(nbar * nbar);
  unpack(bp.data(), ct, n * nbar);
  unpack(c.data(), ct + p.matrix_bytes(), nbar * nbar);

  // mu' = decode(C - B'S)
  Matrix w(nbar * nbar);
  mul_bs(p, w.data(), bp.data(), s_t.data());
  // What remains is the encoded message plus small noise, which key_decode rounds away.
  for (std::size_t i = 0; i < nbar * nbar; ++i) w[i] = static_cast<std::uint16_t>(c[i] - w[i]);
  base::SecretBytes g2_in(2 * p.sec_bytes + p.salt_bytes());  // pkh || mu' || salt
  // The key hash comes from the secret key, where keypair stored it, so it need not be computed
  // again.
  std::memcpy(g2_in.data(), sk_pkh, p.sec_bytes);
  key_decode(p, g2_in.data() + p.sec_bytes, w.data());
  std::memcpy(g2_in.data() + 2 * p.sec_bytes, salt, p.salt_bytes());

  Matrix bpp(n * nbar);
  Matrix cc(nbar * nbar);
  base::SecretBytes k_prime(p.sec_bytes);
  encrypt(p, pk, g2_in.data(), bpp.data(), cc.data(), k_prime.data());

  // ss = F(ct || k') when the ciphertext re-encrypts exactly, else F(ct || s).
  const std::uint16_t differ =
      differ_mask(bp.data(), bpp.data(), bp.size()) | differ_mask(c.data(), cc.data(), c.size());
  // The mask is 0x00 or 0xFF. In the loop below, 0x00 keeps k' and 0xFF turns k' ^ (k' ^ s) into
  // s, with the same operations in both cases, so timing does not reveal a rejection.
  const auto select_s = static_cast<std::uint8_t>(differ);
  base::SecretBytes f_in(p.ciphertext_bytes() + p.sec_bytes);
  std::memcpy(f_in.data(), ct, p.ciphertext_bytes());
  for (std::size_t i = 0; i < p.sec_bytes; ++i) {
    f_in[p.ciphertext_bytes() + i] =
        static_cast<std::uint8_t>(k_prime[i] ^ (select_s & (k_prime[i] ^ sk_s[i])));
  }
  shake256(ss, p.sec_bytes, f_in.data(), f_in.size());
}

}  // namespace primitives::pqkem::frodo
