#include "zemk/scoped.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace zemk {
namespace {

std::array<std::uint8_t, 32> reader(std::uint8_t n) {
  std::array<std::uint8_t, 32> r;
  r.fill(n);
  return r;
}

std::array<std::uint8_t, kCapsuleSize> capsule() {
  std::array<std::uint8_t, kCapsuleSize> c;
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint8_t>(i * 3);
  return c;
}

TEST(ScopedSlot, IdsAndKeysDependOnReaderAndLabel) {
  const auto label = base::as_bytes("avatar");
  const auto a = reader(1), b = reader(2);
  EXPECT_NE(scoped_slot_id(a, label), scoped_slot_id(b, label));
  EXPECT_FALSE(scoped_slot_keys(a, label) == scoped_slot_keys(b, label));
  EXPECT_NE(scoped_slot_id(a, label), scoped_slot_id(a, base::as_bytes("avatars")));
  // The length is hashed: an empty label differs from a single zero byte.
  const std::uint8_t zero = 0;
  EXPECT_NE(scoped_slot_id(a, {}), scoped_slot_id(a, {&zero, 1}));
}

TEST(ScopedSlot, OpensOnlyForItsReader) {
  const auto label = base::as_bytes("attachment");
  const auto a = reader(1), b = reader(2);
  const auto c = capsule();
  const auto slot = seal_scoped_slot(a, label, c);
  ASSERT_TRUE(slot.has_value()) << slot.error();
  EXPECT_EQ(slot->id, scoped_slot_id(a, label));

  const auto opened = open_scoped_slot(a, label, slot->sealed);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_TRUE(std::equal(c.begin(), c.end(), opened->span().begin()));

  EXPECT_EQ(open_scoped_slot(b, label, slot->sealed).error(), "scoped: slot does not open");
  EXPECT_FALSE(open_scoped_slot(a, base::as_bytes("attachmenT"), slot->sealed).has_value());
  auto altered = slot->sealed;
  altered[10] ^= 1;
  EXPECT_FALSE(open_scoped_slot(a, label, altered).has_value());
  EXPECT_FALSE(open_scoped_slot(a, label, base::ByteView(slot->sealed).first(kSealedSlotSize - 1)).has_value());
  // The nonce travels in the slot: altering it fails too.
  altered = slot->sealed;
  altered[0] ^= 1;
  EXPECT_FALSE(open_scoped_slot(a, label, altered).has_value());
}

TEST(ScopedSlot, EverySlotHasItsOwnNonceAndReaderOrderIsKept) {
  const auto label = base::as_bytes("");
  const std::array<std::uint8_t, 32> readers[] = {reader(5), reader(6), reader(5)};
  const auto slots = seal_scoped_slots(readers, label, capsule());
  ASSERT_TRUE(slots.has_value());
  ASSERT_EQ(slots->size(), 3u);
  ASSERT_EQ((*slots)[0].sealed.size(), 104u);
  EXPECT_EQ((*slots)[1].id, scoped_slot_id(readers[1], label));
  EXPECT_EQ((*slots)[0].id, (*slots)[2].id);

  // Republishing for one reader and label (same wrap key) never repeats a nonce,
  // so two slots never share a keystream; each still opens.
  EXPECT_FALSE(std::equal((*slots)[0].sealed.begin(), (*slots)[0].sealed.begin() + kSlotNonceSize,
                          (*slots)[2].sealed.begin()));
  const auto c = capsule();
  for (std::size_t i : {0u, 2u}) {
    const auto opened = open_scoped_slot(readers[i], label, (*slots)[i].sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(std::equal(c.begin(), c.end(), opened->span().begin()));
  }
  // Under one wrap key the capsule bytes differ between slots: no XOR of two capsules leaks.
  EXPECT_FALSE(std::equal((*slots)[0].sealed.begin() + kSlotNonceSize, (*slots)[0].sealed.end(),
                          (*slots)[2].sealed.begin() + kSlotNonceSize));
}

}  // namespace
}  // namespace zemk
