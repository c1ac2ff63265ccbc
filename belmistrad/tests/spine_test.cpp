/*
 * Checks which blocks are accepted as a spine or root record from a given slot, then the ring that
 * appends spines and the rotation that moves it to another band. Blocks come from spine_of,
 * root_of or a BlockWriter and are read back through read_spine_slot or read_root_slot. The ring
 * tests move the pair's mirror into a SpineRing but keep the pair, to count reads and writes, make
 * writes fail and look at raw blocks. Order matters there: a spine must carry the hash of the one
 * appended before it.
 */
#include <gtest/gtest.h>

#include "geometry.hpp"
#include "root_record.hpp"
#include "belmistrad/sealed_block.hpp"
#include "fixtures.hpp"

namespace belmistrad {
namespace {

using testing::MemoryPair;

// A spine that encodes and reads back as valid for rings 1 to 32. prev stays unset, so it can be
// appended as it is only at gen 0; later gens need prev filled in by the caller. plow moves with
// gen (gen 5 gives 3005), so spines of different gens differ in more than their number.
SpineBlock spine_of(std::uint64_t gen, std::uint8_t ring = 8) {
  SpineBlock s;
  s.gen = gen;
  s.ring = ring;
  s.tract = 1000;
  s.hamt = Seal{4, 5};
  s.hamtat = 17;
  s.plow = 3000 + gen;
  s.live = 12;
  s.time = 1700000000;
  s.reap = 2000;
  return s;
}

bool is_spine(const SpineSlot& s) { return std::holds_alternative<SpineBlock>(s); }
bool is_invalid(const SpineSlot& s) { return std::holds_alternative<InvalidSlot>(s); }

TEST(SpineSlot, RoundTripAndBlankness) {
  SpineBlock s = spine_of(300);
  // Slot 44 is the only one that fits: a ring of 8 has 256 slots, and 300 - 256 = 44.
  SpineSlot got = read_spine_slot(s.encode(), 44, true, 8);
  ASSERT_TRUE(is_spine(got));
  EXPECT_EQ(std::get<SpineBlock>(got), s);
  // The count of values is written when known and read back; older spines lack it.
  s.keys = 123456;
  EXPECT_EQ(std::get<SpineBlock>(read_spine_slot(s.encode(), 44, true, 8)), s);
  // A time the open could not advance from is no spine.
  s.time = INT64_MAX - 1;
  EXPECT_TRUE(is_invalid(read_spine_slot(s.encode(), 44, true, 8)));
  EXPECT_TRUE(std::holds_alternative<BlankSlot>(read_spine_slot(Block{}, 3, false, 8)));
  // Blank means zero throughout: a single set byte, near the start or far into the block, turns
  // the slot from blank to invalid.
  for (std::size_t i : {0u, 40u, 41u, 2000u, 4095u}) {
    Block b{};
    b[i] = 1;
    EXPECT_TRUE(is_invalid(read_spine_slot(b, 0, false, 8))) << i;
  }
}

TEST(SpineSlot, TheSlotRule) {
  Block b = spine_of(300).encode();
  for (std::uint64_t slot = 0; slot < 256; ++slot) {
    EXPECT_EQ(is_spine(read_spine_slot(b, slot, true, 8)), slot == 44) << slot;
  }
  struct Case {
    std::uint8_t ring;
    bool check;
    std::uint8_t expected;
    bool valid;
  };
  // A ring outside 1 to 32 is refused even with the check off. Within that range the expected ring
  // counts only when the check is on: 32 against an expected 8 passes without it and fails with
  // it.
  for (Case c : {Case{0, false, 0, false}, Case{33, false, 33, false}, Case{32, false, 8, true},
                 Case{32, true, 8, false}, Case{32, true, 32, true}, Case{1, true, 1, true}}) {
    Block r = spine_of(300, c.ring).encode();
    // The slot is computed only for rings within 1 to 32; the two refused rings just use slot 0.
    std::uint64_t slot = c.ring == 0 || c.ring > 32 ? 0 : spine_slot(300, c.ring);
    EXPECT_EQ(is_spine(read_spine_slot(r, slot, c.check, c.expected)), c.valid)
        << int(c.ring) << " " << c.check;
  }
}

TEST(SpineSlot, FieldRules) {
  // Takes the writer by value, so a caller can put fields of its own in front of gen before
  // handing it over. The gen is 1, which is why the results are read from slot 1.
  auto base = [](BlockWriter w, bool time_as_float) {
    w.field("gen", unsigned_value(1))
        .field("prev", hash_value(Seal{1}))
        .field("ring", qxd::QxdType::u3(8))
        .field("tract", unsigned_value(10))
        .field("hamt", hash_value(Seal{}))
        .field("hamtat", unsigned_value(0))
        .field("plow", unsigned_value(5))
        .field("live", unsigned_value(0));
    if (time_as_float) {
      // A time of the wrong type counts as no time at all, hence the reason "missing time" below
      // rather than a type error.
      w.field("time", qxd::QxdType::e(qxd::OrvenTime::f6(1.5)));
    } else {
      w.field("time", time_value(99));
    }
    return w.seal();
  };
  // An unknown field before gen is skipped; no reap is fine.
  SpineSlot extra =
      read_spine_slot(base(BlockWriter::start(kSchemaSpine).field("zz", unsigned_value(4)), false),
                      1, true, 8);
  ASSERT_TRUE(is_spine(extra));
  EXPECT_FALSE(std::get<SpineBlock>(extra).reap.has_value());
  EXPECT_EQ(std::get<SpineBlock>(extra).time, 99);

  SpineSlot float_time = read_spine_slot(base(BlockWriter::start(kSchemaSpine), true), 1, true, 8);
  ASSERT_TRUE(is_invalid(float_time));
  EXPECT_EQ(std::get<InvalidSlot>(float_time).reason, "missing time");

  Block foreign = RootRecord{}.encode();
  EXPECT_EQ(std::get<InvalidSlot>(read_spine_slot(foreign, 0, false, 8)).reason,
            "foreign schema: belmistrad.root");
  // This block has no gen either, yet the reported reason is the hash length: a malformed prev is
  // named ahead of the missing fields.
  Block short_prev = BlockWriter::start(kSchemaSpine)
                         .field("prev", qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(16, 1)))
                         .seal();
  EXPECT_EQ(std::get<InvalidSlot>(read_spine_slot(short_prev, 0, false, 8)).reason,
            "hash length 16 != 32");
  Block unsealed = spine_of(1).encode();
  // The bit is flipped after encode has sealed the block, so the seal no longer matches the
  // content. Slot 1 is right for gen 1, which leaves the seal as the reason.
  unsealed[100] ^= 1;
  EXPECT_EQ(std::get<InvalidSlot>(read_spine_slot(unsealed, 1, false, 8)).reason,
            "seal verification failed");
}

TEST(SpineRing, AppendChecksTheChain) {
  MemoryPair pair(300);
  SpineRing ring(std::move(pair.mirror), 0, 8);
  SpineBlock g = spine_of(0);
  g.prev[3] = 1;
  EXPECT_EQ(ring.append(g).error(), VaultError::corrupt("genesis prev_hash must be zeros"));
  EXPECT_EQ(ring.append(spine_of(1)).error(), VaultError::corrupt("genesis must be gen 0, got 1"));
  EXPECT_EQ(ring.append(spine_of(0, 9)).error(),
            VaultError::corrupt("entry geometry does not match ring"));
  ASSERT_TRUE(ring.append(spine_of(0)));
  // One write in total shows that the three refused appends above were turned down before anything
  // reached the disk.
  EXPECT_EQ(pair.primary->writes, 1u);

  SpineBlock prev = spine_of(0);
  for (std::uint64_t gen = 1; gen <= 3; ++gen) {
    SpineBlock s = spine_of(gen);
    s.prev = spine_hash(prev);
    ASSERT_TRUE(ring.append(s));
    prev = s;
  }
  SpineBlock skip = spine_of(5);
  // The hash is the right one here, so the gap from 3 to 5 is the only thing wrong. The next
  // append is the reverse: gen 4 is right and its prev is not.
  skip.prev = spine_hash(prev);
  EXPECT_EQ(ring.append(skip).error(), VaultError::corrupt("append gen 5 after head 3"));
  EXPECT_EQ(ring.append(spine_of(4)).error(),
            VaultError::corrupt("prev_hash does not chain to head"));

  // Both files failing: nothing can take the spine.
  pair.primary->fail_writes_from = 0;
  pair.secondary->fail_writes_from = 0;
  SpineBlock next = spine_of(4);
  next.prev = spine_hash(prev);
  EXPECT_EQ(ring.append(next).error().kind, VaultErrorKind::Io);
  // A failed append leaves the head where it was, so the ring still stands at gen 3 in slot 3.
  EXPECT_EQ(ring.head()->gen, 3u);
  EXPECT_EQ(ring.head_slot(), 3u);
}

TEST(SpineRing, TheRingWrapsAfter256Spines) {
  MemoryPair pair(300);
  SpineRing ring(std::move(pair.mirror), 0, 8);
  std::optional<SpineBlock> prev;
  // 257 spines for 256 slots: gen 256 lands in slot 0 over gen 0, while slot 1 still holds gen 1.
  for (std::uint64_t gen = 0; gen <= 256; ++gen) {
    SpineBlock s = spine_of(gen);
    if (prev) s.prev = spine_hash(*prev);
    ASSERT_TRUE(ring.append(s)) << gen;
    prev = s;
  }
  EXPECT_EQ(ring.head_slot(), 0u);
  Block slot0 = pair.block_on(pair.primary, 0);
  SpineSlot got = read_spine_slot(slot0, 0, true, 8);
  ASSERT_TRUE(is_spine(got));
  EXPECT_EQ(std::get<SpineBlock>(got).gen, 256u);
  EXPECT_EQ(std::get<SpineBlock>(read_spine_slot(pair.block_on(pair.secondary, 1), 1, true, 8)).gen,
            1u);
}

// The fence's limits come from the spines the ring wrote, without reading
// their slots; a ring moved to another band reads that band's slots again,
// which do not hold those gens.
TEST(SpineRing, RecentLimitsOfWrittenSpinesAreKnownUntilTheBandMoves) {
  // 524 blocks: four root slots, two bands of 256 spine slots and 8 blocks more.
  MemoryPair pair(4 + 2 * 256 + 8);
  SpineRing ring(std::move(pair.mirror), band_base(0, 8), 8);
  for (std::uint64_t gen = 0; gen < 6; ++gen) {
    SpineBlock s = spine_of(gen);
    // reap moves with gen so that each spine has its own limit. For gen 5, reap 2005 plus the
    // tract of 1000 is 3005, the first value expected below, newest first.
    s.reap = 2000 + gen;
    if (ring.head()) s.prev = spine_hash(*ring.head());
    ASSERT_TRUE(ring.append(s)) << gen;
  }
  // Taken after the last append, so that only reads made by recent_limits can change the sum.
  const std::uint64_t reads = pair.primary->reads + pair.secondary->reads;
  auto limits = ring.recent_limits();
  ASSERT_TRUE(limits);
  EXPECT_EQ(*limits, (std::vector<std::uint64_t>{3005, 3004, 3003, 3002}));
  EXPECT_EQ(pair.primary->reads + pair.secondary->reads, reads);

  ring.set_base(band_base(1, 8));
  limits = ring.recent_limits();
  ASSERT_TRUE(limits);
  // Band 1 was never written, and a slot without the wanted gen gives a limit of 0, not an error.
  EXPECT_EQ(*limits, (std::vector<std::uint64_t>{0, 0, 0, 0}));
  // Back in band 0 the slots still hold gens 2 to 5, so the same limits come back, this time from
  // disk.
  ring.set_base(band_base(0, 8));
  limits = ring.recent_limits();
  ASSERT_TRUE(limits);
  EXPECT_EQ(*limits, (std::vector<std::uint64_t>{3005, 3004, 3003, 3002}));
}

// The values go in by position, so changing the order of the fields in RootRecord changes what
// they mean here.
RootRecord root_of(std::uint64_t gen) {
  return RootRecord{gen, Seal{7}, 8, band_base(2, 8), band_base(1, 8), 40, 3, 4, 1700000000};
}

TEST(RootRecord, RoundTripAndSlotRule) {
  RootRecord r = root_of(6);
  // Four root slots: gen 6 belongs in slot 6 % 4 = 2, and slot 1 is refused below.
  auto got = read_root_slot(r.encode(), 2);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, r);
  EXPECT_EQ(read_root_slot(r.encode(), 1).error(), "root: record in the wrong slot");
  EXPECT_FALSE(read_root_slot(Block{}, 0));
  // Gen 4 fits slot 0 (4 % 4), so the slot rule is met and the missing prev is what gets reported.
  Block partial = BlockWriter::start(kSchemaRoot).field("gen", unsigned_value(4)).seal();
  EXPECT_EQ(read_root_slot(partial, 0).error(), "root: missing prev");
}

