/*
 * Checks SLH-DSA against NIST's ACVP vectors and then against its own rules for framing, lengths
 * and key layout. The vector tests join prompt.json, which holds the inputs, to
 * expectedResults.json by tcId, and count the cases so that a shortened file cannot pass
 * unnoticed. Most later tests share one key pair and one signature, created on first use and kept
 * constant, and alter copies of them. The last test goes through the generic keypair, sign and
 * verify calls, where seeds come from the installed random source in a fixed order.
 */
#include "primitives/slh_dsa.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"
#include "primitives/chacha12.hpp"
#include "primitives/random.hpp"

namespace primitives {
namespace {

using base::testing::hex;

const std::string kDir = "slh-dsa/";

SlhDsaSecretKey secret_key_from(const base::Bytes& bytes) {
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A wrong length is
  // recorded as a failure, and the min below keeps the copy within both buffers.
  EXPECT_EQ(bytes.size(), kSlhDsaSecretKeySize);
  SlhDsaSecretKey sk;
  std::copy_n(bytes.begin(), std::min(bytes.size(), sk.size()), sk.data());
  return sk;
}

SlhDsaSeed seed_of(const base::Bytes& bytes) {
  EXPECT_EQ(bytes.size(), kSlhDsaSeedSize);
  return SlhDsaSeed(bytes.data(), kSlhDsaSeedSize);
}

// Finds the test with `tc_id` in a results file.
const nlohmann::json* find_case(const nlohmann::json& doc, int tc_id) {
  for (const auto& group : doc["testGroups"]) {
    for (const auto& test : group["tests"]) {
      // The pointer refers into doc, so doc must outlive it. Null means no such id, which the key
      // and verification tests treat as a failure and the signing test as an input without an
      // expected answer.
      if (test["tcId"] == tc_id) return &test;
    }
  }
  return nullptr;
}

TEST(SlhDsa, AcvpKeyGen) {
  QORVAT_REQUIRE_VECTORS(kDir + "SLH-DSA-keyGen-FIPS205/prompt.json");
  const auto prompt = base::testing::read_vector_json(kDir + "SLH-DSA-keyGen-FIPS205/prompt.json");
  const auto expected =
      base::testing::read_vector_json(kDir + "SLH-DSA-keyGen-FIPS205/expectedResults.json");
  int cases = 0;
  for (const auto& test : prompt["testGroups"][0]["tests"]) {
    const int id = test["tcId"];
    SCOPED_TRACE(id);
    const base::Bytes sk_seed = hex(test["skSeed"].get<std::string>());
    const base::Bytes sk_prf = hex(test["skPrf"].get<std::string>());
    const base::Bytes pk_seed = hex(test["pkSeed"].get<std::string>());
    const auto pair = slh_dsa_keygen(seed_of(sk_seed), seed_of(sk_prf), seed_of(pk_seed));
    const auto* want = find_case(expected, id);
    ASSERT_NE(want, nullptr);
    // Decoding the expected hex and encoding it again makes its letter case irrelevant, and a
    // mismatch prints as readable text.
    EXPECT_EQ(base::to_hex(pair.secret_key.span()),
              base::to_hex(hex((*want)["sk"].get<std::string>())));
    EXPECT_EQ(base::to_hex(pair.public_key), base::to_hex(hex((*want)["pk"].get<std::string>())));
    ++cases;
  }
  EXPECT_EQ(cases, 10);
}

TEST(SlhDsa, AcvpSigVerInternal) {
  QORVAT_REQUIRE_VECTORS(kDir + "SLH-DSA-sigVer-FIPS205/prompt.json");
  const auto prompt = base::testing::read_vector_json(kDir + "SLH-DSA-sigVer-FIPS205/prompt.json");
  const auto expected =
      base::testing::read_vector_json(kDir + "SLH-DSA-sigVer-FIPS205/expectedResults.json");
  int cases = 0;
  for (const auto& test : prompt["testGroups"][0]["tests"]) {
    const int id = test["tcId"];
    SCOPED_TRACE(id);
    const auto* want = find_case(expected, id);
    ASSERT_NE(want, nullptr);
    const bool ok = slh_dsa_verify_internal(hex(test["pk"].get<std::string>()),
                                            hex(test["message"].get<std::string>()),
                                            hex(test["signature"].get<std::string>()));
    // Compares verdicts rather than demanding success: a case marked as not passed must be
    // refused.
    EXPECT_EQ(ok, (*want)["testPassed"].get<bool>());
    ++cases;
  }
  EXPECT_EQ(cases, 9);
}

// Every sigGen input: signs as the group says, compares with NIST's signature
// where one is given, and checks our own verifier and determinism.
TEST(SlhDsa, AcvpSigGen) {
  QORVAT_REQUIRE_VECTORS(kDir + "SLH-DSA-sigGen-FIPS205/prompt.json");
  const auto prompt = base::testing::read_vector_json(kDir + "SLH-DSA-sigGen-FIPS205/prompt.json");
  const auto expected =
      base::testing::read_vector_json(kDir + "SLH-DSA-sigGen-FIPS205/expectedResults.json");
  int cases = 0;
  int answered = 0;
  for (const auto& group : prompt["testGroups"]) {
    const bool deterministic = group["deterministic"];
    const bool external = group["signatureInterface"] == "external";
    if (external) {
      // Only the pure form is called below, so a pre-hash group must stop the test instead of
      // being signed the wrong way.
      ASSERT_EQ(group["preHash"], "pure");
    }
    for (const auto& test : group["tests"]) {
      const int id = test["tcId"];
      SCOPED_TRACE(id);
      const SlhDsaSecretKey sk = secret_key_from(hex(test["sk"].get<std::string>()));
      const SlhDsaPublicKey pk = slh_dsa_public_key(sk);
      const base::Bytes message = hex(test["message"].get<std::string>());
      const base::Bytes context = external ? hex(test["context"].get<std::string>()) : base::Bytes{};
      // Without fresh randomness PK.seed takes its place: the first 16 bytes of the public key.
      // The external deterministic call takes no such argument, so for external groups opt_rand
      // matters only in the hedged case.
      const base::Bytes opt_rand =
          deterministic ? base::Bytes(pk.begin(), pk.begin() + kSlhDsaSeedSize)
                        : hex(test["additionalRandomness"].get<std::string>());

      base::Bytes sig;
      if (external) {
        auto r = deterministic ? slh_dsa_sign_deterministic(sk, message, context)
                               : slh_dsa_sign(sk, message, context, seed_of(opt_rand));
        ASSERT_TRUE(r.has_value()) << r.error();
        sig = *r;
        EXPECT_TRUE(slh_dsa_verify(pk, message, context, sig));
      } else {
        sig = slh_dsa_sign_internal(sk, message, seed_of(opt_rand));
        EXPECT_TRUE(slh_dsa_verify_internal(pk, message, sig));
      }
      ASSERT_EQ(sig.size(), kSlhDsaSignatureSize);

      // Just 2 of the 28 inputs have an expected signature, as the counts below pin down. The
      // others rest on size, on verification and, for deterministic internal groups, on signing
      // again and getting the same bytes.
      if (const auto* want = find_case(expected, id)) {
        EXPECT_EQ(base::to_hex(sig), base::to_hex(hex((*want)["signature"].get<std::string>())));
        ++answered;
      } else if (deterministic && !external) {
        // Deterministic means repeatable.
        EXPECT_EQ(sig, slh_dsa_sign_internal(sk, message, seed_of(opt_rand)));
      }
      ++cases;
    }
  }
  EXPECT_EQ(cases, 28);
  EXPECT_EQ(answered, 2);
}

// Members are initialised in declaration order, so the seeds must stay above pair, which is
// generated from them. Different fill bytes make swapped seeds visible.
struct SlhDsaFixture {
  base::Bytes sk_seed = base::Bytes(16, 0x11);
  base::Bytes sk_prf = base::Bytes(16, 0x22);
  base::Bytes pk_seed = base::Bytes(16, 0x33);
  base::Bytes rand = base::Bytes(16, 0x44);
  SlhDsaKeyPair pair = slh_dsa_keygen(seed_of(sk_seed), seed_of(sk_prf), seed_of(pk_seed));
  base::Bytes message = base::Bytes{'h', 'e', 'l', 'l', 'o'};
  base::Bytes context = base::Bytes{'c', 't', 'x'};
};

const SlhDsaFixture& slh_dsa_fixture() {
  // Key generation is slow with this parameter set; a function-local static runs it once, on first
  // use, for all tests in the process.
  static const SlhDsaFixture f;
  return f;
}

const base::Bytes& fixture_signature() {
  static const base::Bytes sig = [] {
    const auto& f = slh_dsa_fixture();
    return *slh_dsa_sign(f.pair.secret_key, f.message, f.context, seed_of(f.rand));
  }();
  return sig;
}

TEST(SlhDsa, PureSignatureVerifiesAndBindsMessageContextAndKey) {
  const auto& f = slh_dsa_fixture();
  const auto& sig = fixture_signature();
  EXPECT_TRUE(slh_dsa_verify(f.pair.public_key, f.message, f.context, sig));

  base::Bytes other_message = f.message;
  other_message.back() ^= 1;
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, other_message, f.context, sig));
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, base::Bytes{}, sig));
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, base::Bytes{'c', 't', 'y'}, sig));

  SlhDsaPublicKey other_key = f.pair.public_key;
  // Byte 20 lies in PK.root, which fills bytes 16 to 31, so PK.seed stays as it was.
  other_key[20] ^= 1;
  EXPECT_FALSE(slh_dsa_verify(other_key, f.message, f.context, sig));
  EXPECT_FALSE(slh_dsa_verify(base::ByteView(f.pair.public_key).first(31), f.message, f.context, sig));

  // The pure form is the internal form over 0x00 || len || ctx || m.
  base::Bytes framed = {0x00, 0x03, 'c', 't', 'x', 'h', 'e', 'l', 'l', 'o'};
  EXPECT_TRUE(slh_dsa_verify_internal(f.pair.public_key, framed, sig));
  // The signature covers the two framing bytes and the context as well, so the bare message does
  // not verify.
  EXPECT_FALSE(slh_dsa_verify_internal(f.pair.public_key, f.message, sig));
}

