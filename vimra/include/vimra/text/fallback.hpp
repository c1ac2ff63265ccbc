#pragma once
// Which families supply the characters a requested face lacks.

#include <cstdint>
#include <span>
#include <string_view>

namespace vimra::text {

// A script as its ISO 15924 tag in HarfBuzz's form ('Arab' is 0x41726162).
using ScriptTag = std::uint32_t;

class FallbackPolicy {
 public:
  // Tried after the script's own families, in this order.
  std::span<const std::string_view> common_fallback() const;
  // Families never used as fallbacks.
  std::span<const std::string_view> forbidden_fallback() const;
  // The script's own families (the locale is not consulted).
  std::span<const std::string_view> script_fallback(ScriptTag script) const;
};

}  // namespace vimra::text
