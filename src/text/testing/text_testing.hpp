#pragma once
// Test helpers for texts and numbers: readable dozenal glyphs and scoped
// settings of the display base and interface language.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "digit_glyphs.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::testing {

inline constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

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
