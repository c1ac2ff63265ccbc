#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "qorvat/crypto/hardened_hash.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {
namespace {

Id32 filled(std::uint8_t v) {
  Id32 a;
  a.fill(v);
  return a;
}

TEST(FriendshipChains, EraTagIsTheLittleEndianHeadOfTheHardenedHash) {
  const Id32 key = filled(0x42);
  base::Bytes input = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'E', 'R', 'A', '_', 'T', 'A', 'G', '_', 'v', 0x01};
  input.insert(input.end(), key.begin(), key.end());
  ASSERT_EQ(input.size(), 49u);
  const auto h = crypto::hardened_hash(input);
  const std::uint32_t want = h[0] | (h[1] << 8) | (h[2] << 16) | (std::uint32_t{h[3]} << 24);
  EXPECT_EQ(era_tag_of_key(key), want);

  FriendshipChains chains;
  EXPECT_EQ(era_tag(chains), std::nullopt);
  chains.lane_root = base::Secret<32>(std::span<const std::uint8_t, 32>(key));
  EXPECT_EQ(era_tag(chains), want);
  EXPECT_NE(era_tag_of_key(filled(0x43)), want);
}

TEST(FriendshipChains, ConversationTokenSortsItsIdsAndKeepsDuplicates) {
  const Id32 a = filled(0x01), b = filled(0xF0);
  const std::vector<Id32> ab = {a, b}, ba = {b, a}, aab = {a, a, b};
  EXPECT_EQ(conversation_token(ab), conversation_token(ba));
  EXPECT_NE(conversation_token(ab), conversation_token(aab));

  base::Bytes input(std::string_view("QORVAT_CONVERSATION_TOKEN_v\x01").size());
  std::string_view tag = "QORVAT_CONVERSATION_TOKEN_v\x01";
  std::copy(tag.begin(), tag.end(), input.begin());
  EXPECT_EQ(conversation_token({}), crypto::hardened_hash(input));
  input.insert(input.end(), a.begin(), a.end());
  input.insert(input.end(), b.begin(), b.end());
  EXPECT_EQ(conversation_token(ba), crypto::hardened_hash(input));
}

}  // namespace
}  // namespace qorvat::types
