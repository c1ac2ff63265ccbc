// Behaviour of our own KEMs beyond the known answers: implicit rejection of
// altered or malformed ciphertexts, and the constant-time sorter of ntrulpr761.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "nist_drbg.hpp"
#include "pqkem/ntru_lprime.hpp"
#include "primitives/frodokem.hpp"
#include "primitives/ntru_hrss.hpp"
#include "primitives/ntru_lprime.hpp"

namespace primitives {
namespace {

// The secret each KEM derives when it rejects a ciphertext, computed here from
// the secret key's stored rejection value and the ciphertext.
using RejectionSecret = base::Bytes (*)(const Kem&, base::ByteView sk, base::ByteView ct);

base::Bytes digest(const char* name, std::size_t out_size, base::ByteView a, base::ByteView b) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  base::Bytes out(std::max<std::size_t>(out_size, EVP_MD_get_size(md)));
  bool ok = EVP_DigestInit_ex2(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, a.data(), a.size()) == 1 &&
            EVP_DigestUpdate(ctx, b.data(), b.size()) == 1;
  ok = ok && ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0
                  ? EVP_DigestFinalXOF(ctx, out.data(), out_size) == 1
                  : EVP_DigestFinal_ex(ctx, out.data(), nullptr) == 1);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  EXPECT_TRUE(ok);
  out.resize(out_size);
  return out;
}

// FrodoKEM: SHAKE256(ct || s), s leading the secret key.
base::Bytes frodo_rejection(const Kem& kem, base::ByteView sk, base::ByteView ct) {
  return digest("SHAKE256", kem.shared_secret_size, ct, sk.first(kem.shared_secret_size));
}
// NTRU-HRSS: SHA3-256(prf key || ct), the key ending the secret key.
base::Bytes hrss_rejection(const Kem&, base::ByteView sk, base::ByteView ct) {
  return digest("SHA3-256", 32, sk.last(32), ct);
}
// ntrulpr761: SHA-512(0 || rho || ct) cut to 32 bytes; rho follows the key pair in sk.
base::Bytes lpr_rejection(const Kem& kem, base::ByteView sk, base::ByteView ct) {
  base::Bytes prefixed{0};
  const auto rho = sk.subspan(191 + kem.public_key_size, 32);
  prefixed.insert(prefixed.end(), rho.begin(), rho.end());
  return digest("SHA512", 32, prefixed, ct);
}

struct RejectionCase {
  const Kem* kem;
  RejectionSecret rejection;
};

class OwnKemRejection : public ::testing::TestWithParam<RejectionCase> {};

// Altered and malformed ciphertexts never crash and yield exactly the KEM's
// rejection secret for that ciphertext, unlike the real one.
TEST_P(OwnKemRejection, AlteredCiphertextsGiveTheRejectionSecret) {
  const Kem& kem = *GetParam().kem;
  std::array<std::uint8_t, 48> seed{};
  seed[0] = 0x42;
  testing::NistDrbg drbg(seed);
  ScopedRandomSource guard(drbg);
  const auto pair = kem_keypair(kem);
  const auto enc = kem_encapsulate(kem, pair.public_key);
  ASSERT_TRUE(enc.has_value()) << enc.error();
  const base::Bytes genuine(enc->shared_secret.begin(), enc->shared_secret.end());
  // The formula must not also describe the genuine secret.
  ASSERT_NE(GetParam().rejection(kem, pair.secret_key, enc->ciphertext), genuine);

  std::vector<base::Bytes> ciphertexts;
  const std::size_t last = kem.ciphertext_size - 1;
  // First byte, middle byte, last byte (for NTRU-HRSS its top bit is padding).
  for (auto [index, mask] : {std::pair<std::size_t, std::uint8_t>{0, 0x01},
                             {kem.ciphertext_size / 2, 0x80}, {last, 0x01}, {last, 0x80}}) {
    auto ct = enc->ciphertext;
    ct[index] ^= mask;
    ciphertexts.push_back(ct);
  }
  // Not an encoding any encapsulation makes. (All zeros is not a rejection case
  // for NTRU-HRSS: it is the honest encryption of r = m = 0.)
  ciphertexts.emplace_back(kem.ciphertext_size, 0xFF);

  for (std::size_t i = 0; i < ciphertexts.size(); ++i) {
    const auto secret = kem_decapsulate(kem, ciphertexts[i], pair.secret_key);
    ASSERT_TRUE(secret.has_value());
    const base::Bytes got(secret->begin(), secret->end());
    EXPECT_NE(got, genuine) << "case " << i;
    EXPECT_EQ(got, GetParam().rejection(kem, pair.secret_key, ciphertexts[i])) << "case " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Own, OwnKemRejection,
                         ::testing::Values(RejectionCase{&frodokem_976_shake, frodo_rejection},
                                           RejectionCase{&frodokem_1344_shake, frodo_rejection},
                                           RejectionCase{&ntru_hrss_701, hrss_rejection},
                                           RejectionCase{&ntrulpr761, lpr_rejection}),
                         [](const auto& info) {
                           std::string n(info.param.kem->name);
                           for (auto& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(NtruLprSort, AgreesWithStdSort) {
  std::mt19937 rng(5);
  for (std::size_t size : {1u, 2u, 3u, 17u, 761u, 1024u}) {
    for (std::uint32_t range : {4u, 0xFFFFFFFFu}) {  // many duplicates, then few
      std::vector<std::uint32_t> values(size);
      for (auto& v : values) v = range == 4 ? rng() % 4 : rng();
      values[size / 2] = 0xFFFFFFFFu;  // equals the padding value
      values[0] = 0;
      auto expected = values;
      std::sort(expected.begin(), expected.end());
      pqkem::lpr::sort_uint32(values);
      EXPECT_EQ(values, expected) << "size " << size << " range " << range;
    }
  }
}

}  // namespace
}  // namespace primitives
