#pragma once
// The fakes' reading of a request: the first value of the first non-empty field of a name.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qxd/section.hpp"

namespace zemk::testing::detail {

inline const qxd::QxdType* first_value(const qxd::QxdSection& section, std::string_view name) {
  for (const auto& f : section.fields) {
    if (f.name == name && !f.values.empty()) return &f.values.front();
  }
  return nullptr;
}

// The 32 bytes of a wrapped value with the given encoding byte.
inline std::optional<std::array<std::uint8_t, 32>> wrapped32(const qxd::QxdType* value, std::uint8_t encoding) {
  const auto* w = value ? value->get_if<qxd::Wrapped>() : nullptr;
  if (!w || w->algorithm != encoding || w->bytes.size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  std::copy(w->bytes.begin(), w->bytes.end(), out.begin());
  return out;
}

// The handle proof of the first "hp" field, when it is a 32-byte hP value.
inline std::optional<std::array<std::uint8_t, 32>> hp_field(const qxd::QxdSection& section) {
  for (const qxd::QxdField& f : section.fields) {
    if (f.name != "hp" || f.values.empty()) continue;
    auto b = f.values.front().as_bytes32();
    if (b && f.values.front().kind() == qxd::Kind::hP) return *b;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zemk::testing::detail
