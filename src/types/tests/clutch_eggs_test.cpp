#include "qorvat/types/clutch_eggs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"

namespace qorvat::types {
namespace {

using base::testing::filled;

// The keys of one side: algorithm i (in egg order) is `fill + i` repeated;
// X25519 32 bytes, the others of the lengths below.
struct ClutchSideKeys {
  std::vector<base::Bytes> keys;
  ClutchPublicKeyViews view;
};

ClutchSideKeys clutch_side(std::uint8_t fill) {
  static constexpr std::size_t kLengths[] = {97, 33, 65, 133, 40, 41, 42, 43, 44, 45, 46};
  ClutchSideKeys s;
  for (std::size_t i = 0; i < 11; ++i) s.keys.emplace_back(kLengths[i], static_cast<std::uint8_t>(fill + 1 + i));
  s.view.x25519 = filled(fill);
  base::ByteView* slots[] = {&s.view.p384,      &s.view.secp256k1, &s.view.p256,      &s.view.p521,
                             &s.view.frodo976,  &s.view.frodo1344, &s.view.ntru701,   &s.view.sntrup761,
                             &s.view.mlkem1024, &s.view.mceliece460896, &s.view.hqc256};
  for (std::size_t i = 0; i < 11; ++i) *slots[i] = s.keys[i];
  return s;
}

struct ClutchEggsTest : ::testing::Test {
  ClutchSideKeys low = clutch_side(0x01);
  ClutchSideKeys high = clutch_side(0x81);
  ClutchKeyMaterial material() const { return {low.view, high.view}; }
  ClutchEggs eggs(const Id32& da, const Id32& db, const Id32& ha, const Id32& hb) const {
    return build_clutch_eggs(da, db, ha, hb, filled(0x55), material());
  }
};

TEST_F(ClutchEggsTest, FixedInputsGiveTheKnownList) {
  // Each digest worked out apart from this code: BLAKE3 of "clutch EGG v", the
  // byte 5, the label and the value.
  const char* const want[] = {
      "9ea7391a0d38b5fd1f87912325ad669d5db24e1423dbd307ba41029b67d16467",  // low_device_pubkey
      "b05e1a04505e02a5abc76840d846642977aac489d5ee555f5b71c8ed0c1a3a6f",  // high_device_pubkey
      "ec1fac691a4399efbee28283d2aa52a9834c8ea77b12b9e5822e0c3e53f60638",  // low_handle_hash
      "182d4cab1e09fedcdc06f3cdcefa9fec7bb12f6fbf9e2589b4c0355fc4ec3c67",  // high_handle_hash
      "2531b52b6a11a1a150366229f5b19915e2261d4d2d08ce3f58a8a6282d2928df",  // friendship_secret
      "fb93b3880a4c7ec364a462d6a71619a49a16890868259b37c178fee67e9eb880",  // low_x25519
      "26c6742cf1aefea9e0d01bd3a9505d9c8d415254e4db48b102f0ae6545626a2c",  // high_x25519
      "ebe8784751eb5a743d87fb6f799decc807775c5dd58131254303f6f321b375a2",  // low_p384
      "b48421b91018b925ceeae7f6517378af68c88023b29be22c27129ebe620808b8",  // high_p384
      "c4fd49a86c089d107741b1dfc83da5d3d71b4344cefe4b3cb094041f582e2ba2",  // low_secp256k1
      "8fa732b458eeaf32a4377a6fb40e0f50758d885e731751c431561e96c78d6415",  // high_secp256k1
      "692afecb6a29ed3aadaeee616c4660b3ae73e6de94afb30d346898d5a32ef956",  // low_p256
      "e60aa64e8a8f93c8c7e4a7ac603074e9e751ed27de177d3020a808505b9a2e10",  // high_p256
      "36bb0c19295cac237feccd2073994d0228fb828e9ae2ff4303f7efb8bdfe7f05",  // low_p521
      "8899ba02e3a58590c0fe1a5280d7b9d7cf48a1e74fde604f4cb4ba0969859c4d",  // high_p521
      "71c7f3a6a4dcb0c814ead59350c7efc0f5516567c2ea940ef3e297eb24d31b9a",  // low_frodo976
      "318ddbe7112d99b6591a745032faf8ae80a91ffc8b3bbe505e947db21e37f802",  // high_frodo976
      "d85d90ad2719447dc023e788af0009b25965cd20f8085aae5a85d343c015f206",  // low_frodo1344
      "d4c8edecba3eb72f54ada0c5fe2d3a8fb4c7e10e219c6e799232dbc154f7a170",  // high_frodo1344
      "0eaa20117208fcc8339c62ea2067b1d3132a7dda686b8150dde52123572f8896",  // low_ntru701
      "db28eaaf0a280ad8df39895fccd4fcc4bdc1df7e472272a2e038cfacf0c12eab",  // high_ntru701
      "57748987809e99d9d05a30554f23b13c34409cc6c0c50c49cef32db0ce1597bc",  // low_sntrup761
      "99f7e601f64c45ea172af8e09e34792ba6514a9d918802d7c43e5bbf7d34d994",  // high_sntrup761
      "53b1cf3bbd5af73e76775ea199e8c11be247318197f6ea0775123ec8a74f711b",  // low_mlkem1024
      "ea61be59d3c022470199bf7b12ed60f226642b5ba8c18c71e64584acdfa09ba2",  // high_mlkem1024
      "91814451cb551c6c59c2785ec572d88921bc52155d28f031cbe2a42b12250bc8",  // low_mceliece460896
      "012e6cf281f4c6307f17897b7eea45ec4323782838d7fe78c4d447e7fd84f9d5",  // high_mceliece460896
      "442db987a39cea387ac20d50080b913b8f313c316c94c0a2f90ebca449479022",  // low_hqc256
      "163301d3f50ffb19769f01f378b7894e128f19fcc6003ca3c130c685337b37f1",  // high_hqc256
  };
  // The device keys and the handle hashes are given higher first.
  const ClutchEggs got = eggs(filled(0x22), filled(0x11), filled(0x44), filled(0x33));
  ASSERT_EQ(std::size(want), got.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(base::to_hex(got[i]), want[i]) << "egg " << i + 1;
}

TEST_F(ClutchEggsTest, ArgumentOrderOfDevicesAndHandlesDoesNotMatter) {
  const ClutchEggs base_list = eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44));
  EXPECT_EQ(eggs(filled(0x22), filled(0x11), filled(0x33), filled(0x44)), base_list);
  EXPECT_EQ(eggs(filled(0x11), filled(0x22), filled(0x44), filled(0x33)), base_list);
  EXPECT_EQ(eggs(filled(0x22), filled(0x11), filled(0x44), filled(0x33)), base_list);
  // Keys that differ only in their last byte are still ordered bytewise.
  Id32 a = filled(0x70), b = filled(0x70);
  b[31] = 0x71;
  EXPECT_EQ(eggs(a, b, filled(0x33), filled(0x44)), eggs(b, a, filled(0x33), filled(0x44)));
}

TEST_F(ClutchEggsTest, SwappedSidesChangeTheKeyEggsOnly) {
  const ClutchEggs ordered = eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44));
  const ClutchEggs swapped =
      build_clutch_eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44), filled(0x55), {high.view, low.view});
  for (std::size_t i = 0; i < kClutchEggCount; ++i) {
    if (i < 5) EXPECT_EQ(swapped[i], ordered[i]) << "egg " << i + 1;
    else EXPECT_NE(swapped[i], ordered[i]) << "egg " << i + 1;
  }
  // Every one of the 29 is its own digest; the list is 928 bytes end to end.
  std::vector<Id32> distinct(ordered.begin(), ordered.end());
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  base::Bytes joined;
  for (const Id32& e : ordered) joined.insert(joined.end(), e.begin(), e.end());
  EXPECT_EQ(joined.size(), 928u);
}

