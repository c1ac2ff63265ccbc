#pragma once
// Shared pieces of the English table; its keys are split by number across
// the ui_text_english_NNN.cpp files.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::text::english {

// The largest attachment, in MB as key 101 tells it: 268,435,456 bytes.
inline constexpr std::uint32_t kAttachmentLimitMb = 256;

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

// Row i of a list, or the empty text past its end (and below its start).
template <class N>
UiText row(N i, std::span<const std::string_view> rows) {
  if (std::cmp_greater_equal(i, 0) && std::cmp_less(i, rows.size())) {
    return UiText::borrowed(rows[static_cast<std::size_t>(i)]);
  }
  return "";
}

template <class N>
UiText row(N i, std::initializer_list<std::string_view> rows) {
  return row(i, std::span<const std::string_view>(rows.begin(), rows.size()));
}

// texts[j] for the j where at[j] is exactly n, else the empty text. The
// number is compared as it is, never shifted or narrowed.
template <class N>
UiText landmark(N n, std::span<const std::int64_t> at, std::span<const std::string_view> texts) {
  for (std::size_t j = 0; j < at.size() && j < texts.size(); ++j) {
    if (std::cmp_equal(at[j], n)) return UiText::borrowed(texts[j]);
  }
  return "";
}

// The text whose number is exactly n, else the empty text.
template <class N>
UiText landmark(N n, std::initializer_list<Landmark> marks) {
  for (const auto& m : marks) {
    if (std::cmp_equal(m.at, n)) return UiText::borrowed(m.text);
  }
  return "";
}

// Literals joined at compile time into one null-terminated array; kept in a
// constexpr variable it is a static text.
template <std::size_t... N>
consteval auto join(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  std::size_t at = 0;
  auto put = [&](const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[at++] = p[i];
  };
  (put(parts, N - 1), ...);
  return out;
}

template <std::size_t N>
constexpr std::string_view joined(const std::array<char, N>& text) {
  return std::string_view(text.data(), N - 1);
}

// The word of the maker's web address, the same in every language.
inline constexpr char kMakerWord[] = "velmask";
inline constexpr auto kLearnMore = join("learn more about ", kMakerWord, " at");

UiText keys_000(const UiTextKey& k);
UiText keys_100(const UiTextKey& k);
UiText keys_200(const UiTextKey& k);
UiText keys_300(const UiTextKey& k);
UiText keys_400(const UiTextKey& k);
UiText keys_500(const UiTextKey& k);

}  // namespace qorvat::text::english
