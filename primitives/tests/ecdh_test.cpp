#include "primitives/ecdh.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"

namespace primitives {
namespace {

using base::testing::hex;

struct EcdhFile {
  Curve curve;
  const char* path;
  bool der;  // public keys wrapped in SubjectPublicKeyInfo
};

// Wycheproof writes the scalar as a signed big-endian integer: drop a leading zero byte and
// left-pad to the field length.
base::Bytes scalar_bytes(const std::string& text, std::size_t size) {
  auto b = hex(text);
  while (b.size() > size && b.front() == 0) b.erase(b.begin());
  if (b.size() < size) b.insert(b.begin(), size - b.size(), 0);
  return b;
}

// One table per file. Decisions: "acceptable" compressed peer points are refused (peers
// send uncompressed points only). In the secp256k1 file, only keys in the plain named-curve
// SubjectPublicKeyInfo form carry a raw point we can take out; the others (explicit curve
// parameters, other curves' OIDs, ASN.1 oddities, all "acceptable" or "invalid" as keys)
// are skipped, since this interface never reads DER. "InvalidAsn" cases whose wrapping has
// the plain form may be refused (their point bytes were altered) but, when accepted, must
// give the listed secret.
class EcdhWycheproof : public ::testing::TestWithParam<EcdhFile> {};

TEST_P(EcdhWycheproof, Table) {
  const EcdhFile f = GetParam();
  QORVAT_REQUIRE_VECTORS(f.path);
  const auto doc = base::testing::read_vector_json(f.path);
  const std::size_t size = curve_field_size(f.curve);
  const std::string spki_prefix = "3056301006072a8648ce3d020106052b8104000a034200";
  int valid = 0, refused = 0;
  for (const auto& g : doc["testGroups"]) {
    for (const auto& t : g["tests"]) {
      SCOPED_TRACE(testing::Message() << f.path << " tcId " << t["tcId"] << " " << t["comment"]);
      std::string pub_hex = t["public"];
      const std::string result = t["result"];
      const auto& flags = t["flags"];
      const bool compressed =
          std::find(flags.begin(), flags.end(), "CompressedPoint") != flags.end();
      if (f.der) {
        if (pub_hex.rfind(spki_prefix, 0) != 0 || pub_hex.size() != spki_prefix.size() + 130) {
          continue;
        }
        pub_hex = pub_hex.substr(spki_prefix.size());
      }
      const auto sk = scalar_bytes(t["private"], size);
      auto shared = ecdh(f.curve, sk, hex(pub_hex));
      const bool odd_der = std::find(flags.begin(), flags.end(), "InvalidAsn") != flags.end();
      if (result == "acceptable" && odd_der) {
        // Only the DER wrapping is odd; the bits we take out may or may not be a point.
        if (shared) {
          EXPECT_EQ(base::to_hex(*shared), t["shared"].get<std::string>());
        }
        continue;
      }
      if (result == "valid" || (result == "acceptable" && !compressed)) {
        ASSERT_TRUE(shared.has_value()) << shared.error();
        EXPECT_EQ(base::to_hex(*shared), t["shared"].get<std::string>());
        ++valid;
      } else {
        EXPECT_FALSE(shared.has_value());
        ++refused;
      }
    }
  }
  EXPECT_GT(valid, 200);
  EXPECT_GT(refused, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcdhWycheproof,
    ::testing::Values(EcdhFile{Curve::p256, "wycheproof/ecdh_secp256r1_ecpoint_test.json", false},
                      EcdhFile{Curve::p384, "wycheproof/ecdh_secp384r1_ecpoint_test.json", false},
                      EcdhFile{Curve::p521, "wycheproof/ecdh_secp521r1_ecpoint_test.json", false},
                      EcdhFile{Curve::secp256k1, "wycheproof/ecdh_secp256k1_test.json", true}),
    [](const auto& info) {
      std::string n(curve_name(info.param.curve));
      n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
      return n;
    });

class EcdhCurves : public ::testing::TestWithParam<Curve> {};

TEST_P(EcdhCurves, KeyPairsAgreeAndEncodingsHaveTheListedSizes) {
  const Curve c = GetParam();
  const auto a = ec_generate(c);
  const auto b = ec_generate(c);
  ASSERT_EQ(a.secret_key.size(), curve_field_size(c));
  ASSERT_EQ(a.public_key.size(), curve_public_key_size(c));
  EXPECT_EQ(a.public_key[0], 0x04);
  auto pub = ec_public_key(c, a.secret_key);
  ASSERT_TRUE(pub.has_value());
  EXPECT_EQ(*pub, a.public_key);

  auto ab = ecdh(c, a.secret_key, b.public_key);
  auto ba = ecdh(c, b.secret_key, a.public_key);
  ASSERT_TRUE(ab && ba);
  EXPECT_EQ(ab->size(), curve_field_size(c));
  EXPECT_EQ(*ab, *ba);
  // The shared secret is the X coordinate of b*A: A's own X only by accident.
  EXPECT_NE(base::Bytes(ab->begin(), ab->end()),
            base::Bytes(a.public_key.begin() + 1, a.public_key.begin() + 1 + ab->size()));

  base::Bytes zero(curve_field_size(c), 0);
  EXPECT_FALSE(ec_public_key(c, zero).has_value());
  EXPECT_FALSE(ecdh(c, zero, b.public_key).has_value());
  EXPECT_FALSE(ecdh(c, base::ByteView(a.secret_key).first(5), b.public_key).has_value());
  auto off = b.public_key;
  off.back() ^= 1;  // no longer on the curve
  EXPECT_FALSE(ecdh(c, a.secret_key, off).has_value());
}

INSTANTIATE_TEST_SUITE_P(All, EcdhCurves,
                         ::testing::Values(Curve::p256, Curve::p384, Curve::p521, Curve::secp256k1));

TEST(Ecdh, PublishedSizes) {
  EXPECT_EQ(curve_public_key_size(Curve::p256), 65u);
  EXPECT_EQ(curve_public_key_size(Curve::p384), 97u);
  EXPECT_EQ(curve_public_key_size(Curve::p521), 133u);
  EXPECT_EQ(curve_public_key_size(Curve::secp256k1), 65u);
  EXPECT_EQ(curve_field_size(Curve::p521), 66u);
}

}  // namespace
}  // namespace primitives
