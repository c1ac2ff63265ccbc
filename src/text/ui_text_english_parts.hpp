#pragma once
// Shared pieces of the English table; its keys are split by number across
// the ui_text_english_NNN.cpp files.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::text::english {

// One owned text from its pieces, in order.
UiText cat(std::initializer_list<std::string_view> pieces);

// Plain decimal whatever the display base.
std::string decimal(std::uint64_t n);

inline std::string_view plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return n == 1 ? one : many;
}

struct Landmark {
  std::int64_t at;
  std::string_view text;
};

// The text whose number is exactly n, else the empty text.
template <class N>
UiText landmark(N n, std::initializer_list<Landmark> marks) {
  for (const auto& m : marks) {
    if (std::cmp_equal(m.at, n)) return UiText::borrowed(m.text);
  }
  return "";
}

// Row i of a list, or the empty text past its end.
template <class N>
UiText row(N i, std::initializer_list<std::string_view> rows) {
  if (std::cmp_less(i, rows.size())) return UiText::borrowed(rows.begin()[i]);
  return "";
}

UiText keys_000(const UiTextKey& k);
UiText keys_100(const UiTextKey& k);
UiText keys_200(const UiTextKey& k);
UiText keys_300(const UiTextKey& k);
UiText keys_400(const UiTextKey& k);
UiText keys_500(const UiTextKey& k);

}  // namespace qorvat::text::english
