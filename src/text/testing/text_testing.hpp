#pragma once
// Test helpers for texts and numbers: readable dozenal glyphs and scoped
// settings of the display base and interface language.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::testing {

inline constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// In `plain`, 0-9 stand for the glyphs zero to nine, X for ten and E for
// eleven; every other character is kept.
inline std::string glyphs(std::string_view plain) {
  std::string out;
  for (char c : plain) {
    if (c >= '0' && c <= '9') {
      out.push_back(static_cast<char>(0x10 + (c - '0')));
    } else if (c == 'X') {
      out.push_back('\x1A');
    } else if (c == 'E') {
      out.push_back('\x1B');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

class BaseScope {
 public:
  explicit BaseScope(std::uint8_t base) : saved_(text::display_base()) { text::set_display_base(base); }
  ~BaseScope() { text::set_display_base(saved_); }
  BaseScope(const BaseScope&) = delete;
  BaseScope& operator=(const BaseScope&) = delete;

 private:
  std::uint8_t saved_;
};

class LanguageScope {
 public:
  explicit LanguageScope(std::uint8_t language) : saved_(text::interface_language()) {
    text::set_interface_language(language);
  }
  ~LanguageScope() { text::set_interface_language(saved_); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  std::uint8_t saved_;
};

}  // namespace qorvat::testing