TEST(SlhDsa, FlippedSignatureBytesFail) {
  const auto& f = slh_dsa_fixture();
  const auto& sig = fixture_signature();
  // R, the FORS part, the first and the last hypertree layer.
  for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{2000},
                         std::size_t{2928}, std::size_t{5000}, kSlhDsaSignatureSize - 1}) {
    SCOPED_TRACE(at);
    base::Bytes bad = sig;
    // Offsets for SHA2-128s: R takes bytes 0 to 15, FORS takes 14 * 13 * 16 = 2912 bytes from 16
    // to 2927, and the hypertree starts at 2928. The list touches both sides of the first edge and
    // the first byte after the second.
    bad[at] ^= 0x01;
    EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, f.context, bad));
  }
  base::Bytes longer = sig;
  longer.push_back(0);
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, f.context, longer));
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, f.context,
                              base::ByteView(sig).first(sig.size() - 1)));
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, f.context, base::Bytes{}));
}

TEST(SlhDsa, HedgedSignaturesDependOnRandomnessAndDeterministicUsesPkSeed) {
  const auto& f = slh_dsa_fixture();
  const base::Bytes other_rand(16, 0x45);
  const auto hedged = slh_dsa_sign(f.pair.secret_key, f.message, f.context, seed_of(other_rand));
  ASSERT_TRUE(hedged);
  EXPECT_NE(*hedged, fixture_signature());
  EXPECT_TRUE(slh_dsa_verify(f.pair.public_key, f.message, f.context, *hedged));

  const auto det = slh_dsa_sign_deterministic(f.pair.secret_key, f.message, f.context);
  ASSERT_TRUE(det);
  // The same signature must come out when PK.seed is passed by hand as the randomness.
  const auto with_pk_seed = slh_dsa_sign(f.pair.secret_key, f.message, f.context,
                                         SlhDsaSeed(f.pair.public_key.data(), 16));
  EXPECT_EQ(*det, *with_pk_seed);
}

