#include "qorvat/network/updates/manifest.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "primitives/blake3.hpp"
#include "qorvat/network/updates/testing/update_server.hpp"

namespace qorvat::network::testing {
namespace {

using qxd::Kind;
using qxd::QxdType;

// Entries come only from a verified manifest: nothing else can make one.
static_assert(!std::is_default_constructible_v<ManifestEntry>);
static_assert(!std::is_aggregate_v<ManifestEntry>);
static_assert(!std::is_constructible_v<ManifestEntry, std::string, std::string, base::Bytes, std::string>);

const primitives::Ed25519KeyPair& key() {
  static const auto k = primitives::Ed25519KeyPair::generate();
  return k;
}

ManifestRow row(const std::string& url = "https://example.invalid/a") {
  return artefact_row(base::Bytes{1, 2, 3}, url);
}

std::expected<UpdateManifest, std::string> read(const base::Bytes& doc, std::uint8_t channel = 0) {
  return read_update_manifest(doc, channel, key().public_key());
}

TEST(UpdateManifest, ReadsEveryFieldOfARow) {
  auto m = read(make_manifest({row()}, &key()));
  ASSERT_TRUE(m.has_value()) << m.error();
  ASSERT_EQ(m->entries.size(), 1u);
  const ManifestEntry& e = m->entries[0];
  EXPECT_EQ(e.platform(), "unsupported");
  EXPECT_EQ(e.arch(), "unsupported");
  EXPECT_EQ(e.url(), "https://example.invalid/a");
  EXPECT_EQ(e.commit(), (base::Bytes{0xab, 0xcd}));
  EXPECT_EQ(e.version(), (UpdateVersion{9, 0, 0}));
  EXPECT_EQ(e.hash(), primitives::blake3(base::Bytes{1, 2, 3}));
  EXPECT_EQ(e.size(), 3u);
}

TEST(UpdateManifest, RefusesUnsignedAndForeignDocuments) {
  const auto other = primitives::Ed25519KeyPair::generate();
  for (const auto* signer : {static_cast<const primitives::Ed25519KeyPair*>(nullptr), &other}) {
    auto m = read(make_manifest({row()}, signer));
    ASSERT_FALSE(m.has_value());
    EXPECT_TRUE(m.error().starts_with("manifest verification: ")) << m.error();
  }
  // One flipped byte in a signed document breaks it too.
  auto doc = make_manifest({row()}, &key());
  doc[doc.size() - 2] ^= 1;
  auto m = read(doc);
  ASSERT_FALSE(m.has_value());
  EXPECT_TRUE(m.error().starts_with("manifest verification: ")) << m.error();
}

TEST(UpdateManifest, ChannelsPickTheirOwnSections) {
  ManifestRow dev = row("https://example.invalid/dev");
  dev.section = "manifest.qorvat.development";
  const auto doc = make_manifest({dev}, &key());
  auto release = read(doc, 0);
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "manifest carried no artefact sections for this channel");
  for (std::uint8_t channel : {1, 7, 255}) {
    auto m = read(doc, channel);
    ASSERT_TRUE(m.has_value()) << m.error();
    ASSERT_EQ(m->entries.size(), 1u);
    EXPECT_EQ(m->entries[0].url(), "https://example.invalid/dev");
  }
}

TEST(UpdateManifest, UnusableRowsAreSkipped) {
  struct Case {
    const char* name;
    void (*spoil)(ManifestRow&);
  };
  const Case cases[] = {
      {"31-byte hb hash", [](ManifestRow& r) { r.hash = QxdType::bytes(Kind::hb, base::Bytes(31, 7)); }},
      {"hs hash", [](ManifestRow& r) { r.hash = QxdType::bytes(Kind::hs, base::Bytes(32, 7)); }},
      {"no hash", [](ManifestRow& r) { r.hash.reset(); }},
      {"no platform", [](ManifestRow& r) { r.platform.reset(); }},
      {"platform of another kind", [](ManifestRow& r) { r.platform = QxdType::d("unsupported"); }},
      {"no arch", [](ManifestRow& r) { r.arch.reset(); }},
      {"no url", [](ManifestRow& r) { r.url.reset(); }},
  };
  for (const Case& c : cases) {
    ManifestRow bad = row("https://example.invalid/bad");
    c.spoil(bad);
    auto m = read(make_manifest({bad, row("https://example.invalid/good")}, &key()));
    ASSERT_TRUE(m.has_value()) << c.name << ": " << m.error();
    ASSERT_EQ(m->entries.size(), 1u) << c.name;
    EXPECT_EQ(m->entries[0].url(), "https://example.invalid/good") << c.name;
    // A manifest of that row alone has nothing for the channel.
    EXPECT_FALSE(read(make_manifest({bad}, &key())).has_value()) << c.name;
  }
}

TEST(UpdateManifest, NumbersTakeTheUnsignedKindsAndDefaultToZero) {
  struct Case {
    std::optional<QxdType> value;
    std::uint64_t size;
  };
  const Case cases[] = {
      {std::nullopt, 0},
      {QxdType::z(5), 5},
      {QxdType::u(6), 6},
      {QxdType::u3(7), 7},
      {QxdType::u4(8), 8},
      {QxdType::u5(9), 9},
      {QxdType::u6(10), 10},
      {QxdType::u7(11), 11},
      {QxdType::u7(qxd::u128{1} << 64), 0},
      {QxdType::o(12), 12},
      {QxdType::n(13), 13},
      {QxdType::u0(true), 0},
      {QxdType::i(14), 0},
      {QxdType::x("15"), 0},
  };
  for (const Case& c : cases) {
    ManifestRow r = row();
    r.size = c.value;
    r.patch = c.value;
    auto m = read(make_manifest({r}, &key()));
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(m->entries[0].size(), c.size) << (c.value ? c.value->debug_string() : "none");
    EXPECT_EQ(m->entries[0].patch(), c.size);
  }
}

TEST(UpdateManifest, TextsMayBeNetworkTextAndCommitMayBeMissing) {
  ManifestRow r = row();
  r.platform = QxdType::text(Kind::nu, "unsupported");
  r.url = QxdType::text(Kind::nu, "https://example.invalid/nu");
  r.commit.reset();
  auto m = read(make_manifest({r}, &key()));
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->entries[0].url(), "https://example.invalid/nu");
  EXPECT_TRUE(m->entries[0].commit().empty());
}

