/*
 * Draws the lesson page's text cards and number tables, and decides which table belongs under
 * which card. Each drawing function takes the y where it starts and returns the y for whatever
 * comes next, so calls are chained by feeding one result into the following one. draw_lesson_cards
 * walks the fixed card list, draws title and body, and builds a card's rows on the spot when the
 * card names a table. Those rows come from the constant lists here, from lists held in text, or
 * from the ladders that scale_rows fills.
 */
#include "qorvat/ui/qorvat_app/render/pages/dozenal_lesson.hpp"

#include <utility>

#include "qorvat/text/lesson_rows.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// The sample tables' quantities: m/s, K and kg.
constexpr std::array<double, 7> kSpeeds = {299792458, 230000, 29800, 7800, 343, 27.8, 1.4};
// Hottest first, as the speeds run fastest first; the masses below run the other way, lightest
// first.
constexpr std::array<double, 8> kTemperatures = {1.416784e32, 5772, 373.15, 293.15, 273.15, 77, 2.7255, 1e-7};
// The second and third masses differ by about 0.05 %, so three digits show both as 1.67e-27. The
// array size is written out: removing an entry without lowering it leaves a trailing 0 and still
// compiles.
constexpr std::array<double, 9> kMasses = {9.1093837e-31, 1.67262192e-27, 1.6735328383153192e-27,
                                           2.9915e-26,    1e-15,          2.5e-5,
                                           70,            1500,           5.972e24};
// (praise, dings) of the grades table.
constexpr std::array<std::pair<std::uint64_t, std::uint64_t>, 13> kGrades = {{
    {0, 0}, {1, 0}, {3, 0}, {7, 0}, {143, 0}, {20000, 0}, {20000, 1}, {20000, 2}, {4, 0}, {4, 1}, {4, 2}, {4, 4},
    {1, 4}}};

// A ladder's rows after its word for nothing ("now", "empty").
std::vector<std::string> ladder(text::UiTextKey nothing, ScaleTable table) {
  // The word goes in before scale_rows runs, since the scale's rows have to follow it.
  std::vector<std::string> rows{ui_text(nothing).to_string()};
  scale_rows(table, rows);
  return rows;
}

}  // namespace

float draw_lesson_card(const CentredDrawing& d, const text::UiTextKey& title, const text::UiTextKey& body, float y) {
  // Both texts are held in locals so that they outlive the call that reads their views.
  const text::UiText t = ui_text(title);
  const text::UiText b = ui_text(body);
  return draw_titled_explanation(d.canvas, d.renderer, t.view(), b.view(), d.centre, d.wrap, y, d.unit, d.heading,
                                 d.caption, d.clip, d.cache);
}

float draw_lesson_rows(const CentredDrawing& d, const std::vector<std::string>& rows, float y) {
  return draw_centred_lines(d.centre, d.table, d.unit, d.clip, d.canvas, d.renderer, rows, y);
}

std::vector<std::string> lesson_table_rows(LessonTable table) {
  switch (table) {
    case LessonTable::slide_rule: return measure_rows(text::kSlideRuleQuantities, 0);
    case LessonTable::how_fine: return mass_rows(text::kHowFineMassesKg, 0);
    case LessonTable::ages: return ladder(ui_key<132>(), ScaleTable::time_doublings);
    case LessonTable::sizes: return ladder(ui_key<133>(), ScaleTable::size_doublings);
    case LessonTable::lengths: {
      std::vector<std::string> rows;
      scale_rows(ScaleTable::signed_steps, rows);
      return rows;
    }
    case LessonTable::speeds: return text::speed_lesson_rows(kSpeeds, 0);
    case LessonTable::temperatures: return text::temperature_lesson_rows(kTemperatures, 0);
    case LessonTable::masses: return text::mass_lesson_rows(kMasses, 0);
    case LessonTable::grades: return text::grade_lesson_rows(kGrades, 0);
  }
  // Reached only by a value without a case above; the card then gets an empty row list.
  return {};
}

// Built on the first call and then handed out by reference. The order here is the order on the
// page, and std::nullopt marks a card without a table.
const std::array<LessonCard, 17>& lesson_cards() {
  static const std::array<LessonCard, 17> cards = {{
      {ui_key<135>(), ui_key<136>(), std::nullopt},
      {ui_key<113>(), ui_key<114>(), std::nullopt},
      {ui_key<137>(), ui_key<138>(), LessonTable::slide_rule},
      {ui_key<140>(), ui_key<141>(), LessonTable::how_fine},
      {ui_key<115>(), ui_key<116>(), std::nullopt},
      {ui_key<107>(), ui_key<108>(), LessonTable::ages},
      {ui_key<110>(), ui_key<111>(), LessonTable::sizes},
      {ui_key<128>(), ui_key<129>(), LessonTable::lengths},
      {ui_key<143>(), ui_key<144>(), std::nullopt},
      {ui_key<145>(), ui_key<146>(), LessonTable::speeds},
      {ui_key<148>(), ui_key<149>(), LessonTable::temperatures},
      {ui_key<151>(), ui_key<152>(), LessonTable::masses},
      {ui_key<117>(), ui_key<118>(), std::nullopt},
      {ui_key<119>(), ui_key<120>(), std::nullopt},
      {ui_key<121>(), ui_key<122>(), LessonTable::grades},
      {ui_key<124>(), ui_key<125>(), std::nullopt},
      {ui_key<126>(), ui_key<127>(), std::nullopt},
  }};
  return cards;
}

float draw_lesson_opening(const CentredDrawing& d, float y) {
  y = draw_lesson_card(d, ui_key<154>(), ui_key<155>(), y);
  y = draw_centred_paragraph(d.canvas, d.renderer, ui_text(ui_key<159>()).view(), d.caption, d.clip, y,
                             0.8f * d.unit, d.centre, d.wrap, d.cache);
  // The paragraph between the cards gets its gap by hand: 6 at a unit of 20.
  y += 0.3f * d.unit;
  y = draw_lesson_card(d, ui_key<618>(), ui_key<621>(), y);
  return draw_lesson_card(d, ui_key<160>(), ui_key<134>(), y);
}

float draw_lesson_cards(const CentredDrawing& d, float y) {
  for (const LessonCard& card : lesson_cards()) {
    y = draw_lesson_card(d, card.title, card.body, y);
    // Without a table y stays as the card left it, so the next card follows the body directly.
    if (card.table) y = draw_lesson_rows(d, lesson_table_rows(*card.table), y);
  }
  return y;
}

}  // namespace qorvat::ui
