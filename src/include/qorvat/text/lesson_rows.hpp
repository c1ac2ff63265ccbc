#pragma once
// Rows of the dozenal lesson tables on the base settings page: each quantity
// as its signed doubling count in glyph digits and in words, then its label.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qorvat::text {

// floor(log2 x) as "↑/↓ digits  ↑/↓ words"; x <= 0 or NaN reads as -2^31.
std::string signed_doubling_label(double x);

// One row per quantity (m/s, K, kg), labelled with the table's row texts
// starting at row `first`.
std::vector<std::string> speed_lesson_rows(std::span<const double> metres_per_second,
                                           std::uint32_t first);
std::vector<std::string> temperature_lesson_rows(std::span<const double> kelvin, std::uint32_t first);
std::vector<std::string> mass_lesson_rows(std::span<const double> kilograms, std::uint32_t first);

// One row per (praise, dings) pair: the grade, the doubling count of the
// people behind it, and the row's label.
std::vector<std::string> grade_lesson_rows(
    std::span<const std::pair<std::uint64_t, std::uint64_t>> grades, std::uint32_t first);

}  // namespace qorvat::text
