/*
 * Checks the trimming of old lanes when a friendship's chains are loaded from the vault. The
 * fixture opens a vault over an in-memory store, the tests put an encoded chains document into it,
 * and gc_retired_lanes_at_load reads, decodes and trims it. Eleven lanes that received nothing
 * come back as eight, with the oldest positions dropped from the front. The trim is made on the
 * returned copy and leaves one log line, so the tests look at the result, the stored bytes and the
 * log together.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::groups {
namespace {

using base::testing::filled;

// Chains with `n` lanes, none of which received anything.
types::FriendshipChains chains_with_lanes(std::size_t n) {
  auto c = types::make_friendship_chains(filled(0xAB), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(8)));
  c.era_lineage = filled(9);
  // The lane fields are parallel lists in which index i describes one lane, so each turn must add
  // one entry to each of them. Labels count up from 0x10, which lets a test read from the first
  // label how many lanes were dropped.
  for (std::size_t i = 0; i < n; ++i) {
    c.lane_labels.push_back(filled(static_cast<std::uint8_t>(0x10 + i)));
    c.positions.push_back(0);
    c.lanes.push_back(types::Lane{std::nullopt, base::SecretBytes(types::kLaneWindowBytes, 1)});
    c.era_tags.push_back(0);
    c.last_ident.emplace_back();
    c.last_received_hash.push_back(std::nullopt);
    c.last_received_time.push_back(std::nullopt);
    // The anchor is computed from the label and lane just added, so this must come after both.
    c.anchors.push_back(types::anchor_hash(c.lane_labels.back(), c.lanes.back()));
  }
  return c;
}

struct LaneGcTest : base::testing::SandboxTest {
  void SetUp() override {
    SandboxTest::SetUp();
    h = yelb::open_memory_vault(store);
    ASSERT_TRUE(h.vault->set_identity(filled(0x5E)));
  }
  void TearDown() override {
    // The tests compare the whole log, so a line left over from one test could fail the next.
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() { return logging::read_log_texts(); }
  void store_chains(const types::Id32& id, base::ByteView doc) {
    ASSERT_TRUE(h.vault->put(yelb::record_entry_key("chains", id), doc));
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
};

TEST_F(LaneGcTest, PrunesInMemoryAndLogsTheTrim) {
  const auto doc = types::encode_friendship_chains(chains_with_lanes(11)).value();
  store_chains(filled(0xAB), doc);
  auto c = gc_retired_lanes_at_load(filled(0xAB), *h.vault);
  ASSERT_TRUE(c) << yelb::yelb_error_fmt(c.error());
  EXPECT_EQ(c->lane_count(), 8u);
  // Labels ran from 0x10 to 0x1A; with 0x10, 0x11 and 0x12 gone, 0x13 comes first.
  EXPECT_EQ(c->lane_labels.front(), filled(0x13));
  // The stored copy is untouched.
  EXPECT_EQ(h.vault->get(yelb::record_entry_key("chains", filled(0xAB)))->value(), doc);
  // The size logged is that of the stored document before the trim, and the id is cut to its first
  // four bytes.
  const std::string want = "LANE: load-time GC pruned 3 retired lane(s) from abababab (" +
                           std::to_string(doc.size()) + " bytes on disk before the trim)";
  EXPECT_EQ(logged(), std::vector<std::string>{want});
}

// Eight lanes are exactly what the trim keeps, so this is the boundary where nothing is removed or
// logged.
TEST_F(LaneGcTest, NothingToPruneLoadsWithoutALogLine) {
  store_chains(filled(0xAB), types::encode_friendship_chains(chains_with_lanes(8)).value());
  auto c = gc_retired_lanes_at_load(filled(0xAB), *h.vault);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->lane_count(), 8u);
  EXPECT_TRUE(logged().empty());
}

TEST_F(LaneGcTest, Failures) {
  // No entry: a Parse error naming the id's first eight bytes.
  auto missing = gc_retired_lanes_at_load(filled(0xCD), *h.vault);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), yelb::YelbError::parse("No chains found for friendship cdcdcdcdcdcdcdcd"));

  // A stored value the decoder refuses: its text as a Parse error.
  store_chains(filled(0xAB), base::Bytes{1, 2, 3});
  auto refused = gc_retired_lanes_at_load(filled(0xAB), *h.vault);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, yelb::YelbError::Kind::Parse);
  EXPECT_EQ(refused.error().text.rfind("chains failed verified read: ", 0), 0u) << refused.error().text;

  // A vault error comes back as it is.
  h.vault->cache_erase(yelb::record_entry_key("chains", filled(0xAB)));
  // This entry was put into the vault earlier in the test, so it is erased from the cache first;
  // the planned fault is tied to a get request, which a cached value would not need.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "disk on fire"));
  auto broken = gc_retired_lanes_at_load(filled(0xAB), *h.vault);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, yelb::YelbError::Kind::Vault);
  EXPECT_NE(broken.error().text.find("disk on fire"), std::string::npos);
}

}  // namespace
}  // namespace qorvat::groups
