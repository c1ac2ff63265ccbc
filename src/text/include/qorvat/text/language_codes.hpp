#pragma once
// The codes the settings store names interface languages by, one per language
// byte: "en", "es", "mi", "pt", "fr", "id", "de", "sw", "vi", "tr", "ru", "hi",
// "uk", "it", "pl", "fil".

#include <cstdint>
#include <string_view>

namespace qorvat::text {

inline constexpr std::uint8_t kUnknownLanguage = 255;

// The language byte of `code`, compared exactly ("tl" is Filipino too), or
// kUnknownLanguage.
std::uint8_t lang_index_from_code(std::string_view code);

// The code of a language byte; "en" for a byte outside 0..15.
std::string_view language_code(std::uint8_t language);

}  // namespace qorvat::text
