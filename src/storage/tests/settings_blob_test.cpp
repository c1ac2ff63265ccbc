/*
 * Saves fleet settings as one blob in an in-memory vault, reads the raw bytes back and decodes
 * them. Helpers pad rows to an exact weight or blob length, because the size report depends on
 * single bytes: it appears above 524,288 bytes and names the heaviest key families. The decoding
 * tests skip the saving code and build documents by hand, so that they can carry versions and gaps
 * a normal save would not produce. The last test saves through a vault that has no identity yet.
 */
#include "qorvat/storage/settings_blob.hpp"

#include <gtest/gtest.h>

#include "base/channel.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qxd/builder.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using qxd::QxdType;
using zemk::DeviceMap;
using zemk::DeviceMapRow;
using zemk::GlobalsRow;

using base::testing::filled;

// Wrapped bytes of `n` bytes (plain bytes: text values may be stored compressed).
QxdType filler(std::size_t n) { return QxdType::v(0, base::Bytes(n, 0x5A)); }

// A row whose key and encoded value weigh `weight` bytes together.
GlobalsRow row_of_weight(std::string key, std::size_t weight) {
  // Tries payload sizes downwards, starting one below what the key leaves over, since the encoding
  // adds bytes of its own around the payload. The weight must be larger than the key's length, or
  // the unsigned start value wraps around. Searching avoids having to know how large that overhead
  // is.
  for (std::size_t n = weight - key.size(); n-- > 0;) {
    GlobalsRow row{key, filler(n), 10, false};
    if (key.size() + row.value.encode().size() == weight) return row;
  }
  // ADD_FAILURE rather than a FAIL or ASSERT macro: those return without a value and so cannot be
  // used in a function that returns a row.
  ADD_FAILURE() << "no value for " << key << " of weight " << weight;
  return {};
}

// The second device has no rows on purpose: it must survive a save and still count as a device set
// in the report.
std::vector<DeviceMap> two_device_sets() {
  return {DeviceMap{filled(1), 40, {DeviceMapRow{"display.lang", QxdType::x("de"), 41, false}}},
          DeviceMap{filled(2), 50, {}}};
}

TEST(SettingsBlob, TopFamiliesByWeightThenFirstAppearance) {
  const std::vector<GlobalsRow> example = {
      row_of_weight("chat.a", 300),    row_of_weight("display.x", 450), row_of_weight("waves.hold", 5000),
      row_of_weight("chat.b", 300),    row_of_weight("display.y", 450), row_of_weight("chat.c", 300),
  };
  // chat (3 x 300) and display (2 x 450) both weigh 900, and chat is named first because it
  // appears first in the input. The literals are split after each escape because a hex escape
  // takes in every hex digit that follows: \x97 joined to "1" would be read as one longer escape.
  EXPECT_EQ(settings_top_families(example), "waves\xC3\x97" "1\xE2\x89\x88" "5000B, chat\xC3\x97" "3\xE2\x89\x88"
                                            "900B, display\xC3\x97" "2\xE2\x89\x88" "900B");

  // A key without a dot is its own family; only four families are named.
  const std::vector<GlobalsRow> five = {
      row_of_weight("a.1", 10), row_of_weight("lang", 50),  row_of_weight("b.1", 40),
      row_of_weight("c", 30),   row_of_weight("d.d.d", 20), row_of_weight("lang.x", 10),
  };
  // lang sums 50 + 10 from its two rows. Family a comes first in the input but weighs just 10, so
  // as the fifth it is dropped.
  EXPECT_EQ(settings_top_families(five), "lang\xC3\x97" "2\xE2\x89\x88" "60B, b\xC3\x97" "1\xE2\x89\x88"
                                         "40B, c\xC3\x97" "1\xE2\x89\x88" "30B, d\xC3\x97" "1\xE2\x89\x88" "20B");
  EXPECT_EQ(settings_key_family("lang.x"), "lang");
  EXPECT_EQ(settings_key_family("lang"), "lang");
  EXPECT_EQ(settings_key_family(".x"), "");
  EXPECT_EQ(settings_top_families({}), "");
}

