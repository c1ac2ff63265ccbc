// PQClean's first known-answer record (NIST DRBG with entropy 00..2f), hashed as PQClean
// hashes it, against the published SHA-256. This checks the build of each implementation
// and that every random draw goes through our randombytes in the expected order. HQC-256
// is left out: its KAT uses HQC's own SHAKE-based generator, not the NIST DRBG.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"
#include "nist_drbg.hpp"
#include "primitives/pq_kems.hpp"
#include "primitives/pq_signatures.hpp"

namespace primitives {
namespace {

std::string upper_hex(base::ByteView b) {
  std::string s = base::to_hex(b);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string sha256_hex(const std::string& text) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> d;
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d.data());
  return base::to_hex(d);
}

// scheme name -> published hash, from the reference table.
std::string published_hash(std::string_view scheme) {
  std::istringstream in(base::testing::read_vector_file("pqclean-meta/nistkat-sha256.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(std::string(scheme) + "\t", 0) != 0) continue;
    std::istringstream cols(line);
    std::string col;
    for (int i = 0; i <= 6; ++i) std::getline(cols, col, '\t');
    return col;
  }
  return "";
}

// The outer generator yields the record's seed; the inner one, seeded with it, drives the
// algorithm.
std::array<std::uint8_t, 48> first_seed(testing::NistDrbg& outer) {
  std::array<std::uint8_t, 48> seed;
  outer.fill(seed);
  return seed;
}

std::array<std::uint8_t, 48> kat_entropy() {
  std::array<std::uint8_t, 48> e;
  for (std::size_t i = 0; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(i);
  return e;
}

class KemKat : public ::testing::TestWithParam<const Kem*> {};

TEST_P(KemKat, FirstRecordHash) {
  QORVAT_REQUIRE_VECTORS("pqclean-meta/nistkat-sha256.tsv");
  const Kem& kem = *GetParam();
  const std::string want = published_hash(kem.name);
  ASSERT_FALSE(want.empty()) << kem.name;

  std::string record;
  std::thread worker([&] {  // McEliece key generation wants a full thread stack
    const auto entropy = kat_entropy();
    testing::NistDrbg outer(entropy);
    const auto seed = first_seed(outer);
    testing::NistDrbg drbg(seed);
    ScopedRandomSource guard(drbg);
    const auto pair = kem_keypair(kem);
    const auto enc = kem_encapsulate(kem, pair.public_key);
    ASSERT_TRUE(enc.has_value());
    const auto ss = kem_decapsulate(kem, enc->ciphertext, pair.secret_key);
    ASSERT_TRUE(ss.has_value());
    EXPECT_EQ(*ss, enc->shared_secret);
    record = "count = 0\nseed = " + upper_hex(seed) + "\npk = " + upper_hex(pair.public_key) +
             "\nsk = " + upper_hex(pair.secret_key) + "\nct = " + upper_hex(enc->ciphertext) +
             "\nss = " + upper_hex(enc->shared_secret) + "\n";
  });
  worker.join();
  EXPECT_EQ(sha256_hex(record), want) << kem.name;
}

INSTANTIATE_TEST_SUITE_P(Nist, KemKat, ::testing::Values(&ml_kem_1024, &mceliece460896),
                         [](const auto& info) {
                           return info.param == &ml_kem_1024 ? std::string("MlKem1024")
                                                             : std::string("McEliece460896");
                         });

TEST(SignatureKat, FalconPadded512FirstRecordHash) {
  QORVAT_REQUIRE_VECTORS("pqclean-meta/nistkat-sha256.tsv");
  const SignatureScheme& s = falcon_padded_512;
  const std::string want = published_hash(s.name);
  ASSERT_FALSE(want.empty());

  const auto entropy = kat_entropy();
  testing::NistDrbg outer(entropy);
  const auto seed = first_seed(outer);
  base::Bytes msg(33);
  outer.fill(msg);
  testing::NistDrbg drbg(seed);
  ScopedRandomSource guard(drbg);
  const auto pair = signature_keypair(s);
  auto sig = sign(s, msg, pair.secret_key);
  ASSERT_TRUE(sig.has_value());
  EXPECT_TRUE(verify(s, msg, *sig, pair.public_key));
  base::Bytes sm = *sig;  // the attached form: signature, then message
  sm.insert(sm.end(), msg.begin(), msg.end());
  const std::string record = "count = 0\nseed = " + upper_hex(seed) + "\nmlen = 33\nmsg = " +
                             upper_hex(msg) + "\npk = " + upper_hex(pair.public_key) +
                             "\nsk = " + upper_hex(pair.secret_key) +
                             "\nsmlen = " + std::to_string(sm.size()) + "\nsm = " +
                             upper_hex(sm) + "\n";
  EXPECT_EQ(sha256_hex(record), want);
}

}  // namespace
}  // namespace primitives
