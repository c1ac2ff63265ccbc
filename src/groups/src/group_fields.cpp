/*
 * Small readers for stored fields: the first value under a name, a time as ticks, and the group id
 * that a roster document names.
 */
#include "qorvat/groups/group_fields.hpp"

#include "qxd/document.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::groups {

// The first field of that name decides: when it has no values the result is null, even if a later
// field of the same name has one.
const qxd::QxdType* first_value(std::span<const qxd::QxdField> fields, std::string_view name) {
  for (const qxd::QxdField& f : fields) {
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

std::optional<std::int64_t> stored_ticks(const qxd::QxdType& value) {
  const auto* time = value.get_if<qxd::OrvenTime>();
  if (time != nullptr && time->backing() == qxd::OrvenTime::Backing::e6) return time->as_e6();
  return value.as_i64();
}

std::expected<types::Id32, std::string> roster_group_id(base::ByteView roster) {
  auto sections = qxd::parse_qxd_document(roster);
  if (!sections) return std::unexpected(std::move(sections.error()));
  for (const qxd::QxdSection& s : *sections) {
    if (s.name != "molecule_roster") continue;
    const qxd::QxdType* id = first_value(s.fields, "molecule_id");
    // Only the first molecule_roster section counts; without an id there, the search ends in the
    // error below.
    if (id == nullptr) break;
    auto bytes = id->as_bytes32();
    if (!bytes) return std::unexpected(bytes.error().display());
    return *bytes;
  }
  return std::unexpected(std::string("roster names no group"));
}

}  // namespace qorvat::groups
