#include <gtest/gtest.h>

#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/fleet_settings.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::storage {
namespace {

using qxd::Kind;
using qxd::QxdType;

zemk::Bytes32 dev(std::uint8_t v) {
  zemk::Bytes32 b;
  b.fill(v);
  return b;
}
QxdType key_value(std::uint8_t v, std::size_t n = 32) { return QxdType::bytes(Kind::ke, base::Bytes(n, v)); }

FleetSettings store() { return FleetSettings(dev(0x0D)); }

TEST(FleetSettings, LookupOrder) {
  FleetSettings s = store();
  EXPECT_FALSE(s.get("display.lang"));
  s.globals.push_back(GlobalsRow{"display.lang", QxdType::x("en"), 1, false});
  EXPECT_EQ(**s.get("display.lang"), QxdType::x("en"));

  // A device-local row wins over the fleet row.
  s.devices.push_back(DeviceMap{dev(0x0D), 2, {DeviceMapRow{"display.lang", QxdType::x("fr"), 2, false}}});
  EXPECT_EQ(**s.get("display.lang"), QxdType::x("fr"));
  EXPECT_TRUE(s.get("display.lang")->from_device_map);

  // Another device's map does not count.
  s.devices.insert(s.devices.begin(), DeviceMap{dev(0x01), 3, {DeviceMapRow{"waves.hold", QxdType::u3(3), 3, false}}});
  EXPECT_FALSE(s.get("waves.hold"));

  // A linked row defers to the live fleet row, and falls back to itself when the
  // fleet row is a tombstone.
  s.devices[1].rows[0].linked = true;
  EXPECT_EQ(**s.get("display.lang"), QxdType::x("en"));
  s.globals[0].tombstone = true;
  EXPECT_EQ(**s.get("display.lang"), QxdType::x("fr"));
  // Only a tombstoned fleet row: absent.
  s.globals.push_back(GlobalsRow{"gone", QxdType::u3(1), 1, true});
  EXPECT_FALSE(s.get("gone"));
}

TEST(FleetSettings, WriteGoesToFleetOrToThePinnedDeviceRow) {
  FleetSettings s = store();
  EXPECT_TRUE(s.set("b.key", QxdType::u3(1), 10));
  EXPECT_TRUE(s.set("a.key", QxdType::u3(2), 11));
  ASSERT_EQ(s.globals.size(), 2u);
  EXPECT_EQ(s.globals[0].key, "a.key");  // kept sorted

  // The same value again: nothing changes, not even the time.
  EXPECT_FALSE(s.set("b.key", QxdType::u3(1), 99));
  EXPECT_EQ(s.globals[1].updated, 10);

  // Pin the key to this device, then write: the device row changes, the fleet row stays.
  s.remove_device("b.key", false, 20);
  ASSERT_EQ(s.devices.size(), 1u);
  EXPECT_EQ(s.devices[0].rows[0].value, QxdType::u3(1));  // copied from the effective row
  EXPECT_TRUE(s.set("b.key", QxdType::u3(5), 21));
  EXPECT_EQ(s.globals[1].value, QxdType::u3(1));
  EXPECT_EQ(**s.get("b.key"), QxdType::u3(5));
  EXPECT_EQ(s.devices[0].map_updated, 21);
  EXPECT_EQ(s.devices[0].rows[0].updated, 21);

  // Link it back: the fleet row reads again, the device row keeps its last value.
  s.remove_device("b.key", true, 30);
  EXPECT_EQ(**s.get("b.key"), QxdType::u3(1));
  EXPECT_EQ(s.devices[0].rows[0].value, QxdType::u3(5));
  EXPECT_TRUE(s.devices[0].rows[0].linked);
  // A write to a linked key is fleet-wide and leaves the linked row alone.
  EXPECT_TRUE(s.set("b.key", QxdType::u3(6), 31));
  EXPECT_EQ(s.devices[0].rows[0].value, QxdType::u3(5));
  EXPECT_EQ(s.globals[1].value, QxdType::u3(6));
}

TEST(FleetSettings, WriteReplacesEveryRowOfTheKeyIncludingTombstones) {
  FleetSettings s = store();
  s.globals = {GlobalsRow{"k", QxdType::u3(1), 1, true}, GlobalsRow{"k", QxdType::u3(2), 2, true}};
  EXPECT_FALSE(s.get("k"));
  EXPECT_TRUE(s.set("k", QxdType::u3(1), 3));
  ASSERT_EQ(s.globals.size(), 1u);
  EXPECT_EQ(s.globals[0], (GlobalsRow{"k", QxdType::u3(1), 3, false}));
}

TEST(FleetSettings, LinkMarkEdges) {
  FleetSettings s = store();
  // Linking a key the device never pinned does nothing.
  s.remove_device("never", true, 1);
  EXPECT_TRUE(s.devices.empty());
  // Unlinking a key that never existed creates a device row with an empty hR value.
  s.devices.push_back(DeviceMap{dev(0xFF), 1, {}});
  s.remove_device("never", false, 2);
  ASSERT_EQ(s.devices.size(), 2u);
  EXPECT_EQ(s.devices[0].device, dev(0x0D));  // sorted by device
  ASSERT_EQ(s.devices[0].rows.size(), 1u);
  EXPECT_EQ(s.devices[0].rows[0].value, QxdType::bytes(Kind::hR, {}));
  EXPECT_FALSE(s.devices[0].rows[0].linked);
  // The same mark again changes nothing.
  s.remove_device("never", false, 9);
  EXPECT_EQ(s.devices[0].map_updated, 2);
}

TEST(FleetSettings, DeviceWritesPinFirstAndReportOnlyChanges) {
  FleetSettings s = store();
  s.globals.push_back(GlobalsRow{"audio.route", QxdType::x("speaker"), 1, false});
  // No row of this device: pinned from the effective value (a change, though
  // the value is the same); another value is written into the pin.
  EXPECT_TRUE(s.write_device("audio.route", QxdType::x("speaker"), 4));
  ASSERT_EQ(s.devices.size(), 1u);
  EXPECT_EQ(*s.device_row("audio.route"), (DeviceMapRow{"audio.route", QxdType::x("speaker"), 4, false}));
  EXPECT_TRUE(s.write_device("audio.route", QxdType::x("earpiece"), 5));
  EXPECT_TRUE(s.write_device("audio.route", QxdType::x("speaker"), 5));
  EXPECT_EQ(*s.device_row("audio.route"), (DeviceMapRow{"audio.route", QxdType::x("speaker"), 5, false}));
  // An equal value on a pinned row changes nothing.
  EXPECT_FALSE(s.write_device("audio.route", QxdType::x("speaker"), 6));
  EXPECT_EQ(s.device_row("audio.route")->updated, 5);
  // A linked row is pinned again before the write.
  s.devices[0].rows[0].linked = true;
  EXPECT_TRUE(s.write_device("audio.route", QxdType::x("earpiece"), 7));
  EXPECT_FALSE(s.device_row("audio.route")->linked);
  EXPECT_EQ(s.devices[0].map_updated, 7);
  EXPECT_EQ(s.globals[0].value, QxdType::x("speaker")) << "the fleet row is left alone";

  // remove_device does nothing when the mark already matches.
  s.remove_device("audio.route", false, 8);
  EXPECT_EQ(s.device_row("audio.route")->value, QxdType::x("earpiece"));
  EXPECT_EQ(s.device_row("audio.route")->updated, 7);
  // Unpinning keeps the row's value: readable again once the fleet row goes.
  s.remove_device("audio.route", true, 9);
  EXPECT_EQ(*s.device_row("audio.route"), (DeviceMapRow{"audio.route", QxdType::x("earpiece"), 9, true}));
  EXPECT_EQ(**s.get("audio.route"), QxdType::x("speaker")) << "the fleet row reads again";
  s.globals.clear();
  EXPECT_EQ(**s.get("audio.route"), QxdType::x("earpiece")) << "without one, this device's last value";
}

TEST(FleetSettings, IdsWithPrefix) {
  std::vector<GlobalsRow> rows = {
      GlobalsRow{"fleet.locked.1", key_value(1), 1, false},
      GlobalsRow{"fleet.locked.2", key_value(2, 31), 1, false},     // not 32 bytes
      GlobalsRow{"fleet.locked.3", QxdType::bytes(Kind::hb, base::Bytes(32, 3)), 1, false},  // not a key
      GlobalsRow{"fleet.locked.4", key_value(4), 1, true},          // deleted
      GlobalsRow{"fleet.locked.5", key_value(1), 1, false},         // duplicate
      GlobalsRow{"fleet.locked", key_value(6), 1, false},           // shorter than the prefix
      GlobalsRow{"fleet.locked.7", key_value(7), 1, false},
  };
  EXPECT_EQ(FleetSettings::ids_with_prefix(rows, "fleet.locked."), (std::vector<zemk::Bytes32>{dev(1), dev(7)}));
}

TEST(FleetSettings, MergeReportsChangesOnly) {
  FleetSettings s = store();
  s.set("a", QxdType::u3(1), 5);
  s.remove_device("b", false, 6);
  const auto globals = s.globals;
  const auto devices = s.devices;
  EXPECT_FALSE(merge_settings_into_app(s, globals, clone_setting_rows(devices)));
  EXPECT_FALSE(merge_settings_into_app(s, {}, {}));
  EXPECT_EQ(s.globals, globals);

  EXPECT_TRUE(merge_settings_into_app(s, {GlobalsRow{"a", QxdType::u3(2), 7, false}}, {}));
  EXPECT_EQ(**s.get("a"), QxdType::u3(2));
  EXPECT_TRUE(merge_settings_into_app(s, {}, {DeviceMap{dev(0x44), 1, {}}}));
  EXPECT_EQ(s.devices.size(), 2u);
  EXPECT_EQ(s.own_device, dev(0x0D));
}

TEST(FleetSettings, PersistJobWritesTheSettingsDocument) {
  auto handle = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  const auto seed = dev(0x5E);
  ASSERT_TRUE(handle.vault->set_identity(seed));
  FleetSettings s = store();
  s.set("display.lang", QxdType::x("de"), 5);
  s.remove_device("waves.hold", false, 6);

  auto job = persist_settings_after_merge(handle.vault, s.globals, clone_setting_rows(s.devices));
  job();
  auto stored = handle.vault->get(entry_key(entry_names::settings, seed));
  ASSERT_TRUE(stored.has_value());
  ASSERT_TRUE(stored->has_value());
  auto doc = zemk::decode_fstate_document(**stored);
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_EQ(doc->globals, s.globals);
  EXPECT_EQ(doc->devices, s.devices);
}

}  // namespace
}  // namespace qorvat::storage
