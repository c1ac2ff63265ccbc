/*
 * Turns the settings rows into one stored document and back. Saving builds the document, logs a
 * size report when it is large, and puts it in the vault under the settings entry name. Decoding
 * verifies the header once, reads the globals and devices sections against it, and decodes rows
 * only after both versions are accepted. The size report groups globals by the part of the key
 * before the first dot, to show which families take the space.
 */
#include "qorvat/storage/settings_blob.hpp"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qxd/schema_error.hpp"
#include "qxd/verified.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::storage {

namespace {

// Running totals for one key family. The name is a view into a row's key, so the rows must outlive
// it.
struct Family {
  std::string_view name;
  std::uint64_t count = 0;
  std::uint64_t weight = 0;
};

// The lookup has three outcomes: a typed section, a section error whose text is passed on, or
// neither, which is reported with the caller's `missing` text.
std::expected<qxd::TypedSection, std::string> read_section(const qxd::SectionSchema& schema, base::ByteView blob,
                                                           const qxd::QxdHeader& verified, std::string_view missing) {
  auto found = zemk::find_section_in_toc(schema, blob, verified);
  if (auto* typed = std::get_if<qxd::TypedSection>(&found)) return std::move(*typed);
  if (auto* error = std::get_if<zemk::SectionError>(&found)) return std::unexpected(std::move(error->text));
  return std::unexpected(std::string(missing));
}

}  // namespace

// "ui.theme" gives "ui". Without a dot, find returns npos and the whole key is its own family. The
// result points into `key`.
std::string_view settings_key_family(std::string_view key) { return key.substr(0, key.find('.')); }

std::string settings_top_families(const std::vector<zemk::GlobalsRow>& globals) {
  std::vector<Family> families;  // in order of first appearance
  base::Bytes scratch;
  for (const auto& row : globals) {
    const std::string_view name = settings_key_family(row.key);
    auto it = std::find_if(families.begin(), families.end(), [&](const Family& f) { return f.name == name; });
    // Inserting may move the vector's storage, so the iterator is taken again from insert.
    if (it == families.end()) it = families.insert(families.end(), Family{name});
    // Emptied for each row, so that its size below counts one encoded value only.
    scratch.clear();
    row.value.encode_into(scratch);
    it->count += 1;
    it->weight += row.key.size() + scratch.size();
  }
  // Stable, so families of equal weight stay in order of first appearance and the report doesn't
  // vary for the same rows.
  std::stable_sort(families.begin(), families.end(), [](const Family& a, const Family& b) { return a.weight > b.weight; });
  std::string out;
  for (std::size_t i = 0; i < families.size() && i < 4; ++i) {
    if (i > 0) out += ", ";
    // The escapes are the UTF-8 bytes of the times and almost-equal signs: three keys of 120 bytes
    // in all read as ui×3≈120B.
    out += base::format("{}\xC3\x97{}\xE2\x89\x88{}B", families[i].name, families[i].count, families[i].weight);
  }
  return out;
}

std::optional<std::vector<logging::LogValue>> settings_size_report(std::size_t blob_length,
                                                                   const std::vector<zemk::GlobalsRow>& globals,
                                                                   std::size_t device_sets) {
  // A blob of exactly the limit gets no report, and the globals are not encoded again just to be
  // weighed.
  if (blob_length <= kSettingsReportAbove) return std::nullopt;
  return std::vector<logging::LogValue>{
      logging::LogValue::of_unsigned(blob_length),
      logging::LogValue::of_unsigned(globals.size()),
      logging::LogValue::of_unsigned(device_sets),
      logging::LogValue::of_text(settings_top_families(globals)),
  };
}

std::expected<void, yelb::YelbError> save_settings_blob(yelb::DeviceVault& vault,
                                                        const std::vector<zemk::GlobalsRow>& globals,
                                                        const std::vector<zemk::DeviceMap>& devices, base::Clock& clock) {
  const base::Bytes blob = zemk::build_settings_document(globals, devices, clock);
  // Logged before the put, so a large document is reported even when storing it fails.
  if (auto report = settings_size_report(blob.size(), globals, devices.size())) {
    logging::log_record(logging::Level::info, kSettingsReportMessage, *report);
  }
  return vault.put(identity_list_key(vault, kSettingsEntryName), blob);
}

std::expected<SettingsRows, std::string> decode_settings_blob(base::ByteView blob) {
  // The header is verified once for both sections.
  auto header = qxd::parse_verified_header(blob);
  if (!header) return std::unexpected(qxd::QxdSchemaError::custom(std::move(header.error())).display());
  auto globals = read_section(zemk::globals_section_schema(), blob, *header, "settings: globals section missing");
  if (!globals) return std::unexpected(std::move(globals.error()));
  auto devices = read_section(zemk::devices_section_schema(), blob, *header, "settings: devices section missing");
  if (!devices) return std::unexpected(std::move(devices.error()));
  // Checked before any row is decoded: one section with a refused version rejects both.
  if (!zemk::fstate_version_accepted(globals->fields) || !zemk::fstate_version_accepted(devices->fields)) {
    return std::unexpected(std::string("settings: version mismatch"));
  }
  return SettingsRows{zemk::decode_globals_rows(globals->fields), zemk::decode_device_rows(devices->fields)};
}

}  // namespace qorvat::storage
