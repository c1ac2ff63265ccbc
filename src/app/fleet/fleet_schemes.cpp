// The names of the fleet's signature schemes.

#include "qorvat/app/fleet/fleet_schemes.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace qorvat::app {

// Names follow the table's order, so the Ed25519 and SPHINCS+ bits together give "Ed25519 ·
// SPHINCS+". Bits outside the table are ignored, and a value with only such bits reads "none".
std::string scheme_badge(std::uint16_t schemes) {
  static constexpr std::array<std::pair<std::uint16_t, std::string_view>, 3> kNames = {{
      {sync::kSchemeEd25519, "Ed25519"}, {sync::kSchemeFalcon, "Falcon"}, {sync::kSchemeSphincs, "SPHINCS+"}}};
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if ((schemes & bit) == 0) continue;
    if (!out.empty()) out += " \u00b7 ";
    out += name;
  }
  return out.empty() ? std::string("none") : out;
}

}  // namespace qorvat::app
