#pragma once
// Rows of the dozenal lesson tables on the base settings page: each quantity
// as its signed doubling count in glyph digits and in words, then its label.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qorvat::text {

// Units of the imagined scales, all from the hydrogen atom.
inline constexpr double kSpeedOfLight = 299'792'458.0;  // m/s
inline constexpr double kHydrogenLineKelvin = 0.06816882420285672;
inline constexpr double kHydrogenMassKg = 1.6735328383153192e-27;

// The slide-rule table's sizes (bits, and a plain count) and the how-fine
// table's masses (kg); the render writes their rows.
inline constexpr std::array<double, 6> kSlideRuleQuantities = {8388608, 16777216, 12582912, 3, 25165824, 8396800};
inline constexpr std::array<double, 5> kHowFineMassesKg = {3.5, 20, 51.2, 70, 1500};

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