class SettingsBlobStore : public yelb::testing::MemoryVaultTest<5> {
 protected:
  base::Bytes stored() {
    // The raw entry, read under the key made from the name and filled(5). It has to be the key the
    // save wrote to; a miss fails the test and returns empty bytes.
    auto got = h.vault->get(yelb::record_entry_key(kSettingsEntryName, filled(5)));
    EXPECT_TRUE(got.has_value() && got->has_value());
    return got.has_value() && got->has_value() ? **got : base::Bytes{};
  }
  static std::vector<logging::LogEntry> settings_records() {
    std::vector<logging::LogEntry> out;
    auto bytes = logging::read_log_file();
    // A log that cannot be read counts as having no records. The prefix filter below keeps
    // unrelated log lines from disturbing the counts in the tests.
    if (!bytes) return out;
    for (auto& e : logging::parse_log_records(*bytes).entries) {
      if (e.text.starts_with("SETTINGS: ")) out.push_back(std::move(e));
    }
    return out;
  }
  // One global row padded so that the blob is exactly `length` bytes long.
  std::vector<GlobalsRow> blob_of_length(std::size_t length) {
    // Starts 1000 bytes short to leave room for the rest of the document, so length must be above
    // 1000.
    std::vector<GlobalsRow> globals = {GlobalsRow{"big.blob", filler(length - 1000), 7, false}};
    // Builds, measures and corrects by the difference: a document 600 bytes short gets 600 more
    // bytes of filler. More than one round is allowed because a changed payload size may change
    // the bytes around it as well. The last correction is not measured again, so the size has to
    // fit by the third build.
    for (int round = 0; round < 3; ++round) {
      // The measured document must match what the test saves later: same rows, same device sets,
      // same clock.
      const std::size_t now = zemk::build_settings_document(globals, two_device_sets(), clock).size();
      if (now == length) return globals;
      const auto* wrapped = globals[0].value.get_if<qxd::Wrapped>();
      // The new size is worked out from the old value before the assignment replaces it; wrapped
      // must not be used after this line.
      globals[0].value = filler(wrapped->bytes.size() + length - now);
    }
    ADD_FAILURE() << "no blob of " << length << " bytes";
    return globals;
  }

  base::ManualClock clock;
};

TEST_F(SettingsBlobStore, SavedBlobDecodesToTheSameRows) {
  const std::vector<GlobalsRow> globals = {GlobalsRow{"display.lang", QxdType::x("fr"), 3, false},
                                           GlobalsRow{"waves.hold", QxdType::u3(1), 4, true}};
  ASSERT_TRUE(save_settings_blob(*h.vault, globals, two_device_sets(), clock));
  auto rows = decode_settings_blob(stored());
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_EQ(rows->globals, globals);
  EXPECT_EQ(rows->devices, two_device_sets());
  EXPECT_TRUE(settings_records().empty());

  // Saving nothing at all still writes a document, and it replaces the rows saved before.
  ASSERT_TRUE(save_settings_blob(*h.vault, {}, {}, clock));
  rows = decode_settings_blob(stored());
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_TRUE(rows->globals.empty());
  EXPECT_TRUE(rows->devices.empty());
}

