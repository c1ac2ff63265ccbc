#pragma once
// The generated lines of three settings pages: the Base page's ladders and
// sample tables, the Ideas page's sent items and the Wave page's gains.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qorvat/app/ideas/idea_record.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

enum class ScaleTable : std::uint8_t {
  time_doublings,  // the age ladder
  size_doublings,  // the size ladder
  signed_steps,    // the length ladder, with arrows
};

// Per value of the table "{digits}  {words}  {label}", appended to `out`.
void scale_rows(ScaleTable table, std::vector<std::string>& out);

// "{magnitude}  {label}" per quantity, the label the slide-rule row first + i;
// one fraction digit.
std::vector<std::string> measure_rows(std::span<const double> quantities, std::uint32_t first);
// The same for masses in kg, in hydrogen atoms with two fraction digits and
// the labels of the how-fine rows.
std::vector<std::string> mass_rows(std::span<const double> kilograms, std::uint32_t first);

// The three texts an idea shows: its header line, then its text and answer.
struct IdeaLines {
  std::string line;
  std::string text;
  std::string answer;
  friend bool operator==(const IdeaLines&, const IdeaLines&) = default;
};
// The service's texts (status, detail, answer) show at most this many
// characters, so a large reply cannot stall a frame.
inline constexpr std::size_t kOutsideTextChars = 4096;

// The header "{id} · {kind} · {status}{ detail}": the first four bytes of the
// id in lower-case hex, "…" for an empty status, the detail only when there
// is one; status, detail and answer cut to kOutsideTextChars with "…".
std::vector<IdeaLines> idea_lines(std::span<const IdeaRecord> ideas);

// "{g / 10}.{g mod 10}" in the display base.
std::string gain_text(std::uint32_t tenths);

}  // namespace qorvat::ui
