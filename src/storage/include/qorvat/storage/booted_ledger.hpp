#pragma once
// The booted-contacts ledger (vault entry "booted"): a document with one section
// "booted" per contact booted from the fleet, read row by row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"

#include "qxd/section.hpp"

namespace qorvat::storage {

struct BootedRow {
  std::array<std::uint8_t, 32> hp{};
  std::array<std::uint8_t, 32> pid{};
  std::int64_t at = 0;  // Orven ticks
  friend bool operator==(const BootedRow&, const BootedRow&) = default;
};

// The next well-formed "booted" section at or after `cursor` (advanced past it),
// or nothing at the end. Sections that are not well-formed are passed over.
std::optional<BootedRow> decode_booted_ledger(std::span<const qxd::QxdSection> sections, std::size_t& cursor);

// The ledger document of `rows`, one section each, in their order; the
// builder's error when it cannot be built.
std::expected<base::Bytes, std::string> encode_booted_ledger(std::span<const BootedRow> rows);

}  // namespace qorvat::storage
