#pragma once
// The fakes' reading of a request: the first value of the first non-empty field of a name.

#include <string_view>

#include "qxd/section.hpp"

namespace zemk::testing::detail {

inline const qxd::QxdType* first_value(const qxd::QxdSection& section, std::string_view name) {
  for (const auto& f : section.fields) {
    if (f.name == name && !f.values.empty()) return &f.values.front();
  }
  return nullptr;
}

}  // namespace zemk::testing::detail