TEST_F(ClutchEggsTest, EqualDeviceKeysDifferOnlyThroughTheirLabels) {
  const ClutchEggs same = eggs(filled(0x11), filled(0x11), filled(0x33), filled(0x44));
  EXPECT_NE(same[0], same[1]);
  // Both hash the one key: the first egg is the one of that key as the lower.
  EXPECT_EQ(same[0], eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44))[0]);
  EXPECT_EQ(same[1], eggs(filled(0x00), filled(0x11), filled(0x33), filled(0x44))[1]);
}

TEST_F(ClutchEggsTest, EveryInputReachesItsOwnEgg) {
  const ClutchEggs before = eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44));
  // The friendship secret reaches egg 5 only.
  const ClutchEggs other_secret =
      build_clutch_eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44), filled(0x56), material());
  for (std::size_t i = 0; i < kClutchEggCount; ++i) EXPECT_EQ(other_secret[i] != before[i], i == 4) << i + 1;
  // A changed last byte of the high McEliece key reaches egg 27 only.
  high.keys[9].back() ^= 1;
  const ClutchEggs changed = eggs(filled(0x11), filled(0x22), filled(0x33), filled(0x44));
  for (std::size_t i = 0; i < kClutchEggCount; ++i) EXPECT_EQ(changed[i] != before[i], i == 26) << i + 1;
}

}  // namespace
}  // namespace qorvat::types
