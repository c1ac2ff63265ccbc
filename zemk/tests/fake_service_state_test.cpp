// The in-process service's kept state: written and read back, every store comes
// back as it was; a document that does not read changes nothing.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk {
namespace {

using base::testing::filled;
using testing::FakeZemkService;

// Builds a registry record whose bytes all equal fill, then sets the fields that matter. The kind
// goes in after the fill, which would otherwise overwrite it. A pointer also gets its position,
// lowest byte first, so 5 is written as 05 00 00 00; for other kinds the position is ignored.
PhonebookRecord record_of(std::uint8_t kind, std::uint8_t fill, std::uint32_t position = 0) {
  PhonebookRecord r{};
  r.fill(fill);
  r[0] = kind;
  if (kind == kRecordPointer) {
    for (std::size_t i = 0; i < 4; ++i) r[record_field::kPosition + i] = static_cast<std::uint8_t>(position >> (8 * i));
  }
  return r;
}

// A service holding something in each store that planting reaches.
void plant(FakeZemkService& s) {
  s.store_fleet_values(filled(0x01), {{qxd::QxdType::u6(7), qxd::QxdType::d("join")}, {qxd::QxdType::u6(8)}});
  s.store_phonebook(filled(0x02), base::testing::text("record"), base::testing::text("eggs"));
  // The three records go to the same handle but are of different kinds, so they land in the
  // registry's count, slots and addresses. The last has empty eggs, to show that an empty value
  // survives too.
  s.store_registry_record(filled(0x03), record_of(kRecordIdentity, 0xA1), base::testing::text("count eggs"));
  s.store_registry_record(filled(0x03), record_of(kRecordPointer, 0xA2, 5), base::testing::text("slot eggs"));
  s.store_registry_record(filled(0x03), record_of(kRecordAddress, 0xA3), {});
  s.set_gripe_status(filled(0x04), "answered", base::testing::text("thanks"), "0.118");
  s.queue_inbox_event(filled(0x05), qxd::QxdType::d("bind"));
}

TEST(FakeServiceState, WhatIsKeptComesBackAsItWas) {
  FakeZemkService first;
  plant(first);
  const base::Bytes kept = first.save_state();

  FakeZemkService second;
  ASSERT_TRUE(second.load_state(kept));
  // Saving again must give the same bytes. This covers the stores that have no check of their own
  // below, and it relies on saving the same content in the same order each time.
  EXPECT_EQ(second.save_state(), kept);
  const auto gripe = second.gripe(filled(0x04));
  ASSERT_TRUE(gripe);
  EXPECT_EQ(gripe->state, "answered");
  EXPECT_EQ(gripe->note, base::testing::text("thanks"));
  EXPECT_EQ(gripe->version, "0.118");
  const auto registry = second.phonebook_registry(filled(0x03));
  ASSERT_TRUE(registry.count);
  EXPECT_EQ(registry.count->record, record_of(kRecordIdentity, 0xA1));
  // The slot is filed under 5, the position written inside the pointer record, and not under its
  // order of arrival.
  ASSERT_EQ(registry.slots.count(5), 1u);
  EXPECT_EQ(registry.slots.at(5).eggs, base::testing::text("slot eggs"));
  ASSERT_EQ(registry.addresses.size(), 1u);
  // The address is not passed on its own when planting; it is taken from the record's bytes, which
  // were filled with 0xA3.
  EXPECT_EQ(registry.addresses.begin()->first, filled(0xA3));
  EXPECT_TRUE(registry.addresses.begin()->second.eggs.empty());
  // A fresh service keeps nothing, so its state differs.
  EXPECT_NE(FakeZemkService().save_state(), kept);
}

TEST(FakeServiceState, ADocumentThatDoesNotReadChangesNothing) {
  FakeZemkService service;
  // The service is filled first, so a load that cleared or overwrote a store before finding the
  // fault would be noticed.
  plant(service);
  const base::Bytes before = service.save_state();
  base::Bytes cut = FakeZemkService().save_state();
  // Half of a real saved state begins correctly and ends too early, while the junk text fails from
  // its first bytes.
  cut.resize(cut.size() / 2);
  for (const base::Bytes& bad : {base::testing::text("junk"), cut}) {
    EXPECT_FALSE(service.load_state(bad));
    EXPECT_EQ(service.save_state(), before);
  }
}

}  // namespace
}  // namespace zemk
