#pragma once
// Keys to try every translated table with: for each key, one key per value
// that changes its text (each flag state, each list index and one past the
// list, each landmark and a miss), with distinct marker texts ("@1@" ...) and
// distinct numbers that stand out in base 10.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translations/catalogue.hpp"
#include "qorvat/text/ui_text_key.hpp"

namespace qorvat::testing {

inline constexpr std::array<std::string_view, 5> kMarkers = {"@1@", "@2@", "@3@", "@4@", "@5@"};
inline constexpr std::array<std::uint64_t, 5> kNumbers = {7301, 8402, 9503, 6604, 5705};

// The texts and numbers that a sample key carries, as they show in base 10.
struct Sample {
  text::UiTextKey key;
  std::vector<std::string> values;
  std::int64_t variant = 0;  // the flag, list index or landmark number tried
};

namespace detail {

inline std::vector<std::int64_t> numbers_to_try(std::uint16_t id) {
  using namespace text::translations;
  auto with_miss = [](auto marks, std::int64_t miss) {
    std::vector<std::int64_t> out(marks.begin(), marks.end());
    out.push_back(miss);
    return out;
  };
  switch (id) {
    case 112: return with_miss(kSizeMarks, 44);
    case 130: return with_miss(kLengthMarks, 92);
    case 164: return with_miss(kDurationMarks, 7200);
    case 166: return with_miss(kBitMarks, 16);
    default: return {};
  }
}

inline std::size_t list_length(std::uint16_t id) {
  switch (id) {
    case 17: return 16;
    case 18: case 262: return 3;
    case 218: return 11;
    case 174: return 12;
    default: return 2;
  }
}

}  // namespace detail

inline std::vector<Sample> samples_of(std::uint16_t id) {
  using text::UiArg;
  const std::string_view sig = text::kUiTextSignatures[id];
  std::vector<Sample> out;
  // Values that vary between the samples of one key: a flag, an enumeration
  // or a landmark number; every other value is fixed by its position.
  std::vector<std::int64_t> variants = detail::numbers_to_try(id);
  const bool has_flag = sig.find('f') != std::string_view::npos;
  const bool has_enum = sig.find('e') != std::string_view::npos;
  if (has_flag) variants = {0, 1};
  if (has_enum) {
    for (std::size_t i = 0; i <= detail::list_length(id); ++i) variants.push_back(static_cast<std::int64_t>(i));
    variants.push_back(255);
  }
  const bool has_optional = sig.find('o') != std::string_view::npos;
  if (has_optional) variants = {0, 1};
  if (variants.empty()) variants = {0};
  for (std::int64_t v : variants) {
    std::vector<UiArg> args;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < sig.size(); ++i) {
      const bool landmark = !detail::numbers_to_try(id).empty();
      switch (sig[i]) {
        case 't':
          args.push_back(UiArg::text(kMarkers[i]));
          values.emplace_back(kMarkers[i]);
          break;
        case 'o':
          args.push_back(UiArg::optional_text(v ? std::optional(kMarkers[i]) : std::nullopt));
          if (v) values.emplace_back(kMarkers[i]);
          break;
        case 'f': args.push_back(UiArg::flag(v != 0)); break;
        case 'e': args.push_back(UiArg::enumeration(static_cast<std::uint8_t>(v))); break;
        case 'u':
          args.push_back(UiArg::u32(landmark ? static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(kNumbers[i])));
          if (!landmark) values.push_back(std::to_string(kNumbers[i]));
          break;
        case 'i':
          args.push_back(UiArg::i32(landmark ? static_cast<std::int32_t>(v) : -static_cast<std::int32_t>(kNumbers[i])));
          if (!landmark) values.push_back("-" + std::to_string(kNumbers[i]));
          break;
        case 'q':
          args.push_back(UiArg::u64(landmark ? static_cast<std::uint64_t>(v) : kNumbers[i]));
          if (!landmark) values.push_back(std::to_string(kNumbers[i]));
          break;
        case 'l': args.push_back(UiArg::i64(landmark ? v : static_cast<std::int64_t>(kNumbers[i]))); break;
      }
    }
    out.push_back({*text::UiTextKey::make(id, args), std::move(values), v});
  }
  return out;
}

}  // namespace qorvat::testing