TEST(SlhDsa, ContextLongerThan255BytesIsRefused) {
  const auto& f = slh_dsa_fixture();
  // The frame stores the context length in one byte, which cannot hold 256. Signing reports an
  // error and verification returns false.
  const base::Bytes context(256, 0x01);
  const auto r = slh_dsa_sign(f.pair.secret_key, f.message, context, seed_of(f.rand));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("slh-dsa:"), std::string::npos);
  EXPECT_FALSE(slh_dsa_verify(f.pair.public_key, f.message, context, fixture_signature()));

  // 255 bytes is the longest context and works.
  const base::Bytes longest(255, 0x02);
  const auto sig = slh_dsa_sign(f.pair.secret_key, base::Bytes{}, longest, seed_of(f.rand));
  ASSERT_TRUE(sig);
  EXPECT_TRUE(slh_dsa_verify(f.pair.public_key, base::Bytes{}, longest, *sig));
}

TEST(SlhDsa, KeyPairHoldsSeedsAndPublicKey) {
  const auto& f = slh_dsa_fixture();
  const auto& sk = f.pair.secret_key;
  // The secret key is SK.seed, SK.prf, PK.seed and PK.root, 16 bytes each, so its last 32 bytes
  // are the public key.
  EXPECT_TRUE(std::equal(f.sk_seed.begin(), f.sk_seed.end(), sk.data()));
  EXPECT_TRUE(std::equal(f.sk_prf.begin(), f.sk_prf.end(), sk.data() + 16));
  EXPECT_TRUE(std::equal(f.pk_seed.begin(), f.pk_seed.end(), sk.data() + 32));
  EXPECT_TRUE(std::equal(f.pair.public_key.begin(), f.pair.public_key.end(), sk.data() + 32));
  // PK.root depends on SK.seed.
  const base::Bytes other(16, 0x12);
  const auto again = slh_dsa_keygen(seed_of(other), seed_of(f.sk_prf), seed_of(f.pk_seed));
  EXPECT_NE(again.public_key, f.pair.public_key);
}

