// The device vault's block files damaged between two opens, and opened again
// by the program's own opener: what comes back, what is counted as lost and
// what is logged.

#include <gtest/gtest.h>

#include "log_capture.hpp"
#include "vault_files_fixture.hpp"

namespace yelb {
namespace {

using namespace belmistrad;
using testing::BlockFileView;
using testing::file_state;
using testing::key_of;
using testing::value_of;

class VaultDamageTest : public testing::VaultFilesTest {
 protected:
  // Both layouts: files the opener makes, or legacy files made by hand.
  void start_over(bool legacy) {
    std::filesystem::remove(paths().primary_file);
    std::filesystem::remove(paths().mirror_file);
    if (legacy) make_legacy_files();
  }
};

// Writes the block on both files.
void write_both(const BlockFileView& a, const BlockFileView& b, std::uint64_t n, const Block& block) {
  a.write(n, block);
  b.write(n, block);
}

// A head the engine cannot serve, written with a valid seal on both files:
// a root record or spine naming a ring of two slots (the fence needs four),
// or a spine whose time cannot advance. The committed state before it opens.
TEST_F(VaultDamageTest, GeometryAndTimesTheEngineCannotServeAreNotTaken) {
  enum class Craft { small_ring, endless_time };
  for (bool legacy : {false, true}) {
    for (Craft craft : {Craft::small_ring, Craft::endless_time}) {
      SCOPED_TRACE(::testing::Message() << (legacy ? "legacy" : "opener's layout") << ", "
                                        << (craft == Craft::small_ring ? "small ring" : "time"));
      start_over(legacy);
      {
        auto v = open();
        ASSERT_TRUE(v);
        fill(*v->vault, 0, 30, 10, 200);
      }
      auto state = file_state(paths().primary_file);
      ASSERT_TRUE(state);
      const std::uint64_t blocks = primary().blocks();
      if (craft == Craft::small_ring && state->root) {
        RootRecord r = *state->root;
        r.gen += 1;
        r.ring = 1;
        write_both(primary(), mirror(), root_slot(r.gen), r.encode());
      } else if (craft == Craft::small_ring) {
        SpineBlock s = state->head;
        s.gen = (s.gen + 2) & ~std::uint64_t{1};  // even: slot 0 of a two-slot ring
        s.ring = 1;
        s.hamt = {};
        s.hamtat = 0;
        write_both(primary(), mirror(), 0, s.encode());
      } else {
        SpineBlock s = state->head;
        s.gen += 1;
        s.prev = spine_hash(state->head);
        s.time = INT64_MAX;
        const std::uint64_t base = state->head_block - spine_slot(state->head.gen, kDefaultRing);
        write_both(primary(), mirror(), spine_block(base, s.gen, kDefaultRing), s.encode());
      }
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
      auto seen = read(*v->vault, 30);
      EXPECT_EQ(seen.size(), 30u);
      for (std::uint32_t i = 0; i < 8; ++i) write(*v->vault, {{key_of(100 + i), value_of(i, 300)}});
      EXPECT_EQ(read(*v->vault, 30), seen);
      EXPECT_EQ(v->vault->stats().tract_len, state->head.tract);
      v.reset();
      EXPECT_EQ(primary().blocks(), blocks);
    }
  }
}

}  // namespace
}  // namespace yelb
