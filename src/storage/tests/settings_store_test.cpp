/*
 * Loads the settings store from a vault and checks what a given device sees. The first test saves
 * rows through save_settings_blob and loads them for two devices, so that lookups go once to a
 * device's own row and once to the fleet's. The second covers a missing entry, unreadable bytes
 * and a failed read: each gives an empty store, and a log line tells the unreadable case from the
 * others.
 */
#include "qorvat/storage/settings_store.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;
using qxd::QxdType;

class SettingsStoreLoad : public yelb::testing::MemoryVaultTest<5> {
 protected:
  // The entry save_settings_blob writes, so a test can plant bytes there or drop it from the
  // cache.
  yelb::EntryKey settings_key() { return entry_key(kSettingsEntryName, filled(5)); }

  base::ManualClock clock;
};

TEST_F(SettingsStoreLoad, TheStoredRowsComeBackForThisDevice) {
  // Written out of order: the loaded store reads them by key and device all the same.
  const std::vector<zemk::GlobalsRow> globals = {zemk::GlobalsRow{"waves.hold", QxdType::u0(false), 4, false},
                                                 zemk::GlobalsRow{"display.lang", QxdType::x("fr"), 3, false}};
  const std::vector<zemk::DeviceMap> devices = {
      zemk::DeviceMap{filled(2), 50, {zemk::DeviceMapRow{"display.lang", QxdType::x("de"), 51, false}}},
      zemk::DeviceMap{filled(1), 40, {}}};
  ASSERT_TRUE(save_settings_blob(*h.vault, globals, devices, clock));

  const FleetSettings mine = load_settings_store(*h.vault, filled(2));
  EXPECT_EQ(mine.own_device, filled(2));
  ASSERT_EQ(mine.globals.size(), 2u);
  // Saved second but found first: the loaded rows are in key order, and the devices below are in
  // order of their bytes.
  EXPECT_EQ(mine.globals[0].key, "display.lang");
  ASSERT_EQ(mine.devices.size(), 2u);
  EXPECT_EQ(mine.devices[0].device, filled(1));
  ASSERT_TRUE(mine.get("display.lang"));
  // Both a fleet row ("fr") and a row of device 2 ("de") exist for this key, and the device's own
  // row wins.
  EXPECT_EQ(**mine.get("display.lang"), QxdType::x("de")) << "this device's own row";
  ASSERT_TRUE(mine.get("waves.hold"));
  EXPECT_EQ(**mine.get("waves.hold"), QxdType::u0(false));

  // Device 1 is known but has no rows, so the same key falls back to the fleet row.
  const FleetSettings other = load_settings_store(*h.vault, filled(1));
  EXPECT_EQ(**other.get("display.lang"), QxdType::x("fr")) << "the fleet row";
  EXPECT_TRUE(logging::read_log_texts().empty());
}

TEST_F(SettingsStoreLoad, WhatCannotBeReadGivesAnEmptyStoreAndOnlyABadEntryIsLogged) {
  // Nothing stored.
  FleetSettings loaded = load_settings_store(*h.vault, filled(2));
  EXPECT_TRUE(loaded.globals.empty());
  EXPECT_EQ(loaded.own_device, filled(2));
  EXPECT_TRUE(logging::read_log_texts().empty());

  // Stored bytes that are no settings document: logged, and left in the vault.
  const base::Bytes junk = {0x5B, 0x28, 0x01};
  ASSERT_TRUE(h.vault->put(settings_key(), junk));
  loaded = load_settings_store(*h.vault, filled(2));
  EXPECT_TRUE(loaded.globals.empty());
  EXPECT_TRUE(loaded.devices.empty());
  const auto lines = logging::read_log_texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("SETTINGS: stored state unreadable (")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(") \xE2\x80\x94 starting empty")) << lines[0];
  // Loading must not overwrite or delete what it could not read.
  EXPECT_EQ(*h.vault->get(settings_key()), junk);

  // A failed read: empty, without a line.
  logging::clear_log();
  // A readable entry is stored first, so the empty store below can be due to the failed read
  // alone.
  ASSERT_TRUE(save_settings_blob(*h.vault, {zemk::GlobalsRow{"chat.history", QxdType::u0(true), 1, false}}, {}, clock));
  // Without this the load could be answered from the cache and never meet the planned fault.
  h.vault->cache_erase(settings_key());
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "sector gone"));
  loaded = load_settings_store(*h.vault, filled(2));
  EXPECT_TRUE(loaded.globals.empty());
  EXPECT_TRUE(logging::read_log_texts().empty());
}

}  // namespace
}  // namespace qorvat::storage