// Through the generic interface: seeds and opt_rand are the next bytes of the
// installed random source, and signing is pure with an empty context.
TEST(SlhDsa, GenericSchemeDrawsSeedsAndRandomnessFromTheSource) {
  std::array<std::uint8_t, 32> key{};
  key.fill(0x07);
  ChaCha12Stream expected_stream(key);
  // 48 bytes for the three key seeds and 16 for one signature. A second stream with the same key
  // reads them ahead, which relies on one fill of 64 giving the same bytes as several smaller
  // ones.
  base::Bytes drawn(64);
  expected_stream.fill(drawn);

  ChaCha12Stream stream(key);
  ScopedRandomSource use(stream);
  // Must come before sign: key generation uses bytes 0 to 47 of the stream, leaving 48 to 63 as
  // the randomness of the first signature. The direct calls take their seeds as arguments, so they
  // can stand in between.
  const auto pair = signature_keypair(slh_dsa_sha2_128s);
  const auto direct = slh_dsa_keygen(SlhDsaSeed(drawn.data(), 16), SlhDsaSeed(drawn.data() + 16, 16),
                                     SlhDsaSeed(drawn.data() + 32, 16));
  EXPECT_TRUE(std::equal(pair.secret_key.begin(), pair.secret_key.end(), direct.secret_key.data()));
  EXPECT_EQ(base::to_hex(pair.public_key), base::to_hex(direct.public_key));

  const base::Bytes message = {'m'};
  const auto sig = sign(slh_dsa_sha2_128s, message, pair.secret_key);
  ASSERT_TRUE(sig) << sig.error();
  const auto want = slh_dsa_sign(direct.secret_key, message, {}, SlhDsaSeed(drawn.data() + 48, 16));
  EXPECT_EQ(*sig, *want);
  EXPECT_TRUE(verify(slh_dsa_sha2_128s, message, *sig, pair.public_key));
  EXPECT_FALSE(verify(slh_dsa_sha2_128s, base::Bytes{'n'}, *sig, pair.public_key));
}

}  // namespace
}  // namespace primitives
