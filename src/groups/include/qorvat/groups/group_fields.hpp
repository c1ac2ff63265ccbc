#pragma once
// Readers shared by the group records: the first value of a field, a stored
// time, and the group id a roster document names.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/section.hpp"

namespace qorvat::groups {

// The first value of the first field of that name, or null.
const qxd::QxdType* first_value(std::span<const qxd::QxdField> fields, std::string_view name);

// An e6 time as its ticks, else the value as a signed integer.
std::optional<std::int64_t> stored_ticks(const qxd::QxdType& value);

// The `molecule_id` of the "molecule_roster" section of a verified roster
// document; an error text when the document does not verify or names no group.
std::expected<types::Id32, std::string> roster_group_id(base::ByteView roster);

}  // namespace qorvat::groups
