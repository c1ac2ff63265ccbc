/*
 * Both lookups share one array whose positions are the language numbers, so reordering kCodes
 * changes what an index means.
 */
#include "qorvat/text/language_codes.hpp"

#include <array>

namespace qorvat::text {
namespace {

constexpr std::array<std::string_view, 16> kCodes = {"en", "es", "mi", "pt", "fr", "id", "de", "sw",
                                                      "vi", "tr", "ru", "hi", "uk", "it", "pl", "fil"};
// Must stay the position of "fil" in kCodes, because "tl" is answered with it.
constexpr std::uint8_t kFilipino = 15;

}  // namespace

std::uint8_t lang_index_from_code(std::string_view code) {
  if (code == "tl") return kFilipino;
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i] == code) return static_cast<std::uint8_t>(i);
  }
  return kUnknownLanguage;
}

// An index of 16 or more reads as "en".
std::string_view language_code(std::uint8_t language) { return language < kCodes.size() ? kCodes[language] : kCodes[0]; }

}  // namespace qorvat::text
