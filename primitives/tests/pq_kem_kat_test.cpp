// Known-answer tests of our own post-quantum KEMs: the official files are
// regenerated record by record with the NIST DRBG and compared byte for byte.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"
#include "kem_kat.hpp"
#include "primitives/frodokem.hpp"
#include "primitives/ntru_hrss.hpp"
#include "primitives/ntru_lprime.hpp"

namespace primitives {
namespace {

struct KatCase {
  const Kem* kem;
  const char* file;     // below the vector folder
  std::size_t records;  // records the file holds
};

class OwnKemKat : public ::testing::TestWithParam<KatCase> {};

TEST_P(OwnKemKat, RegeneratesTheOfficialFile) {
  const KatCase& c = GetParam();
  QORVAT_REQUIRE_VECTORS(c.file);
  const std::string expected = base::testing::read_vector_file(c.file);
  ASSERT_TRUE(expected.starts_with("# "));
  const std::string header = expected.substr(2, expected.find('\n') - 2);

  const std::string actual = testing::generate_kem_kat(*c.kem, header, c.records);
  const std::string diff = testing::first_difference(expected, actual);
  EXPECT_TRUE(diff.empty()) << c.kem->name << " differs at " << diff;
}

std::string case_name(const ::testing::TestParamInfo<KatCase>& info) {
  std::string n(info.param.kem->name);
  for (auto& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(
    Own, OwnKemKat,
    ::testing::Values(KatCase{&frodokem_976_shake, "frodokem/frodo976shake-first3.rsp", 3},
                      KatCase{&frodokem_1344_shake, "frodokem/frodo1344shake-first3.rsp", 3},
                      KatCase{&ntru_hrss_701, "ntru-hrss/PQCkemKAT_1450.rsp", 100},
                      KatCase{&ntrulpr761, "ntru-prime/ntrulpr761.rsp", 100}),
    case_name);

// The complete FrodoKEM files (100 records each) are not in the vector folder;
// their SHA-256 is, so the whole file is regenerated and hashed.
struct FullFileCase {
  const Kem* kem;
  const char* header;
  const char* sha256;
};

class FrodoFullFile : public ::testing::TestWithParam<FullFileCase> {};

TEST_P(FrodoFullFile, RegeneratedHundredRecordsHashAsPublished) {
  const FullFileCase& c = GetParam();
  const std::string text = testing::generate_kem_kat(*c.kem, c.header, 100);
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  EXPECT_EQ(base::to_hex(digest), c.sha256);
}

INSTANTIATE_TEST_SUITE_P(
    Frodo, FrodoFullFile,
    ::testing::Values(
        FullFileCase{&frodokem_976_shake, "FrodoKEM-976-SHAKE",
                     "e29858b32dbd88f926e2a45d3d464812642e1df7cd45fcf9c3db4b4c683f45f0"},
        FullFileCase{&frodokem_1344_shake, "FrodoKEM-1344-SHAKE",
                     "05cdb3dad681f448da3b86eaa8404e6555593199b4311b6738fcfabf79f288dd"}),
    [](const auto& info) { return case_name({{info.param.kem}, info.index}); });

}  // namespace
}  // namespace primitives