TEST(RootRecord, RotationMovesToTheNextBandAndWrapsAfterTheLast) {
  MemoryPair pair(4 + 3 * 256 + 8);
  const std::uint64_t last_band = band_base(2, 8);
  // Leave a non-zero block in the first band: rotation must zero it.
  ASSERT_TRUE(pair.mirror.write_block(band_base(0, 8) + 9, testing::pattern_block(1)));
  SpineRing ring(std::move(pair.mirror), last_band, 8);
  std::optional<RootRecord> root = root_of(6);
  root->at = last_band;
  // Gen 261 sits in slot 261 - 256 = 5. The rotated root must then say since 262, the first gen to
  // go into the new band.
  ring.set_head(5, spine_of(261));
  // Encoded before the rotation, which changes root in place; the new record's prev must be the
  // seal of this old block.
  const Block old_root_block = root->encode();

  ASSERT_TRUE(rotate_band(root, ring, 1800000000));
  EXPECT_EQ(ring.base(), 4u);
  EXPECT_EQ(root->gen, 7u);
  EXPECT_EQ(root->at, 4u);
  EXPECT_EQ(root->was, last_band);
  EXPECT_EQ(root->since, 262u);
  EXPECT_EQ(root->prev, written_seal(old_root_block));
  EXPECT_EQ(root->time, 1800000000);
  auto stored = read_root_slot(pair.block_on(pair.primary, 3), 3);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, *root);
  EXPECT_EQ(pair.block_on(pair.secondary, 4 + 9), Block{});

  // A failing write on both files, blanking the next band or writing the
  // root, keeps the old root and band.
  for (std::uint64_t failing : {0u, 1u}) {
    ASSERT_TRUE(ring.mirror().write_block(band_base(1, 8) + 3, testing::pattern_block(2)));
    // Counted from the writes so far: 0 fails the next write, 1 lets one through and fails the one
    // after it. Both files get the same limit, since one working file could still take the write.
    pair.primary->fail_writes_from = pair.primary->writes + failing;
    pair.secondary->fail_writes_from = pair.secondary->writes + failing;
    RootRecord before = *root;
    EXPECT_FALSE(rotate_band(root, ring, 1900000000)) << failing;
    EXPECT_EQ(*root, before) << failing;
    EXPECT_EQ(ring.base(), 4u) << failing;
    // Without the reset, the write that prepares the next pass would fail too.
    pair.primary->fail_writes_from.reset();
    pair.secondary->fail_writes_from.reset();
  }

  std::optional<RootRecord> none;
  // With no root record there is nothing to rotate: the call succeeds and does not create one.
  EXPECT_TRUE(rotate_band(none, ring, 1));
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace belmistrad
