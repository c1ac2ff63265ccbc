/*
 * Holds the fixed font families to try when a font lacks a character: a common list, and one
 * family for each of a few scripts. All the lists are static, so the returned spans own nothing.
 */
#include "vimra/text/fallback.hpp"

#include <hb.h>

#include <array>

namespace vimra::text {
namespace {

constexpr std::array<std::string_view, 6> kCommon = {
    "Oxanium", "Noto Color Emoji", "Noto Sans Symbols 2", "Noto Sans Symbols", "Noto Sans Math",
    "Noto Sans Mono",
};

struct ScriptFamily {
  hb_script_t script;
  std::array<std::string_view, 1> families;
};

constexpr std::array<ScriptFamily, 6> kScripts = {{
    {HB_SCRIPT_ARABIC, {"Noto Sans Arabic"}},
    {HB_SCRIPT_ARMENIAN, {"Noto Sans Armenian"}},
    {HB_SCRIPT_DEVANAGARI, {"Noto Sans Devanagari"}},
    {HB_SCRIPT_GEORGIAN, {"Noto Sans Georgian"}},
    {HB_SCRIPT_RUNIC, {"Noto Sans Runic"}},
    {HB_SCRIPT_THAI, {"Noto Sans Thai"}},
}};

}  // namespace

std::span<const std::string_view> FallbackPolicy::common_fallback() const { return kCommon; }

std::span<const std::string_view> FallbackPolicy::forbidden_fallback() const { return {}; }

std::span<const std::string_view> FallbackPolicy::script_fallback(ScriptTag script) const {
  // The entry is bound by reference because the returned span points into it; a copy would leave
  // the span dangling.
  for (const auto& entry : kScripts)
    if (static_cast<ScriptTag>(entry.script) == script) return entry.families;
  // A script without an entry gets an empty span, not an error.
  return {};
}

}  // namespace vimra::text
