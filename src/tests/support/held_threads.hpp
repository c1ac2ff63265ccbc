#pragma once
// Thread bodies a test holds instead of starting them, by name: the test runs
// one when it is ready for it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvat::testing {

// Runs the first held body named `name` and takes it off both lists; false
// when none is held under that name.
inline bool run_held_named(std::vector<std::string>& names, std::vector<std::function<void()>>& held,
                           std::string_view name) {
  for (std::size_t i = 0; i < names.size() && i < held.size(); ++i) {
    if (names[i] != name) continue;
    auto body = std::move(held[i]);
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    body();
    return true;
  }
  return false;
}

}  // namespace qorvat::testing
