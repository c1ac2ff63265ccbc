// A party's ceremony records deleted in order, stopping at the first failure.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/storage/clutch_records.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;

// The records go in the order state, keypairs, slots. An error on the second has to leave the
// third untouched, so that a later run can finish the work.
TEST(ClutchRecords, AFailedKeypairsDeletionLeavesTheSlotsInPlace) {
  yelb::MemoryVaultHandle h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  ASSERT_TRUE(h.vault->set_identity(filled(0x02)));
  const std::array<std::uint8_t, 32> party = filled(0x5A);
  for (const char* name : {"state", "keypairs", "slots"}) {
    ASSERT_TRUE(h.vault->put(entry_key(name, party), base::Bytes{1}));
  }
  // The 1 lets the deletion of "state" pass, and the fault then hits "keypairs".
  h.service->plan(yelb::Fault::error(yelb::RequestKind::del, "disk gone", 1));

  auto deleted = delete_clutch_records(party, *h.vault);
  ASSERT_FALSE(deleted);
  EXPECT_FALSE(h.vault->get(entry_key("state", party)).value());
  EXPECT_TRUE(h.vault->get(entry_key("keypairs", party)).value());
  EXPECT_TRUE(h.vault->get(entry_key("slots", party)).value()) << "nothing after the failure runs";

  // The planned fault is used up by now, so this run passes over the missing state record and
  // removes the other two.
  ASSERT_TRUE(delete_clutch_records(party, *h.vault)) << "an entry already gone counts as deleted";
  EXPECT_FALSE(h.vault->get(entry_key("slots", party)).value());
}

}  // namespace
}  // namespace qorvat::storage
