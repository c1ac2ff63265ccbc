/*
 * Checks the encoding of the fleet state document, which carries a roster, global settings and a
 * settings map for each device. Whole documents are built and decoded again for equality, while
 * handmade sections and field lists reach the decoders with shapes the builder would not give. The
 * tests fix two levels of strictness: a bad settings version or a damaged document fails the whole
 * decode, but a malformed row is dropped and its neighbours stay.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/clock.hpp"
#include "qxd/builder.hpp"
#include "zemk/fstate.hpp"

namespace zemk {
namespace {

using qxd::Kind;
using qxd::QxdType;

Bytes32 fill32(std::uint8_t v) {
  Bytes32 b;
  b.fill(v);
  return b;
}
Bytes64 fill64(std::uint8_t v) {
  Bytes64 b;
  b.fill(v);
  return b;
}
// Length and fill are separate so that a test can ask for a wrong size, such as 31 bytes where 32
// are needed.
QxdType bytes(Kind k, std::size_t n, std::uint8_t v) { return QxdType::bytes(k, base::Bytes(n, v)); }
QxdType e6(std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); }

// Neighbouring fields get different values so that two swapped in the encoding would break
// equality. For n = 2 the four 32-byte fields are filled with 2, 3, 4 and 5, the times are 1002
// and 2002, the even-number flag is true and the trust is 2 % 4 = 2.
RosterRow sample_row(std::uint8_t n) {
  return RosterRow{fill32(n), fill32(n + 1), fill32(n + 2), fill32(n + 3), fill64(n), 1000 + n, 2000 + n,
                   false, n % 2 == 0, static_cast<std::uint8_t>(n % 4), "Friend " + std::to_string(n)};
}

FleetStateDocument sample() {
  FleetStateDocument doc;
  doc.roster.push_back(sample_row(1));
  doc.roster.push_back(sample_row(2));
  // A row with zeroed keys, an empty name and a negative time, all of which must survive the round
  // trip and not be taken for missing fields.
  RosterRow tomb{fill32(9), fill32(8), {}, {}, {}, 5, -7, true, false, 0, ""};
  doc.roster.push_back(tomb);
  doc.globals.push_back(GlobalsRow{"display.lang", QxdType::x("Français"), 10, false});
  doc.globals.push_back(GlobalsRow{"waves.hold", QxdType::u3(7), 11, false});
  doc.globals.push_back(GlobalsRow{"fleet.locked.abc", bytes(Kind::ke, 32, 0xAB), 12, true});
  doc.globals.push_back(GlobalsRow{"blob", bytes(Kind::ge, 5, 0x01), -3, false});
  doc.devices.push_back(DeviceMap{fill32(0x20), 44, {DeviceMapRow{"display.lang", QxdType::x("de"), 40, false},
                                                     DeviceMapRow{"waves.hold", QxdType::u6(1ull << 40), 41, true}}});
  // A device with no rows must still come back as a map. Its 0x10 stands after 0x20, so a decoder
  // that sorted devices would fail the comparison.
  doc.devices.push_back(DeviceMap{fill32(0x10), 30, {}});
  return doc;
}

// A document built by hand from sections given as (name, fields).
base::Bytes handmade(std::vector<qxd::QxdSection> sections) {
  base::ManualClock clock;
  qxd::QxdBuilder b(clock);
  for (auto& s : sections) b.add_section(std::move(s));
  // The builder produces a well-formed document around the given sections, so a decode error in
  // these tests comes from what the sections hold.
  auto out = b.build();
  EXPECT_TRUE(out.has_value());
  return *out;
}

// Gives the row as a flat list in which a name is followed by its value, so the proof's value is
// at index 1 and the name's pair is the last two entries. Tests depend on both positions. The
// tweak edits this list before it is returned.
std::vector<QxdType> roster_values(const std::function<void(std::vector<QxdType>&)>& tweak = {}) {
  std::vector<QxdType> v = {
      QxdType::d("proof"),   bytes(Kind::hP, 32, 1), QxdType::d("party"),     bytes(Kind::ke, 32, 2),
      QxdType::d("device"),  bytes(Kind::ke, 32, 3), QxdType::d("owner"),     bytes(Kind::ke, 32, 4),
      QxdType::d("pin"),     bytes(Kind::ge, 64, 5), QxdType::d("added"),     e6(1),
      QxdType::d("updated"), e6(2),                  QxdType::d("tombstone"), QxdType::u3(0),
      QxdType::d("woven"),   QxdType::u3(1),         QxdType::d("trust"),     QxdType::u3(2),
      QxdType::d("name"),    QxdType::x("n"),
  };
  if (tweak) tweak(v);
  return v;
}

qxd::QxdSection section(const char* name, std::uint64_t version, const char* field,
                        std::vector<std::vector<QxdType>> rows) {
  qxd::QxdSection s(name);
  s.add_value("version", QxdType::z(version));
  // Rows are repeated fields that share one field name, placed after the version.
  for (auto& r : rows) s.add_field(field, std::move(r));
  return s;
}

TEST(FstateDocument, RoundTripsEveryPart) {
  base::ManualClock clock;
  const FleetStateDocument doc = sample();
  auto decoded = decode_fstate_document(build_fstate_document(doc, clock));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, doc);
}

TEST(FstateDocument, EmptyDocumentRoundTrips) {
  auto decoded = decode_fstate_document(build_fstate_document({}));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, FleetStateDocument{});
}

TEST(FstateDocument, SettingsOnlyFormHasNoRoster) {
  const FleetStateDocument doc = sample();
  const base::Bytes bytes = build_settings_document(doc.globals, doc.devices);
  // The section has to be absent from the table of contents, not merely present with no rows; the
  // empty roster below couldn't tell these apart.
  EXPECT_TRUE(std::holds_alternative<SectionAbsent>(find_section_in_toc(roster_section_schema(), bytes)));
  auto decoded = decode_fstate_document(bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_TRUE(decoded->roster.empty());
  EXPECT_EQ(decoded->globals, doc.globals);
  EXPECT_EQ(decoded->devices, doc.devices);
}

TEST(FstateDocument, LegacyMagicsAndShortInputs) {
  // "QFSTmore" shows that the first four bytes decide: whatever follows a legacy magic is ignored
  // and the result is an empty document.
  for (const char* legacy : {"QSET", "QRST", "QFST", "QFSTmore"}) {
    auto d = decode_fstate_document(base::as_bytes(legacy));
    ASSERT_TRUE(d.has_value()) << legacy;
    EXPECT_EQ(*d, FleetStateDocument{});
  }
  for (const char* bad : {"QSE", "", "XXXXXXXX"}) {
    auto d = decode_fstate_document(base::as_bytes(bad));
    ASSERT_FALSE(d.has_value()) << bad;
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(d.error().rfind("fstate: ", 0), 0u) << d.error();
  }
}

TEST(FstateDocument, TamperedDocumentFails) {
  base::Bytes bytes = build_fstate_document(sample());
  // A single flipped bit close to the end is enough for the decode to fail.
  bytes[bytes.size() - 3] ^= 0x01;
  auto d = decode_fstate_document(bytes);
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error().rfind("fstate: ", 0), 0u) << d.error();
}

TEST(FstateDocument, SectionVersions) {
  auto globals = [](std::uint64_t v) {
    return section("fleet_globals", v, "setting",
                   {{QxdType::d("key"), QxdType::d("k"), QxdType::d("value"), QxdType::u3(1), QxdType::d("updated"),
                     e6(3)}});
  };
  // Roster version 5 is ignored; the settings stay.
  auto d = decode_fstate_document(
      handmade({section("fleet_roster", 5, "entry", {roster_values()}), globals(7)}));
  ASSERT_TRUE(d.has_value()) << d.error();
  // The section holds a row that decodes under version 7, so the empty roster is due to the
  // version alone. Unlike the settings, an unsupported roster version is skipped without an error.
  EXPECT_TRUE(d->roster.empty());
  ASSERT_EQ(d->globals.size(), 1u);
  EXPECT_TRUE(d->devices.empty());  // no devices section is no error

  // Globals version 8 fails; version 6 reads like 7.
  d = decode_fstate_document(handmade({globals(8)}));
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "fstate: settings version mismatch");
  d = decode_fstate_document(handmade({globals(6)}));
  ASSERT_TRUE(d.has_value()) << d.error();
  EXPECT_EQ(d->globals.size(), 1u);

  // A devices section with a version that is not a `z` fails too.
  qxd::QxdSection devices("fleet_devices");
  // The number 7 is accepted when written as a z, so it is the value's type that fails here.
  devices.add_value("version", QxdType::u3(7));
  d = decode_fstate_document(handmade({std::move(devices)}));
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "fstate: settings version mismatch");
}

TEST(FstateDocument, RosterRowsAreReadTolerantly) {
  auto set = [](const char* attr, QxdType value) {
    return [attr, value](std::vector<QxdType>& v) {
      for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        // The kind is tested first so that the text is read only from identifiers. The loop stops
        // one short of the end because the value sits at i + 1.
        if (v[i].kind() == Kind::d && *v[i].text_payload() == attr) v[i + 1] = value;
      }
    };
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<QxdType>&)> tweak;
    bool kept;
  };
  // Some types are interchangeable and others are not: a proof may be ke instead of hP and a flag
  // may be a boolean, but a time must be e6 and a name must be x. Sizes are exact. A trust of 300
  // is dropped rather than cut down to eight bits, which would have left 44.
  const std::vector<Case> cases = {
      {"plain", {}, true},
      {"proof as ke", set("proof", bytes(Kind::ke, 32, 1)), true},
      {"proof of 31 bytes", set("proof", bytes(Kind::hP, 31, 1)), false},
      {"name as ascii", set("name", QxdType::a("n")), false},
      {"updated as e5", set("updated", QxdType::e(qxd::OrvenTime::e5(2))), false},
      {"pin of 63 bytes", set("pin", bytes(Kind::ge, 63, 5)), false},
      {"trust 300", set("trust", QxdType::u(300)), false},
      {"trust as count", set("trust", QxdType::n(3)), true},
      {"woven as boolean", set("woven", QxdType::u0(true)), true},
      {"trust named twice, later wins",
       [](std::vector<QxdType>& v) {
         v.push_back(QxdType::d("trust"));
         v.push_back(QxdType::u3(3));
       },
       true},
      {"trailing identifier and stray value",
       [](std::vector<QxdType>& v) {
         // The extra value at the front shifts each pair by one place, so a reader working by
         // fixed positions would fail. Names have to be found by their type, and the last
         // identifier, having no value, is ignored.
         v.insert(v.begin(), QxdType::u3(9));
         v.push_back(QxdType::d("unused"));
       },
       true},
      {"missing name", [](std::vector<QxdType>& v) { v.erase(v.end() - 2, v.end()); }, false},
  };
  for (const auto& c : cases) {
    // The second entry is a good row with a proof of 7s. It is last whether the first is kept or
    // dropped, so rows.back() can check it in both cases.
    std::vector<qxd::QxdField> fields = {{"version", {QxdType::z(7)}},
                                         {"entry", roster_values(c.tweak)},
                                         {"entry", roster_values([](auto& v) { v[1] = bytes(Kind::hP, 32, 7); })}};
    auto rows = decode_roster_rows(fields);
    ASSERT_EQ(rows.size(), c.kept ? 2u : 1u) << c.what;
    EXPECT_EQ(rows.back().proof, fill32(7)) << c.what;  // the other row stays
  }
  auto rows = decode_roster_rows({{"entry", roster_values([](std::vector<QxdType>& v) {
                                     v.push_back(QxdType::d("trust"));
                                     v.push_back(QxdType::u3(3));
                                   })}});
  ASSERT_EQ(rows.size(), 1u);
  // The list first says trust 2 and then trust 3, and the later one stands.
  EXPECT_EQ(rows[0].trust, 3);
  EXPECT_TRUE(rows[0].woven);
}

TEST(FstateDocument, GlobalsWithoutTombstoneAreLive) {
  auto rows = decode_globals_rows({
      {"setting", {QxdType::d("key"), QxdType::d("a"), QxdType::d("value"), QxdType::x("v"), QxdType::d("updated"), e6(1)}},
      {"setting", {QxdType::d("key"), QxdType::x("b"), QxdType::d("value"), QxdType::u3(1), QxdType::d("updated"), e6(1)}},
      {"setting", {QxdType::d("key"), QxdType::d("c"), QxdType::d("value"), QxdType::u3(1), QxdType::d("updated"), e6(1),
                   QxdType::d("tombstone"), QxdType::x("yes")}},
  });
  ASSERT_EQ(rows.size(), 2u);  // a key held as text is dropped
  EXPECT_EQ(rows[0], (GlobalsRow{"a", QxdType::x("v"), 1, false}));
  EXPECT_EQ(rows[1].key, "c");
  // The text "yes" is not a usable flag. The row is kept and counts as live, whereas a bad key
  // drops the row.
  EXPECT_FALSE(rows[1].tombstone);
}

TEST(FstateDocument, DeviceRowsGroupByDeviceInFirstSeenOrder) {
  auto row = [](std::uint8_t dev, std::int64_t map_updated, const char* key) {
    std::vector<QxdType> v = {QxdType::d("device"), bytes(Kind::ke, 32, dev), QxdType::d("map_updated"),
                              e6(map_updated)};
    // Without a key the row only announces the device and its time, which is how a map with no
    // settings is written.
    if (key) {
      for (auto& x : {QxdType::d("key"), QxdType::d(key), QxdType::d("value"), QxdType::u3(1),
                      QxdType::d("entry_updated"), e6(1)}) {
        v.push_back(x);
      }
    }
    return qxd::QxdField{"row", v};
  };
  // Device 2 appears on both sides of device 1, so its rows must be joined into one map that keeps
  // the first place. The last row has no map_updated and is dropped, which leaves two maps instead
  // of three.
  auto maps = decode_device_rows({row(2, 10, "k1"), row(1, 3, nullptr), row(2, 7, "k2"),
                                  qxd::QxdField{"row", {QxdType::d("device"), bytes(Kind::ke, 32, 5)}}});
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].device, fill32(2));
  // Stays at 10 although a later row for the same device says 7.
  EXPECT_EQ(maps[0].map_updated, 10);
  ASSERT_EQ(maps[0].rows.size(), 2u);
  EXPECT_EQ(maps[0].rows[0].key, "k1");
  EXPECT_EQ(maps[0].rows[1].key, "k2");
  // The rows carry no linked value, and its absence reads as false.
  EXPECT_FALSE(maps[0].rows[0].linked);
  EXPECT_EQ(maps[1].device, fill32(1));
  EXPECT_TRUE(maps[1].rows.empty());
}

}  // namespace
}  // namespace zemk
