/*
 * Reads a named field as exactly 32 bytes, or returns an error text saying which step failed.
 */
#include "qxd/required_field.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/conversions.hpp"

namespace qxd {

std::expected<std::array<std::uint8_t, 32>, std::string> required_field(std::span<const qxd::QxdField> fields,
                                                                        std::string_view name) {
  const qxd::QxdField* f = qxd::field(fields, name);
  if (f == nullptr) return std::unexpected(base::format("Field '{}' not set", name));
  if (f->values.empty()) return std::unexpected(base::format("Field '{}' is empty", name));
  // Only the first value is read; later ones are ignored.
  auto bytes = f->values.front().crypto_bytes();
  if (!bytes) return std::unexpected(bytes.error().display());
  // The copy below does no bounds check, so the size must be settled here.
  if (bytes->size() != 32) {
    return std::unexpected(base::format("Field '{}' holds {} bytes, not 32", name, bytes->size()));
  }
  std::array<std::uint8_t, 32> out;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace qxd
