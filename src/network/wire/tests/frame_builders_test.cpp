// The frames this device builds read back through their own parsers field
// for field, signed by the builder's key; absent optional fields stay absent.

#include <gtest/gtest.h>

#include <limits>

#include "qorvat/network/wire/frame_catalogue.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

FrameSigner signer() { return frame_signer_of(sender_key()); }
Key32 key(std::uint8_t v) { return filled(v); }

TEST(FrameBuilders, HistoryFramesReadBackWithTheirValuesAndHeaderTime) {
  struct Case {
    std::int64_t before;
    std::uint32_t limit;
  };
  for (const Case c : {Case{std::numeric_limits<std::int64_t>::max(), 50}, Case{5'000'000'000'000, 0},
                       Case{1, std::numeric_limits<std::uint32_t>::max()}}) {
    auto doc = build_hist_req(key(0x70), c.before, c.limit, key(0x01), 7'000'000'000'000, signer());
    ASSERT_TRUE(doc) << doc.error();
    auto f = parse_hist_req(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->tok, key(0x70));
    EXPECT_EQ(f->rid, key(0x01));
    EXPECT_EQ(f->before, c.before);
    EXPECT_EQ(f->limit, c.limit);
    EXPECT_EQ(f->header_time, 7'000'000'000'000);
    EXPECT_EQ(f->sender, sender_key().public_key());
  }
  for (const std::optional<std::uint64_t> ek : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{12}}) {
    auto doc = build_hist_page(key(0x70), key(0x02), ek, 0xA1B2C3D4, base::Bytes{9, 8, 7}, signer());
    ASSERT_TRUE(doc) << doc.error();
    auto f = parse_hist_page(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->ek, ek);
    EXPECT_EQ(f->skf, 0xA1B2C3D4u);
    EXPECT_EQ(f->data, (base::Bytes{9, 8, 7}));
    EXPECT_EQ(f->rid, key(0x02));
  }
}

TEST(FrameBuilders, ChainPullsAndCheckpointFramesReadBack) {
  struct Pull {
    std::optional<std::uint64_t> era;
    std::optional<std::uint32_t> tag;
  };
  for (const Pull p : {Pull{}, Pull{4, std::nullopt}, Pull{9, 0xDEADBEEF}}) {
    auto doc = build_chain_pull(key(0x33), p.era, p.tag, signer());
    ASSERT_TRUE(doc) << doc.error();
    auto f = parse_chain_pull(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->tok, key(0x33));
    EXPECT_EQ(f->era, p.era);
    EXPECT_EQ(f->tag, p.tag);
  }
  auto miss = build_chain_pull_miss(key(0x34), signer());
  ASSERT_TRUE(miss);
  ASSERT_TRUE(parse_chain_pull_miss(*miss));
  EXPECT_EQ(parse_chain_pull_miss(*miss)->tok, key(0x34));
  // A frame of one kind is no frame of another.
  EXPECT_FALSE(parse_chain_pull(*miss));

  auto req = build_ckpt_req(std::numeric_limits<std::uint64_t>::max(), signer());
  ASSERT_TRUE(req);
  EXPECT_EQ(parse_ckpt_req(*req)->ek, std::numeric_limits<std::uint64_t>::max());
  auto state = build_ckpt_state(11, base::Bytes(80, 0x5A), signer());
  ASSERT_TRUE(state);
  auto s = parse_ckpt_state(*state);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ek, 11u);
  EXPECT_EQ(s->data, base::Bytes(80, 0x5A));
  EXPECT_EQ(s->sender, sender_key().public_key());
}

}  // namespace
}  // namespace qorvat::network::wire
