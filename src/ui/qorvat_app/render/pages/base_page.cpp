/*
 * Paints the settings page about number bases: base buttons, clocks, an opening text, a table of
 * digits and, depending on the base in use, lesson cards or hexadecimal scales. draw_base_page
 * builds a BasePainter for a single draw, and its sections share one running position, y_, which
 * each leaves at the place where the next begins. The order of calls in draw is therefore the
 * order on the page. The base is read once at construction, so the chosen button and the sections
 * below it agree within a draw.
 */
#include "qorvat/ui/qorvat_app/render/pages/base_page.hpp"

#include <algorithm>
#include <vector>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/dozenal_lesson.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// One second, minute, hour and day, then 30 days (30 * 86400) and 365 days (365 * 86400).
constexpr std::array<std::int64_t, 6> kHexSeconds = {1, 60, 3600, 86400, 2'592'000, 31'536'000};
// The bits in 1, 1024, 1024² and 1024³ bytes, each entry 1024 times the one before.
constexpr std::array<std::uint64_t, 4> kHexBits = {8, 8192, 8'388'608, 8'589'934'592};
constexpr std::string_view kFortyTwo = "\x13\x16";

class BasePainter {
 public:
  BasePainter(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
              host::HitMask* mask, const SettingsPageArea& area)
      : app_(app),
        canvas_(canvas),
        mask_(mask),
        area_(area),
        b_(area.body_size),
        shown_(shown_base(text::display_base())),
        d_{canvas_,
           renderer,
           area.clip,
           1.25f * area.unit,
           area.column.x + 0.5f * area.column.w,
           area.column.w - 1.25f * area.unit,
           oxanium_style(b_, theme::kInk, 600),
           oxanium_style(0.75f * b_, theme::kMuted, 400),
           oxanium_style(0.85f * b_, theme::kMuted, 400),
           &app.base_page_wrapped},
        y_(area.column.y - area.scroll) {}

  // Returns the content height with the column height. Adding the scroll back makes the height
  // independent of it: with the column at 100 and a scroll of 40, y_ starts at 60, and an end at
  // 560 gives 560 + 40 - 100 = 500, plus one unit of margin.
  PageExtent draw() {
    const float u = d_.unit;
    run(ui_text(ui_key<17>(std::uint8_t{12})).view(), d_.heading, y_ + 0.5f * u);
    y_ += 1.4f * u;
    base_buttons();
    y_ += 0.4f * u;
    clock();
    opening();
    digits_table();
    if (shown_ == ShownBase::dozenal && app_.dozenal_answer_shown) verse();
    y_ += 0.6f * u;
    if (shown_ == ShownBase::dozenal) y_ = draw_lesson_cards(d_, y_);
    if (shown_ == ShownBase::hexadecimal) hex_scales();
    return {y_ + area_.scroll - area_.column.y + u, area_.column.h};
  }

 private:
  void run(std::string_view text, const vimra::text::TextStyle& style, float y) {
    d_.renderer.draw_run(canvas_, text, style, d_.clip, d_.centre, y);
  }
  // Unlike run, which leaves y_ alone, this moves y_ down one unit, so callers add no line height
  // of their own.
  void heading(std::string_view text, std::uint32_t colour) {
    run(text, oxanium_style(b_, colour, 600), y_ + 0.5f * d_.unit);
    y_ += d_.unit;
  }
  void caption_paragraph(std::string_view text) {
    y_ = draw_centred_paragraph(canvas_, d_.renderer, text, d_.caption, d_.clip, y_, 0.8f * d_.unit, d_.centre,
                                d_.wrap, d_.cache);
  }

  // A button paints without a clip: the row shows only while it lies wholly
  // inside the panel, so nothing of it covers the bar or the tabs.
  void base_buttons() {
    // The position in this array is also the slot given to page_id, so reordering the entries
    // changes the hit ids along with the buttons.
    const std::array<std::pair<text::UiTextKey, ShownBase>, 3> bases = {{
        {ui_key<627>(), ShownBase::arabic}, {ui_key<626>(), ShownBase::hexadecimal}, {ui_key<625>(), ShownBase::dozenal}}};
    std::vector<PillItem> items;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      const bool chosen = bases[i].second == shown_;
      items.push_back({ui_text(bases[i].first).to_string(), page_id(area_, static_cast<host::HitId>(i)), true,
                       chosen ? theme::kActionButton : kDefaultFaces, chosen});
    }
    const float h = 0.9f * b_;
    LayoutCursor row{area_.column.x, y_, area_.column.w};
    // The layout pass moves this copy, leaving row at the start position for the real painting. y_
    // then takes the copy's end even when the row is not painted, so the content below does not
    // jump as the buttons scroll out of the panel.
    LayoutCursor probe = row;
    const std::vector<LayoutRect> rects = pill_row_layout(d_.renderer, probe, h, items, "Oxanium");
    const bool inside = std::ranges::all_of(rects, [&](const LayoutRect& r) {
      return r.y >= static_cast<float>(d_.clip.min_y) && r.y + r.h <= static_cast<float>(d_.clip.max_y);
    });
    if (inside) {
      ControlPainter p{canvas_, d_.renderer, mask_, app_.focus.value_or(host::kNoHit), area_.pressed};
      pill_row(p, row, h, items, "Oxanium", host::kNoHit);
    }
    y_ = probe.y;
  }

  void clock() {
    const float u = d_.unit;
    const vimra::text::TextStyle big = oxanium_style(1.3f * b_, theme::kInk, 600);
    y_ += 0.6f * u;
    // Without a local time just the digits are left out; the space is still taken and the caption
    // stays in place.
    if (const std::optional<text::LocalDateTime> local = local_now(app_)) {
      run(text::format_time_of_day(*local), big, y_);
    }
    y_ += 1.2f * u;
    run(ui_text(ui_key<156>()).view(), d_.caption, y_ + 0.5f * u);
    y_ += u;
    // The second clock takes up room only once dozenal_opened_at is set. It shows the time elapsed
    // since that moment, taken from the app's clock.
    if (!app_.dozenal_opened_at) return;
    y_ += 0.8f * u;
    const std::int64_t since = ticks_since(qxd::OrvenTime::now(app_.clock()), *app_.dozenal_opened_at);
    run(text::format_seconds_in_base(since), big, y_ + 0.6f * u);
    y_ += 1.2f * u;
    run(ui_text(ui_key<157>()).view(), d_.caption, y_ + 0.5f * u);
    y_ += u;
  }

  void opening() {
    switch (shown_) {
      // The lesson opening sets its own end position, so this case returns past the 0.3 unit gap
      // that the other two share.
      case ShownBase::dozenal: y_ = draw_lesson_opening(d_, y_); return;
      case ShownBase::hexadecimal:
        heading(ui_text(ui_key<161>()).view(), theme::kAccent);
        caption_paragraph(ui_text(ui_key<162>()).view());
        break;
      case ShownBase::arabic:
        heading(ui_text(ui_key<619>()).view(), theme::kAccent);
        y_ = draw_centred_body(canvas_, d_.renderer, ui_text(ui_key<620>()).view(), d_.centre, d_.wrap, y_, d_.unit,
                               0.4f * d_.unit, d_.caption, d_.clip, d_.cache);
        y_ -= 0.3f * d_.unit;  // the body's last gap is the one that follows it
        break;
    }
    y_ += 0.3f * d_.unit;
  }

  void digits_table() {
    const float u = d_.unit, w = area_.column.w, left = area_.column.x;
    if (shown_ != ShownBase::dozenal) heading(ui_text(ui_key<160>()).view(), theme::kInk);
    const std::array<float, 3> columns = {left + 0.2f * w, d_.centre, left + 0.8f * w};
    const vimra::text::TextStyle head = oxanium_style(0.8f * b_, theme::kInk, 600);
    const std::array<text::UiTextKey, 3> heads = {ui_key<627>(), ui_key<626>(), ui_key<625>()};
    const float top = y_;
    for (std::size_t c = 0; c < 3; ++c) {
      d_.renderer.draw_run(canvas_, ui_text(heads[c]).view(), head, d_.clip, columns[c], top);
    }
    for (std::uint32_t r = 0; r < 16; ++r) {
      const float y = top + u + static_cast<float>(r) * 0.9f * u;
      // Rows more than a unit outside the clip are skipped before their strings are built. Each y
      // is computed from top and r, not accumulated, so a skipped row does not shift the others.
      if (y + u < static_cast<float>(d_.clip.min_y) || y - u > static_cast<float>(d_.clip.max_y)) continue;
      const DigitsRow row = digits_row(r);
      for (const auto& [text, x] : {std::pair{&row.arabic, columns[0]}, std::pair{&row.hexadecimal, columns[1]},
                                    std::pair{&row.dozenal, columns[2]}}) {
        // A base that has no single digit for this value leaves its cell blank: row 12 fills just
        // the hexadecimal column.
        if (!text->empty()) d_.renderer.draw_run(canvas_, *text, d_.table, d_.clip, x, y);
      }
    }
    // One unit for the heads and sixteen rows of 0.9 units put the end 15.4 units below top,
    // whichever rows were drawn.
    y_ = top + u + 16.0f * 0.9f * u;
    // The hit area covers the table as one target, starting half a unit higher because the heads
    // are drawn at top itself.
    mark_in_clip(mask_, d_.clip, left, top - 0.5f * u, left + w, y_, page_id(area_, kDigitsTableSlot));
    y_ += 0.3f * u;
  }

  void verse() {
    const float u = d_.unit;
    y_ += 0.4f * u;
    run(kFortyTwo, oxanium_style(b_, theme::kAccent, 400), y_ + 0.5f * u);
    y_ += u;
    // Held in a local so that the view taken from it stays valid for the whole loop.
    const text::UiText verse = ui_text(ui_key<617>());
    for (std::string_view line : text_lines(verse.view())) {
      run(line, d_.caption, y_ + 0.4f * u);
      y_ += 0.8f * u;
    }
  }

  // Called only when base 16 is shown, where these values come out in that base: 3600 is E10 and
  // 8192 is 2000. The one rows vector serves both lists, so it must be cleared between them.
  void hex_scales() {
    std::vector<std::string> rows;
    const auto row = [](std::uint64_t value, std::string_view label) {
      return text::format_u64_in_base(value) + "  " + std::string(label);
    };
    heading(ui_text(ui_key<107>()).view(), theme::kInk);
    caption_paragraph(ui_text(ui_key<163>()).view());
    for (std::int64_t s : kHexSeconds) rows.push_back(row(static_cast<std::uint64_t>(s), ui_text(ui_key<164>(s)).view()));
    y_ = draw_lesson_rows(d_, rows, y_);
    rows.clear();
    heading(ui_text(ui_key<110>()).view(), theme::kInk);
    caption_paragraph(ui_text(ui_key<165>()).view());
    for (std::uint64_t bits : kHexBits) rows.push_back(row(bits, ui_text(ui_key<166>(bits)).view()));
    y_ = draw_lesson_rows(d_, rows, y_);
    caption_paragraph(ui_text(ui_key<131>()).view());
  }

  // Members are initialised in this order, not in the order of the constructor's list. d_ is built
  // from canvas_ and b_, so both must stay declared above it. area_ is a reference, so the
  // caller's area has to outlive the painter.
  QorvatApp& app_;
  vimra::paint::Canvas canvas_;
  host::HitMask* mask_;
  const SettingsPageArea& area_;
  float b_;
  ShownBase shown_;
  CentredDrawing d_;
  float y_;
};

}  // namespace

// Anything other than 10 or 16 counts as dozenal, not just 12.
ShownBase shown_base(std::uint8_t base) noexcept {
  if (base == 10) return ShownBase::arabic;
  if (base == 16) return ShownBase::hexadecimal;
  return ShownBase::dozenal;
}

// The three tests are independent: 5 fills every column, 11 fills hexadecimal and dozenal, and 16
// or more gives an empty row. The bounds also guard the lookups, so they must not be wider than
// the digit string and the word table.
DigitsRow digits_row(std::uint32_t r) {
  DigitsRow row;
  if (r < 10) row.arabic = std::string(1, static_cast<char>('0' + r));
  if (r < 16) row.hexadecimal = std::string(1, "0123456789ABCDEF"[r]);
  if (r < 12) row.dozenal = text::dozenal_digits(r) + "  " + std::string(text::kDozenalWords[r]);
  return row;
}

PageExtent draw_base_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          host::HitMask* mask, const SettingsPageArea& area) {
  return BasePainter(app, canvas, renderer, mask, area).draw();
}

}  // namespace qorvat::ui
