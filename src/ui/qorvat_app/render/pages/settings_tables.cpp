/*
 * Builds the text of table rows and idea entries as plain strings and draws nothing itself. A
 * table row is a number and a label from the text catalogue, in some tables with the number's
 * words between them, set apart by two spaces. The fixed scales come from constant arrays, while
 * measures and masses are computed from the caller's quantities and share one template.
 */
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"

#include <array>
#include <cstdlib>

#include "qorvat/text/lesson_rows.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// These values are cast to unsigned before formatting, so an entry must not be negative; the same
// holds for the sizes below. The signed steps go through formatters of their own.
constexpr std::array<std::int32_t, 11> kTimeDoublings = {0, 20, 24, 30, 36, 42, 46, 51, 55, 61, 89};
constexpr std::array<std::int32_t, 12> kSizeDoublings = {0, 3, 7, 10, 13, 16, 19, 23, 26, 29, 33, 43};
constexpr std::array<std::int32_t, 16> kSignedSteps = {-11, -6, -4, -1, 0, 2, 3, 7, 8, 12, 15, 24, 30, 39, 55, 91};

// Takes the digits by value and grows that string into the row, so a temporary passed in is
// reused.
std::string table_row(std::string digits, std::string_view words, std::string_view label) {
  digits += "  ";
  digits += words;
  digits += "  ";
  digits += label;
  return digits;
}

// Adds in 64 bits and stops at the largest 32-bit value. With first = 4294967290 and i = 10 the
// result is 4294967295, where a 32-bit sum would wrap round to 4 and pick an unrelated label.
std::uint32_t label_index(std::uint32_t first, std::size_t i) {
  const std::uint64_t v = std::uint64_t{first} + i;
  return v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
}

// Divides each quantity by the unit before formatting, so the printed figure is relative to that
// unit. Label numbers run on from `first` in step with the quantities.
template <class LabelKey>
std::vector<std::string> magnitude_rows(std::span<const double> quantities, double unit, std::uint32_t places,
                                        std::uint32_t first, LabelKey key) {
  std::vector<std::string> rows;
  rows.reserve(quantities.size());
  for (std::size_t i = 0; i < quantities.size(); ++i) {
    std::string row = text::format_real_dozenal(quantities[i] / unit, places);
    row += "  ";
    row += ui_text(key(label_index(first, i))).view();
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// Appends to `out` without clearing it, so a caller can put lines of its own ahead of the scale.
void scale_rows(ScaleTable table, std::vector<std::string>& out) {
  switch (table) {
    case ScaleTable::time_doublings:
      for (std::int32_t v : kTimeDoublings) {
        const auto u = static_cast<std::uint32_t>(v);
        out.push_back(table_row(text::dozenal_digits(u), text::dozenal_words(u), ui_text(ui_key<109>(u)).view()));
      }
      break;
    case ScaleTable::size_doublings:
      for (std::int32_t v : kSizeDoublings) {
        const auto u = static_cast<std::uint32_t>(v);
        out.push_back(table_row(text::dozenal_digits(u), text::dozenal_words(u), ui_text(ui_key<112>(u)).view()));
      }
      break;
    case ScaleTable::signed_steps:
      for (std::int32_t v : kSignedSteps) {
        out.push_back(table_row(text::format_signed_dozenal_arrow(v), text::format_signed_dozenal_words(v),
                                ui_text(ui_key<130>(v)).view()));
      }
      break;
  }
}

std::vector<std::string> measure_rows(std::span<const double> quantities, std::uint32_t first) {
  return magnitude_rows(quantities, 1.0, 1, first, [](std::uint32_t i) { return ui_key<139>(i); });
}

// Masses are expressed as multiples of the hydrogen mass, to two places where measure_rows uses
// one.
std::vector<std::string> mass_rows(std::span<const double> kilograms, std::uint32_t first) {
  return magnitude_rows(kilograms, text::kHydrogenMassKg, 2, first, [](std::uint32_t i) { return ui_key<142>(i); });
}

// Status, detail and answer are cut to kOutsideTextChars, while the idea's own text is passed on
// whole. An empty status shows as an ellipsis, and an empty detail leaves no trailing space.
std::vector<IdeaLines> idea_lines(std::span<const IdeaRecord> ideas) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<IdeaLines> out;
  out.reserve(ideas.size());
  for (const IdeaRecord& idea : ideas) {
    std::string line;
    for (std::size_t i = 0; i < 4; ++i) {
      // High half of the byte first, so 0x3c gives "3c"; the four bytes make eight characters.
      line += kHex[idea.id[i] >> 4];
      line += kHex[idea.id[i] & 15];
    }
    line += " \u00B7 ";
    line += idea.kind;
    line += " \u00B7 ";
    line += idea.status.empty() ? std::string("\u2026") : cut_chars(idea.status, kOutsideTextChars);
    if (!idea.detail.empty()) {
      line += ' ';
      line += cut_chars(idea.detail, kOutsideTextChars);
    }
    out.push_back({std::move(line), idea.text, cut_chars(idea.answer, kOutsideTextChars)});
  }
  return out;
}

// Splits a count of tenths around the point: in decimal, 125 becomes "12.5" and 7 becomes "0.7".
// The remainder is between 0 and 9, so a single digit follows the point.
std::string gain_text(std::uint32_t tenths) {
  std::string out = text::format_u32_in_base(tenths / 10);
  out += '.';
  out += text::format_u32_in_base(tenths % 10);
  return out;
}

}  // namespace qorvat::ui
