/*
 * Checks the phrases, names and tags used in pairing against values worked out here from BLAKE3.
 * bytes32 supplies fixed inputs, so every run sees the same bytes. The phrase and name tests fix
 * the word counts and the zero word, and the tag tests show that a changed input changes the tag.
 */
#include "zemk/pair.hpp"

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "zove/words.hpp"

namespace zemk {
namespace {

std::array<std::uint8_t, 32> bytes32(std::uint8_t n) {
  std::array<std::uint8_t, 32> r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(n + 11 * i);
  return r;
}

std::string repeat(std::string_view w, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(w);
  return out;
}

TEST(PairWords, AlwaysTwentyThreeWords) {
  const auto material = bytes32(9);
  const auto key = primitives::blake3_derive_key("qorvat pair words v1", material);
  std::array<std::uint8_t, 32> value;
  // The phrase spells N, the value XORed with a key derived from the material. A value equal to
  // that key gives N = 0, which is the zero word Work 23 times.
  std::copy(key.span().begin(), key.span().end(), value.begin());
  EXPECT_EQ(pair_words(value, material), repeat("Work", 23));

  // Byte 31 is the lowest byte of N, so only the last word changes.
  value[31] ^= 5;  // N = 5
  EXPECT_EQ(pair_words(value, material), repeat("Work", 22) + "Door");

  for (std::uint8_t n : {0, 1, 77, 200}) {
    const std::string phrase = pair_words(bytes32(n), material);
    EXPECT_EQ(zove::count_capitalised_words(phrase), 23u) << phrase;
    EXPECT_EQ(phrase, pair_words(bytes32(n), material));
  }
  // All ones in N: the largest value still fits in 23 words.
  for (std::size_t i = 0; i < 32; ++i) value[i] = static_cast<std::uint8_t>(~key[i]);
  // N is 2^256 - 1. In base 3177, the base of the names below, 22 digits reach only about 2^255.9,
  // so 23 are needed.
  EXPECT_EQ(zove::count_capitalised_words(pair_words(value, material)), 23u);
  EXPECT_NE(pair_words(bytes32(1), material), pair_words(bytes32(1), bytes32(2)));
}

TEST(PairWords, TwoWordNames) {
  for (std::uint8_t n : {0, 1, 2, 3}) {
    const auto v = bytes32(n);
    const std::string p = pseudonym_words(v);
    EXPECT_EQ(zove::count_capitalised_words(p), 2u) << p;
    // The number behind the words, from the definition.
    const auto h = primitives::Blake3().update(base::as_bytes("QORVAT_PSEUDONYM_v1")).update(v).finalize();
    const std::uint64_t o = base::load_u64_le(h.data()) % (3177ull * 3177);
    std::string want = zove::words_from_u64(o);
    // A number below 3177 takes one word, so the zero word goes in front to keep the name at two.
    if (o < 3177) want = "Work" + want;
    EXPECT_EQ(p, want);
  }
  const std::string name = device_name_words(bytes32(1), bytes32(2));
  EXPECT_EQ(zove::count_capitalised_words(name), 2u);
  EXPECT_NE(name, device_name_words(bytes32(2), bytes32(1)));
}

TEST(PairWords, NfcAndBleTags) {
  const auto m = bytes32(1), d = bytes32(2);
  const auto nfc = nfc_pair_tag(m, d, 7);
  EXPECT_NE(nfc, nfc_pair_tag(m, d, 8));
  EXPECT_NE(nfc, nfc_pair_tag(bytes32(3), d, 7));
  // The BLE tag is the first half of the full-length computation under its own context.
  const auto key = primitives::blake3_derive_key("qorvat ble beacon v1", m);
  // The counter 7 as a little-endian u64, hashed after d.
  std::array<std::uint8_t, 8> t{7, 0, 0, 0, 0, 0, 0, 0};
  const auto full = primitives::Blake3::keyed(key.span()).update(d).update(t).finalize();
  const auto ble = ble_beacon_tag(m, d, 7);
  EXPECT_TRUE(std::equal(ble.begin(), ble.end(), full.begin()));
  EXPECT_FALSE(std::equal(ble.begin(), ble.end(), nfc.begin()));
}

}  // namespace
}  // namespace zemk