TEST_F(SettingsBlobStore, OnlyBlobsAbove512KiBAreReported) {
  // 512 * 1024 bytes exactly: the limit itself is not reported, one byte more is.
  const auto at_limit = blob_of_length(524'288);
  ASSERT_TRUE(save_settings_blob(*h.vault, at_limit, two_device_sets(), clock));
  EXPECT_EQ(stored().size(), 524'288u);
  EXPECT_TRUE(settings_records().empty());

  const auto above = blob_of_length(524'289);
  ASSERT_TRUE(save_settings_blob(*h.vault, above, two_device_sets(), clock));
  EXPECT_EQ(stored().size(), 524'289u);  // reported, stored all the same
  const auto records = settings_records();
  ASSERT_EQ(records.size(), 1u);
  // Weighed the way the report does it, key plus encoded value. The filler's size is found by
  // measuring, so the number cannot be written into the expected text directly.
  const std::size_t weight = above[0].key.size() + above[0].value.encode().size();
  EXPECT_EQ(records[0].text, "SETTINGS: blob 524289 bytes (1 global keys, 2 device sets) \xE2\x80\x94 top families: big\xC3\x97"
                             "1\xE2\x89\x88" + std::to_string(weight) + "B");
  EXPECT_EQ(records[0].level, std::optional<std::uint8_t>(2));
}

TEST(SettingsBlobReport, ValuesAreTyped) {
  const std::vector<GlobalsRow> globals = {GlobalsRow{"k", QxdType::u3(1), 1, false}};
  EXPECT_FALSE(settings_size_report(524'288, globals, 3));
  auto values = settings_size_report(524'289, globals, 3);
  ASSERT_TRUE(values);
  // In order: blob length, number of global rows, number of device sets, top families. The 4B are
  // one byte of key and three of encoded value.
  const std::vector<logging::LogValue> want = {
      logging::LogValue::of_unsigned(524'289), logging::LogValue::of_unsigned(1), logging::LogValue::of_unsigned(3),
      logging::LogValue::of_text("k\xC3\x97" "1\xE2\x89\x88" "4B")};
  EXPECT_EQ(*values, want);
}

// A settings document built by hand: each section given as its version value, or
// absent.
base::Bytes document(std::optional<QxdType> globals_version, std::optional<QxdType> devices_version) {
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  if (globals_version) {
    qxd::QxdSection s("fleet_globals");
    s.add_value("version", *globals_version);
    // One row, so that a successful decode has something to show; the devices section below gets
    // its version and no rows.
    s.add_field("setting", {QxdType::d("key"), QxdType::d("a.b"), QxdType::d("value"), QxdType::u3(1),
                            QxdType::d("updated"), QxdType::e(qxd::OrvenTime::e6(9))});
    builder.add_section(std::move(s));
  }
  if (devices_version) {
    qxd::QxdSection s("fleet_devices");
    s.add_value("version", *devices_version);
    builder.add_section(std::move(s));
  }
  auto bytes = builder.build();
  // A failed build is noted without stopping, as ASSERT macros cannot be used in a function that
  // returns a value; the caller then gets empty bytes.
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(base::Bytes{});
}

TEST(SettingsBlobDecode, VersionAndSectionChecks) {
  // Versions 6 and 7 are accepted, for each section on its own, and just as a z value: u(7) is a
  // mismatch. Presence is checked before versions, since globals at version 5 without a devices
  // section give the "missing" text.
  const auto z = [](std::uint64_t v) { return std::optional<QxdType>(QxdType::z(v)); };
  struct Case {
    base::Bytes blob;
    std::string error;  // empty: decodes
  };
  const Case cases[] = {
      {document(z(5), z(5)), "settings: version mismatch"},
      {document(z(7), z(5)), "settings: version mismatch"},
      {document(z(8), z(7)), "settings: version mismatch"},
      {document(QxdType::u(7), z(7)), "settings: version mismatch"},
      {document(z(7), std::nullopt), "settings: devices section missing"},
      {document(z(5), std::nullopt), "settings: devices section missing"},
      {document(std::nullopt, z(7)), "settings: globals section missing"},
      {document(z(6), z(7)), ""},
      {document(z(7), z(6)), ""},
  };
  for (const auto& c : cases) {
    auto r = decode_settings_blob(c.blob);
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      ASSERT_EQ(r->globals.size(), 1u);
      EXPECT_EQ(r->globals[0].key, "a.b");
    } else {
      ASSERT_FALSE(r.has_value()) << c.error;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(SettingsBlobDecode, DamagedBlobsFailWithTheReadersText) {
  base::Bytes blob = document(QxdType::z(7), QxdType::z(7));
  blob.back() ^= 0x01;  // breaks the provenance hash
  auto damaged = decode_settings_blob(blob);
  ASSERT_FALSE(damaged.has_value());
  // The section checks say "missing"; this text must come from reading the document itself, which
  // fails before any section is looked at.
  EXPECT_EQ(damaged.error().find("missing"), std::string::npos) << damaged.error();
  EXPECT_FALSE(damaged.error().empty());
  EXPECT_FALSE(decode_settings_blob(base::Bytes{'[', ']'}).has_value());
  EXPECT_FALSE(decode_settings_blob({}).has_value());
}

TEST(SettingsBlobDeathTest, SavingBeforeTheIdentityIsFatal) {
  auto [tx, rx] = base::channel<yelb::VaultRequest>();
  yelb::DeviceVault vault(tx, {});
  // The vault never gets an identity, so the save ends the process. The pattern is a regular
  // expression, hence the escaped parentheses.
  EXPECT_DEATH((void)save_settings_blob(vault, {}, {}), "vault_seed\\(\\) before set_identity on a device vault");
}

}  // namespace
}  // namespace qorvat::storage
