#pragma once
// The dozenal lesson the Base page teaches in dozenal: its opening (the live
// clock's card, the introduction, why dozenal and the digits) and, after the
// digits table, seventeen titled cards, nine of them followed by a table of
// magnitudes. Everything is centred on one line, in the page's styles, with
// the wrapped lines taken from a cache.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/text/ui_text_key.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"

namespace qorvat::ui {

// What the centred page draws with: the line unit U, the centre line, the
// wrap width, the clip and the styles of its texts.
struct CentredDrawing {
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  vimra::paint::PixelRect clip;
  float unit = 0, centre = 0, wrap = 0;
  vimra::text::TextStyle heading, caption, table;
  WrapCache* cache = nullptr;
};

// A card: its title, its body at y, and the y below it.
float draw_lesson_card(const CentredDrawing& d, const text::UiTextKey& title, const text::UiTextKey& body, float y);
// The rows of a table at y, and the y below them.
float draw_lesson_rows(const CentredDrawing& d, const std::vector<std::string>& rows, float y);

// The tables that follow some of the cards.
enum class LessonTable : std::uint8_t {
  slide_rule,
  how_fine,
  ages,
  sizes,
  lengths,
  speeds,
  temperatures,
  masses,
  grades,
};
// The rows of one table, in the order shown.
std::vector<std::string> lesson_table_rows(LessonTable table);

// The cards after the digits table, in order: their title and body keys and
// the table that follows, if any.
struct LessonCard {
  text::UiTextKey title, body;
  std::optional<LessonTable> table;
};
const std::array<LessonCard, 17>& lesson_cards();

// The opening: "⏱️ live", the introduction, "🕛 why dozenal" and "🔢 the digits".
float draw_lesson_opening(const CentredDrawing& d, float y);
// The seventeen cards with their tables.
float draw_lesson_cards(const CentredDrawing& d, float y);

}  // namespace qorvat::ui
