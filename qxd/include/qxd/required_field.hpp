#pragma once
// Reading a 32-byte hash, key or signature out of a record's field list.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "qxd/section.hpp"

namespace qxd {

// The first value of the first field named `name`, when it is a hash, key or
// signature of 32 bytes. Errors: "Field '{}' not set" (no such field), "Field
// '{}' is empty" (no value), or the value's conversion error.
std::expected<std::array<std::uint8_t, 32>, std::string> required_field(std::span<const qxd::QxdField> fields,
                                                                        std::string_view name);

}  // namespace qxd
