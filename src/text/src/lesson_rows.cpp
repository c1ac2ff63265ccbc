// The dozenal lesson table rows.

#include "qorvat/text/lesson_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::text {

namespace {

// Adds in 64 bits and saturates, so first = 0xFFFFFFFF with i = 1 stays at 0xFFFFFFFF instead of
// wrapping to row 0.
std::uint32_t row_index(std::uint32_t first, std::size_t i) {
  std::uint64_t index = std::uint64_t{first} + i;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(index, 0xFFFF'FFFF));
}

template <class Label>
std::vector<std::string> physical_rows(std::span<const double> quantities, double unit,
                                       std::uint32_t first, Label label) {
  std::vector<std::string> rows;
  rows.reserve(quantities.size());
  for (std::size_t i = 0; i < quantities.size(); ++i) {
    std::string row = signed_doubling_label(quantities[i] / unit);
    row.append("  ");
    row.append(ui_text(label(row_index(first, i))).view());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// The label shows the k for which 2^k <= x < 2^(k+1): 10 has log2 3.32 and gives 3, while 0.3 has
// -1.74 and gives -2. Zero, negative and NaN input fails x > 0 and keeps the int32 minimum.
std::string signed_doubling_label(double x) {
  std::int32_t k = std::numeric_limits<std::int32_t>::min();
  if (x > 0) {
    double l = std::floor(std::log2(x));
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined; an infinite x ends at the int32 maximum.
    k = static_cast<std::int32_t>(std::clamp<double>(l, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
  }
  return format_signed_dozenal_arrow(k) + "  " + format_signed_dozenal_words(k);
}

std::vector<std::string> speed_lesson_rows(std::span<const double> metres_per_second,
                                           std::uint32_t first) {
  return physical_rows(metres_per_second, kSpeedOfLight, first,
                       [](std::uint32_t i) { return ui_key<147>(i); });
}

std::vector<std::string> temperature_lesson_rows(std::span<const double> kelvin, std::uint32_t first) {
  return physical_rows(kelvin, kHydrogenLineKelvin, first,
                       [](std::uint32_t i) { return ui_key<150>(i); });
}

std::vector<std::string> mass_lesson_rows(std::span<const double> kilograms, std::uint32_t first) {
  return physical_rows(kilograms, kHydrogenMassKg, first,
                       [](std::uint32_t i) { return ui_key<153>(i); });
}

std::vector<std::string> grade_lesson_rows(
    std::span<const std::pair<std::uint64_t, std::uint64_t>> grades, std::uint32_t first) {
  std::vector<std::string> rows;
  rows.reserve(grades.size());
  for (std::size_t i = 0; i < grades.size(); ++i) {
    auto [praise, dings] = grades[i];
    // One is added to both counts so the ratio stays finite and 0 against 0 compares as equal.
    // Praise 7 with no dings gives 8 / 1, three doublings up.
    double a = static_cast<double>(praise) + 1.0;
    double b = static_cast<double>(dings) + 1.0;
    // Dividing the larger by the smaller keeps the argument at 1 or more; below 1
    // format_real_dozenal would write a second arrow and drop the fraction.
    std::string row = a >= b ? "↑" + format_real_dozenal(a / b, 1) : "↓" + format_real_dozenal(b / a, 1);
    row.append("  ");
    // Each count becomes a double before the sum, so two huge counts cannot wrap in 64 bits.
    row.append(format_real_dozenal(static_cast<double>(praise) + static_cast<double>(dings) + 1.0, 1));
    row.append("  ");
    row.append(ui_text(ui_key<123>(row_index(first, i))).view());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace qorvat::text
