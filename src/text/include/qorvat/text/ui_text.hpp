#pragma once
// Interface text lookup: every text the interface shows comes from ui_text()
// in the current interface language. English is the base table; every other
// language falls back to it for the keys it does not translate.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "qorvat/text/ui_text_key.hpp"

namespace qorvat::text {

// A looked-up text: a borrowed static text (no allocation) or an owned string
// built for this call.
class UiText {
 public:
  // String literals have static lifetime and are borrowed.
  template <std::size_t N>
  constexpr UiText(const char (&literal)[N]) : view_(literal, N - 1) {}  // NOLINT
  explicit UiText(std::string owned) : owned_(std::move(owned)), is_owned_(true) {}
  // `text` must live for the whole process.
  static constexpr UiText borrowed(std::string_view text) { return UiText(text); }

  std::string_view view() const { return is_owned_ ? std::string_view(owned_) : view_; }
  operator std::string_view() const { return view(); }  // NOLINT
  bool is_borrowed() const { return !is_owned_; }
  bool empty() const { return view().empty(); }
  std::string to_string() const { return std::string(view()); }
  std::string into_string() && { return is_owned_ ? std::move(owned_) : std::string(view_); }

  friend bool operator==(const UiText& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const UiText& t) { return os << t.view(); }

 private:
  explicit constexpr UiText(std::string_view text) : view_(text) {}

  std::string_view view_;
  std::string owned_;
  bool is_owned_ = false;
};

// The interface language byte: 0 English, 1 to 15 Spanish, Māori, Portuguese,
// French, Indonesian, German, Swahili, Vietnamese, Turkish, Russian, Hindi,
// Ukrainian, Italian, Polish, Filipino; anything else English. Written by the
// settings code; read on every lookup.
std::uint8_t interface_language();
void set_interface_language(std::uint8_t language);

// The text of `key` in the current language. Never fails.
UiText ui_text(const UiTextKey& key);

// Whether `text` opens in a right-to-left script (its first strong character
// is Hebrew, Arabic or another such letter) and holds a left-to-right letter
// after it: a line ui_text starts with U+200E, so that it keeps the
// interface's direction.
bool opens_right_to_left(std::string_view text);

// The English table, also the fallback of every translation.
UiText ui_text_english(const UiTextKey& key);

// English label of a settings page 0 to 14; empty for any other number.
UiText settings_page_label(std::uint8_t page);

// "d’" before a word starting with a vowel (a e i o u y, accented or capital),
// else "de " — for the French table.
std::string french_de_elision(std::string_view word);

// For base::format.
inline void to_text(std::string& out, const UiText& t) { out.append(t.view()); }

}  // namespace qorvat::text