TEST(UpdateManifest, CreatedIsTheHeadersIntegerTime) {
  struct Case {
    std::optional<QxdType> time;
    std::uint64_t created;
  };
  const Case cases[] = {
      {std::nullopt, 0},
      {QxdType::e(qxd::OrvenTime::e6(123456789)), 123456789},
      {QxdType::e(qxd::OrvenTime::f6(5.0)), 0},
  };
  for (const Case& c : cases) {
    auto m = read_update_manifest(make_manifest({row()}, &key(), c.time), 0, key().public_key());
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(m->created, c.created);
  }
}

TEST(UpdateManifest, PicksTheFirstRowForThisPlatform) {
  ManifestRow other_os = row("https://example.invalid/os");
  other_os.platform = QxdType::x("linux");
  ManifestRow other_arch = row("https://example.invalid/arch");
  other_arch.arch = QxdType::x("x86_64");
  auto none = read(make_manifest({other_os, other_arch}, &key()));
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(none->entries.size(), 2u);
  EXPECT_FALSE(pick_platform_entry(none->entries).has_value());

  auto two = read(make_manifest({other_os, row("https://example.invalid/1"), row("https://example.invalid/2")}, &key()));
  ASSERT_TRUE(two.has_value()) << two.error();
  auto picked = pick_platform_entry(two->entries);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->url(), "https://example.invalid/1");
}

}  // namespace
}  // namespace qorvat::network::testing
