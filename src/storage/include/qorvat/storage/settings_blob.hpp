#pragma once
// The settings blob: the settings store kept in the vault as one settings
// document (the fleet-wide rows in "fleet_globals", the per-device maps in
// "fleet_devices") under the name "settings", qualified by the identity seed.
// A blob above 512 KiB is logged with its heaviest key families; it is stored
// all the same.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "logging/log_value.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"
#include "zemk/fstate.hpp"

namespace qorvat::storage {

inline constexpr std::string_view kSettingsEntryName = "settings";
// Blobs longer than this are reported.
inline constexpr std::size_t kSettingsReportAbove = 524'288;
inline constexpr std::string_view kSettingsReportMessage =
    "SETTINGS: blob {} bytes ({} global keys, {} device sets) \xE2\x80\x94 top families: {}";

// The family of a key: the part before its first ".", or the whole key.
std::string_view settings_key_family(std::string_view key);

// The four heaviest families of the fleet-wide rows as "family×count≈weightB",
// joined by ", ". A family's weight is the sum over its rows of the key's length
// and the encoded value's length; equal weights keep the order of first appearance.
std::string settings_top_families(const std::vector<zemk::GlobalsRow>& globals);

// The values of the size report for a blob of `blob_length` bytes (length, global
// rows, device sets, top families), or none when the blob is not above the limit.
std::optional<std::vector<logging::LogValue>> settings_size_report(std::size_t blob_length,
                                                                   const std::vector<zemk::GlobalsRow>& globals,
                                                                   std::size_t device_sets);

// Builds the settings document (created now by `clock`), reports it when large
// and stores it. Calling this before the identity is bound is a broken invariant.
std::expected<void, yelb::YelbError> save_settings_blob(yelb::DeviceVault& vault,
                                                        const std::vector<zemk::GlobalsRow>& globals,
                                                        const std::vector<zemk::DeviceMap>& devices,
                                                        base::Clock& clock = base::system_clock());

struct SettingsRows {
  std::vector<zemk::GlobalsRow> globals;
  std::vector<zemk::DeviceMap> devices;
};

// The rows of a stored blob. Errors: "settings: globals section missing",
// "settings: devices section missing", "settings: version mismatch" (either
// section not at version 6 or 7), or the text of a document or section that
// does not read.
std::expected<SettingsRows, std::string> decode_settings_blob(base::ByteView blob);

}  // namespace qorvat::storage
