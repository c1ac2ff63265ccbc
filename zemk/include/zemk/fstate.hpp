#pragma once
// The fleet state document: the state every device of a fleet shares (the
// contact roster, the fleet-wide settings and one settings map per device),
// its document form with the sections "fleet_roster", "fleet_globals" and
// "fleet_devices", the tolerant decoder, the settings-only form kept in the
// vault, and the order-independent merge of two versions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qxd/header.hpp"
#include "qxd/schema.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace zemk {

using Bytes32 = std::array<std::uint8_t, 32>;
using Bytes64 = std::array<std::uint8_t, 64>;

// One contact as the fleet knows it; `proof` is the row's identity.
struct RosterRow {
  Bytes32 proof{};   // handle proof
  Bytes32 party{};   // the contact's id
  Bytes32 device{};  // the contact's device key, zero when unknown
  Bytes32 owner{};   // the ceremony owner, zero when none
  Bytes64 pin{};     // zero in tombstone rows
  std::int64_t added = 0;    // Orven ticks
  std::int64_t updated = 0;  // Orven ticks; the merge's first criterion
  bool tombstone = false;
  bool woven = false;
  std::uint8_t trust = 0;
  std::string name;

  friend bool operator==(const RosterRow&, const RosterRow&) = default;
};

// One fleet-wide setting; a tombstone is a fleet-wide deletion kept so that it
// replicates.
struct GlobalsRow {
  std::string key;
  qxd::QxdType value = qxd::QxdType::bytes(qxd::Kind::hR, {});
  std::int64_t updated = 0;
  bool tombstone = false;

  friend bool operator==(const GlobalsRow&, const GlobalsRow&) = default;
};

// One entry of a device's own settings map; a linked entry defers to the
// fleet-wide row of its key.
struct DeviceMapRow {
  std::string key;
  qxd::QxdType value = qxd::QxdType::bytes(qxd::Kind::hR, {});
  std::int64_t updated = 0;
  bool linked = false;

  friend bool operator==(const DeviceMapRow&, const DeviceMapRow&) = default;
};

struct DeviceMap {
  Bytes32 device{};
  std::int64_t map_updated = 0;  // the map's time as a whole
  std::vector<DeviceMapRow> rows;

  friend bool operator==(const DeviceMap&, const DeviceMap&) = default;
};

struct FleetStateDocument {
  std::vector<RosterRow> roster;
  std::vector<GlobalsRow> globals;
  std::vector<DeviceMap> devices;

  friend bool operator==(const FleetStateDocument&, const FleetStateDocument&) = default;
};

// --- document -------------------------------------------------------------------

inline constexpr std::uint64_t kFstateVersion = 7;

qxd::SectionSchema roster_section_schema();
qxd::SectionSchema globals_section_schema();
qxd::SectionSchema devices_section_schema();

// The document with its three sections, created now by `clock`. Well-formed rows
// never fail; a failure is a broken invariant.
base::Bytes build_fstate_document(const FleetStateDocument& doc, base::Clock& clock = base::system_clock());
// The settings-only document: "fleet_globals" then "fleet_devices".
base::Bytes build_settings_document(const std::vector<GlobalsRow>& globals, const std::vector<DeviceMap>& devices,
                                    base::Clock& clock = base::system_clock());

// Header damage: "fstate: {}". A globals or devices section of another version
// than 6 or 7: "fstate: settings version mismatch". Rows with missing or
// misshapen attributes are dropped; a roster problem only empties the roster.
std::expected<FleetStateDocument, std::string> decode_fstate_document(base::ByteView bytes);

struct SectionAbsent {};
struct SectionError {
  std::string text;
};
using SectionLookup = std::variant<qxd::TypedSection, SectionAbsent, SectionError>;

// The schema's section of the document (header verified on the way).
SectionLookup find_section_in_toc(const qxd::SectionSchema& schema, base::ByteView bytes);
// The same in a document whose header `verified` was read and verified from `bytes`.
SectionLookup find_section_in_toc(const qxd::SectionSchema& schema, base::ByteView bytes,
                                  const qxd::QxdHeader& verified);

// Whether a section's first "version" field holds a `z` 6 or 7.
bool fstate_version_accepted(const std::vector<qxd::QxdField>& fields);

// Rows of one section's fields, in document order (no sorting, duplicates kept).
std::vector<RosterRow> decode_roster_rows(const std::vector<qxd::QxdField>& fields);
std::vector<GlobalsRow> decode_globals_rows(const std::vector<qxd::QxdField>& fields);
std::vector<DeviceMap> decode_device_rows(const std::vector<qxd::QxdField>& fields);

// --- ordering helpers ---------------------------------------------------------------

// Insertion sort for short lists, a stable sort otherwise: the same order either way.
template <class T, class Less>
void sort_small_stable(std::vector<T>& items, Less less) {
  if (items.size() <= 20) {
    for (std::size_t i = 1; i < items.size(); ++i) {
      for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
    }
  } else {
    std::stable_sort(items.begin(), items.end(), less);
  }
}

// Stable, by the key's bytes (a proper prefix first). Either setting row shape.
template <class Row>
void sort_rows_by_key(std::vector<Row>& rows) {
  sort_small_stable(rows, [](const Row& a, const Row& b) { return a.key < b.key; });
}

// --- merge ------------------------------------------------------------------------------

// Unions keyed by the row's identity; a clash is settled by a total order over
// every field, so the result depends neither on the side nor on row order.
// Results are sorted by identity.
std::vector<RosterRow> merge_roster_rows(std::vector<RosterRow> a, std::vector<RosterRow> b);
std::vector<GlobalsRow> merge_globals_rows(std::vector<GlobalsRow> a, std::vector<GlobalsRow> b);
// A map wins or loses as a whole; rows of two maps are never mixed.
std::vector<DeviceMap> merge_device_maps(std::vector<DeviceMap> a, std::vector<DeviceMap> b);
FleetStateDocument merge_fstate(FleetStateDocument a, FleetStateDocument b);

// The orders themselves: negative, zero or positive like a three-way compare.
int compare_roster_rows(const RosterRow& a, const RosterRow& b);
int compare_globals_rows(const GlobalsRow& a, const GlobalsRow& b);
int compare_device_maps(const DeviceMap& a, const DeviceMap& b);

}  // namespace zemk
