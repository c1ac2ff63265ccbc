/*
 * Checks build_signed_qxd by reading its output back through the qxd parsers and verifiers. One
 * document is built from a fixed key and time; its header, hash, signature and section are
 * checked, and then a different key and a changed byte must both fail. RecordingKeys supplies the
 * signing key and notes each request for the full key set, so the test can tell that the plain
 * Ed25519 path was taken.
 */
#include "service_client/signed_request.hpp"

#include <gtest/gtest.h>

#include "primitives/ed25519.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/signatures.hpp"
#include "qxd/verified.hpp"

namespace service_client {
namespace {

// A full key set that records which schemes it was asked to sign with; its
// "post-quantum" eggs are zero bytes of the right length.
class RecordingKeys final : public qxd::DeviceKeys {
 public:
  RecordingKeys() {
    std::array<std::uint8_t, 32> seed{};
    // A fixed seed gives the same key pair on each run.
    seed.fill(0x2B);
    key_.emplace(primitives::Ed25519KeyPair::from_seed(seed));
  }
  bool has_post_quantum_keys() const override { return true; }
  std::array<std::uint8_t, 32> ed25519_public_key() const override { return key_->public_key(); }
  std::vector<qxd::KeyBundleEntry> device_key_bundle() const override {
    return {{0, base::Bytes(32)}, {1, base::Bytes(897)}, {2, base::Bytes(32)}};
  }
  qxd::EggList sign_ed25519_egg(base::ByteView message) const override {
    const auto sig = key_->sign(message);
    return {qxd::Egg{qxd::scheme_ed25519, base::Bytes(sig.begin(), sig.end())}};
  }
  qxd::EggList sign_with_device_keys(base::ByteView message, std::uint16_t mask) const override {
    masks.push_back(mask);
    auto eggs = sign_ed25519_egg(message);
    // The Ed25519 egg is there whatever the mask; bit 1 adds one for scheme 1. Mask 1 thus gives
    // one egg and mask 3 gives two.
    if (mask & 2) eggs.push_back({1, base::Bytes(666)});
    return eggs;
  }
  // Mutable because the signing methods are const.
  mutable std::vector<std::uint16_t> masks;

 private:
  std::optional<primitives::Ed25519KeyPair> key_;
};

TEST(SignedRequest, CarriesTheKeyAndOneSignatureOverTheFinalDocument) {
  RecordingKeys keys;
  const std::int64_t created = 1'234'567'890'123;
  auto doc = build_signed_qxd("log_put", {{"note", qxd::QxdType::x("hi")}}, keys, created);
  ASSERT_TRUE(doc);
  // The full key set is not asked for post-quantum eggs: a plain ge.
  EXPECT_TRUE(keys.masks.empty());
  const auto raw = qxd::QxdHeader::parse(*doc).value();
  ASSERT_TRUE(raw.signature);
  EXPECT_EQ(raw.signature->kind(), qxd::Kind::ge);
  EXPECT_EQ(raw.creation_time->time()->as_e6(), created);
  // Recomputed from the finished document, so a hash taken before the last change to the covered
  // content would not match.
  EXPECT_EQ(qxd::bytes32_of(raw.provenance_hash, qxd::Kind::hp), qxd::compute_provenance_hash(*doc).value());
  EXPECT_EQ(qxd::verify_qxd_signature(*doc), true);

  auto header = qxd::parse_verified_header(*doc, keys.ed25519_public_key());
  ASSERT_TRUE(header) << header.error();
  auto section = qxd::QxdSection::parse_at(header->toc, *doc, header->header_length);
  ASSERT_TRUE(section);
  EXPECT_EQ(section->name, "log_put");
  ASSERT_EQ(section->fields.size(), 1u);
  EXPECT_EQ(section->fields[0].name, "note");

  // Another key does not verify it, nor does a changed byte.
  std::array<std::uint8_t, 32> other{};
  other.fill(0x2C);
  EXPECT_FALSE(qxd::parse_verified_header(*doc, primitives::Ed25519KeyPair::from_seed(other).public_key()));
  auto changed = *doc;
  // Flips one bit near the end; the length stays the same, so the content alone differs.
  changed[changed.size() - 2] ^= 1;
  EXPECT_FALSE(qxd::parse_verified_header(changed, keys.ed25519_public_key()));
}

}  // namespace
}  // namespace service_client
