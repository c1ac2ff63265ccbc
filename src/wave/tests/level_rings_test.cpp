// The call screen's level rings: absent outside a call, sides numbered from one.

#include <gtest/gtest.h>

#include "qorvat/wave/call_screen_slots.hpp"

namespace qorvat::wave {
namespace {

TEST(LevelRingsSlot, AbsentOutsideACallAndNumberedFromOne) {
  LevelRings rings;
  rings.push(0, {1, 1, 1, 1});
  EXPECT_FALSE(rings.read([](const std::optional<LevelRingPair>& p) { return p.has_value(); }));
  rings.start();
  rings.push(1, {1, 2, 3, 4});
  rings.push(1, {5, 6, 7, 8});
  rings.push(7, {1, 1, 1, 1});  // no such side: ignored
  rings.read([](const std::optional<LevelRingPair>& p) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sides[0]->newest, 0u);
    EXPECT_EQ(p->sides[1]->newest, 2u);
    EXPECT_EQ(p->sides[1]->slots[2].levels[0], 5.0f);
    EXPECT_EQ(p->sides[1]->slots[2].seq, 2u);
  });
  rings.stop();
  EXPECT_FALSE(rings.read([](const std::optional<LevelRingPair>& p) { return p.has_value(); }));
}

}  // namespace
}  // namespace qorvat::wave
