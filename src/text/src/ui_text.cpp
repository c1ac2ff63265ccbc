// The interface language and the lookup that picks its table.

#include "qorvat/text/ui_text.hpp"

#include <atomic>
#include <string>

#include <utf8proc.h>

#include "qorvat/text/ui_text_languages.hpp"

namespace qorvat::text {

namespace {

std::atomic<std::uint8_t> g_language{0};

using Table = UiText (*)(const UiTextKey&);

// Indexed by the language byte.
constexpr Table kTables[16] = {
    ui_text_english,    ui_text_spanish, ui_text_maori,   ui_text_portuguese,
    ui_text_french,     ui_text_indonesian, ui_text_german, ui_text_swahili,
    ui_text_vietnamese, ui_text_turkish, ui_text_russian, ui_text_hindi,
    ui_text_ukrainian,  ui_text_italian, ui_text_polish,  ui_text_filipino,
};

// Stands for a first character that is not well-formed UTF-8.
constexpr char32_t kUndecodable = 0xFFFD;

// Decodes the first UTF-8 character of a non-empty text. A stray, cut-off,
// overlong or out-of-range sequence is no character at all: it gives
// kUndecodable, never its first byte read as Latin-1.
char32_t first_char(std::string_view s) {
  auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return b;
  const std::size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || s.size() < len) return kUndecodable;
  char32_t c = b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    auto cont = static_cast<unsigned char>(s[i]);
    if ((cont >> 6) != 2) return kUndecodable;
    c = (c << 6) | (cont & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kUndecodable;
  return c;
}

// Lower-case mapping, as far as it can reach the vowels below: ASCII and
// Latin-1 capitals, and the dotted capital I (whose lower case starts with i).
char32_t fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x130) return U'i';
  return c;
}

bool elides(char32_t c) {
  switch (fold(c)) {
    case U'a': case U'e': case U'i': case U'o': case U'u': case U'y':
    case U'à': case U'â': case U'ä': case U'è': case U'é': case U'ê': case U'ë':
    case U'î': case U'ï': case U'ô': case U'ö': case U'ù': case U'û': case U'ü':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::uint8_t interface_language() { return g_language.load(std::memory_order_relaxed); }

void set_interface_language(std::uint8_t language) {
  g_language.store(language, std::memory_order_relaxed);
}

bool opens_right_to_left(std::string_view text) {
  bool opened_rtl = false;
  auto at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(at, left, &c);
    if (n <= 0) return false;
    at += n;
    left -= n;
    const auto bidi = utf8proc_get_property(c)->bidi_class;
    if (bidi == UTF8PROC_BIDI_CLASS_L) return opened_rtl;
    if (!opened_rtl && (bidi == UTF8PROC_BIDI_CLASS_R || bidi == UTF8PROC_BIDI_CLASS_AL)) opened_rtl = true;
  }
  return false;
}

UiText ui_text(const UiTextKey& key) {
  std::uint8_t language = interface_language();
  UiText text = kTables[language < 16 ? language : 0](key);
  // Every interface language reads left to right: a line that a name in a
  // right-to-left script opens would be laid out right to left as a whole, so
  // it starts with a left-to-right mark and the name stays a run inside it.
  if (opens_right_to_left(text.view())) return UiText("\u200E" + text.to_string());
  return text;
}

std::string french_de_elision(std::string_view word) {
  std::string out = !word.empty() && elides(first_char(word)) ? "d’" : "de ";
  out.append(word);
  return out;
}

}  // namespace qorvat::text
