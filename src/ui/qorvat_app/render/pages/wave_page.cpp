/*
 * Draws the settings page about sound and the last wave, and builds the text lines it shows. A
 * short-lived WavePageDrawer holds the canvas, sizes and one cursor; its sections run in screen
 * order, each starting where the previous one left the cursor. The formatting functions at the end
 * take plain values and return strings, so they need neither an app nor a canvas. Controls are
 * drawn together with their hit ids, and some are switched off or left out depending on the app's
 * state.
 */
#include "qorvat/ui/qorvat_app/render/pages/wave_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/fill.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// Indexed directly by tier in end_tier_text, so the position of an entry is its tier.
constexpr std::array<std::uint32_t, 4> kTierKbps = {16, 32, 64, 128};

// A share 0 … 1 in thousandths, rounded, within 0 … 1000 (not a number gives 0).
std::uint64_t share_permille(float share) {
  const float p = std::round(1000.0f * share);
  // The comparison is false for not a number, which keeps it away from the integer cast. Infinity
  // is cut to 1000 by the min, and 0.1234 gives 123.
  return p > 0.0f ? static_cast<std::uint64_t>(std::min(p, 1000.0f)) : 0;
}

std::string wave_number(std::uint64_t n) { return text::format_u64_in_base(n); }

// Sizes of the page: section heads, status lines, explanations and buttons.
struct WaveSizes {
  // Filled by position in the drawer's constructor, so the order matters. A body size of 20 gives
  // b 20, h 21, l 19 and c 18.
  float b, h, l, c;
};

// Made for a single drawing: cursor_ starts at the top of the page and is never reset, so a second
// draw() would continue below the first. The area is held by reference and must outlive the
// object.
class WavePageDrawer {
 public:
  // Members are initialised in their declaration order, not in the order of this list. canvas_
  // must stay declared before painter_, and start_ before cursor_, since the later ones read the
  // earlier.
  WavePageDrawer(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
              host::HitMask* mask, const SettingsPageArea& area)
      : app_(app),
        canvas_(canvas),
        renderer_(renderer),
        area_(area),
        painter_{canvas_, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed},
        size_{area.body_size, 1.05f * area.body_size, 0.95f * area.body_size, 0.9f * area.body_size},
        start_(area.column.y - area.scroll),
        cursor_{area.column.x, start_, area.column.w} {}

  // The returned height is measured from start_, which already has the scroll taken off, so it
  // does not change while scrolling. One body size is added as a bottom margin.
  PageExtent draw() {
    paragraph(ui_text(ui_key<17>(std::uint8_t{10})).view(), area_.title_size, theme::kInk, 600);
    paragraph(ui_text(ui_key<462>()).view(), size_.b, theme::kMuted, 400);
    hearing();
    voice();
    last_wave();
    preferences();
    return {cursor_.y + size_.b - start_, area_.column.h};
  }

 private:
  void paragraph(std::string_view text, float size, std::uint32_t colour, std::uint16_t weight) {
    draw_settings_text(cursor_, canvas_, renderer_, text, size, colour, weight, area_.clip);
  }
  void head(const text::UiTextKey& key) {
    cursor_.y += 0.6f * size_.b;
    paragraph(ui_text(key).view(), size_.h, theme::kInk, 600);
  }
  // The pill row moves its own cursor; taking back just y lets the next paragraph begin at the
  // left edge again.
  void buttons(std::span<const PillItem> items, float size) {
    LayoutCursor row{cursor_.x, cursor_.y, cursor_.width};
    pill_row(painter_, row, size, items, "Open Sans", host::kNoHit);
    cursor_.y = row.y;
  }
  host::HitId id(host::HitId slot) const { return page_id(area_, slot); }

  void hearing() {
    head(ui_key<463>());
    const wave::AudioRoute& route = app_.services->audio_route();
    // Clamps a local copy and leaves the app's value alone. scale() adds kTrimStops and casts to
    // an unsigned index, so a trim below the lowest stop would otherwise wrap to a huge one.
    const std::int32_t trim = std::clamp(app_.earpiece_trim, -kTrimStops, kTrimStops);
    paragraph(ui_text(ui_key<464>(trim_text(trim), route.label(), rocker_text(route.gain_db()))).view(), size_.l,
              theme::kMuted, 400);
    scale(trim);
    paragraph(ui_text(ui_key<465>()).view(), size_.c, theme::kMuted, 400);
    // Each step is switched off at its own end of the scale: at -kTrimStops the quieter flag is
    // false, and at kTrimStops the louder one is.
    const std::array<PillItem, 2> steps = {{
        {ui_text(ui_key<466>()).to_string(), id(kWaveQuieterSlot), trim >= -kTrimStops + 1, kDefaultFaces},
        {ui_text(ui_key<469>()).to_string(), id(kWaveLouderSlot), trim < kTrimStops, kDefaultFaces},
    }};
    buttons(steps, size_.c);
  }

  // The thirteen stops under the trim line, the current one marked and named.
  void scale(std::int32_t trim) {
    // The ends are inset by 1.2 body sizes. With a column at 100, 288 wide and b 20, the ticks run
    // from 124 to 364, 20 apart, and stop 6 sits at 244 in the middle.
    const float b = size_.b, band = 3.2f * b, top = cursor_.y;
    const float left = area_.column.x, right = area_.column.x + area_.column.w;
    const float x0 = left + 1.2f * b, x1 = right - 1.2f * b, axis = top + 0.55f * band;
    const auto current = static_cast<std::size_t>(trim + kTrimStops);
    // The 12 intervals, and the middle stop 6 below, assume that kTrimStops is 6.
    const auto tick_x = [&](std::size_t i) { return x0 + static_cast<float>(i) * (x1 - x0) / 12.0f; };
    const auto tick = [&](std::size_t i, float width, float height, std::uint32_t colour) {
      const float x = tick_x(i) - width / 2.0f, y = axis - height / 2.0f;
      vimra::paint::fill_rect_under(canvas_, static_cast<std::int64_t>(std::max(x, 0.0f)),
                                    static_cast<std::int64_t>(std::max(y, 0.0f)), static_cast<std::size_t>(width),
                                    static_cast<std::size_t>(std::max(height, 0.0f)), colour, area_.clip);
    };
    // Front to back: the label and the current tick lie over the others and the axis.
    renderer_.draw_run(canvas_, text::format_signed_dozenal_arrow(trim), oxanium_style(size_.c, theme::kAccent, 600),
                       area_.clip, tick_x(current), top + 0.9f * b);
    // The cast to whole pixels cuts fractions off, so without the minimum of 2 a body size of 5
    // would give 0.9 and a tick of no width.
    tick(current, std::max(0.18f * b, 2.0f), 1.1f * b, theme::kAccent);
    for (std::size_t i = 0; i <= 12; ++i) {
      // The current stop already has its tick. At trim 0 this also replaces the middle mark with
      // the accent one.
      if (i == current) continue;
      if (i == 6) {
        tick(i, 1.0f, 0.7f * b, theme::kInk);
      } else {
        tick(i, 1.0f, 0.45f * b, theme::kMuted);
      }
    }
    vimra::paint::fill_rect_under(canvas_, static_cast<std::int64_t>(std::max(x0, 0.0f)),
                                  static_cast<std::int64_t>(std::max(axis, 0.0f)),
                                  static_cast<std::size_t>(std::max(x1 - x0, 0.0f)), 1, theme::kMuted, area_.clip);
    const vimra::text::TextStyle ends{.family = "Open Sans", .size = 0.75f * b, .colour = theme::kMuted, .weight = 500};
    const float ends_y = top + band - 0.15f * b;
    renderer_.draw(canvas_, ui_text(ui_key<467>()).view(), ends, area_.clip, left, ends_y);
    renderer_.draw_block(canvas_, ui_text(ui_key<468>()).view(), ends, area_.clip, right, ends_y);
    // The renderer calls above do not touch cursor_, so the band's full height is added here by
    // hand.
    cursor_.y = top + band;
  }

  void voice() {
    head(ui_key<470>());
    paragraph(ui_text(ui_key<471>()).view(), size_.c, theme::kMuted, 400);
    const std::vector<MicProfile>& profiles = app_.mic_profile_rows;
    if (profiles.empty()) paragraph(ui_text(ui_key<473>()).view(), size_.l, theme::kMuted, 400);
    // Beyond this cap profiles are neither drawn nor given a button, which also bounds the hit
    // slots used from kWaveForgetSlot on. A slot's offset is the index into mic_profile_rows.
    const std::size_t shown = std::min(profiles.size(), kWaveProfilesShown);
    for (std::size_t k = 0; k < shown; ++k) {
      paragraph(mic_profile_line(profiles[k]), size_.l, theme::kMuted, 400);
      const std::array<PillItem, 1> forget = {
          {{ui_text(ui_key<474>()).to_string(), id(static_cast<host::HitId>(kWaveForgetSlot + k)), true,
            kDefaultFaces}}};
      buttons(forget, 0.8f * size_.b);
    }
    const wave::VoiceMeasure& measure = app_.services->voice_measure();
    // While a measurement runs, the section ends here: the previous result and the button to start
    // another are both left out.
    if (measure.listening()) {
      paragraph(ui_text(ui_key<476>()).view(), size_.l, theme::kAccent, 500);
      return;
    }
    if (const std::optional<wave::VoiceMeasureResult> last = measure.last()) {
      paragraph(measure_result_line(*last), size_.l, theme::kMuted, 400);
    }
    // The flag is false during a call, so the button is still drawn but switched off.
    const std::array<PillItem, 1> now = {
        {{ui_text(ui_key<475>()).to_string(), id(kWaveMeasureSlot), !app_.call.has_value(), kDefaultFaces}}};
    buttons(now, size_.c);
  }

  void last_wave() {
    head(ui_key<479>());
    // Taken into a local once, so the test and the lines below work on the same summary.
    const std::optional<wave::WaveSummary> summary = app_.services->last_wave().get();
    if (!summary) {
      paragraph(ui_text(ui_key<480>()).view(), size_.l, theme::kMuted, 400);
      return;
    }
    for (const WaveLine& line : last_wave_lines(*summary)) {
      paragraph(line.text, line.reaim ? size_.c : size_.l, theme::kMuted, 400);
    }
  }

  void preferences() {
    head(ui_key<489>());
    const std::array<std::pair<std::optional<vimra::widgets::Checkbox>*, text::UiTextKey>, 4> pills = {{
        {&app_.settings_checkbox(SettingsCheck::ring_wave), ui_key<402>()},
        {&app_.settings_checkbox(SettingsCheck::vibrate_wave), ui_key<406>()},
        {&app_.settings_checkbox(SettingsCheck::hold_recordings), ui_key<403>()},
        {&app_.voice_processing_checkbox, ui_key<404>()},
    }};
    for (const auto& [pill, caption] : pills) {
      // An optional without a checkbox is skipped and takes up no space; the others close up.
      if (!*pill) continue;
      LayoutCursor at{cursor_.x, cursor_.y, cursor_.width};
      layout_text_pill(painter_, at, size_.b, ui_text(caption).view(), **pill);
      cursor_.y = at.y;
    }
  }

  QorvatApp& app_;
  vimra::paint::Canvas canvas_;
  vimra::text::TextRenderer& renderer_;
  const SettingsPageArea& area_;
  ControlPainter painter_;
  WaveSizes size_;
  float start_;
  TextCursor cursor_;
};

}  // namespace

std::string trim_text(std::int32_t trim) {
  // The magnitude is formed in unsigned arithmetic, because negating the lowest 32-bit value as a
  // signed number would overflow.
  const std::uint32_t stops = trim < 0 ? 0u - static_cast<std::uint32_t>(trim) : static_cast<std::uint32_t>(trim);
  const std::uint8_t base = text::display_base();
  std::string sign;
  // Bases 10 and 16 use plus and minus signs, other bases use arrows: -3 becomes a minus or a down
  // arrow before the 3. Zero has no sign in the first case and an up arrow in the second.
  if (base == 10 || base == 16) {
    sign = trim > 0 ? "+" : trim < 0 ? "\u2212" : "";
  } else {
    sign = trim < 0 ? "\u2193" : "\u2191";
  }
  return sign + text::format_u32_in_base(stops);
}

// Converts decibels to an amplitude share in thousandths: 0 dB gives 1000, -20 dB gives 100 and -6
// dB gives 501. Gains above 0 dB are held at 1000. An absent or non-finite gain gives the question
// mark, negative infinity included.
std::string rocker_text(std::optional<float> gain_db) {
  if (!gain_db || !std::isfinite(*gain_db)) return question_mark_string();
  const double level = std::round(1000.0 * std::pow(10.0, static_cast<double>(*gain_db) / 20.0));
  return text::format_permille(static_cast<std::uint64_t>(std::clamp(level, 0.0, 1000.0)));
}

std::string mic_profile_line(const MicProfile& profile) {
  const float voice = std::round(profile.voiced);
  // The cap keeps the float inside the 64-bit range before the cast; zero, negative and
  // not-a-number levels give 0.
  const std::uint64_t level = voice > 0.0f ? static_cast<std::uint64_t>(std::min(voice, 1.0e18f)) : 0;
  return ui_text(ui_key<472>(profile.mic, wave_number(level), text::format_permille(share_permille(profile.floor)),
                             wave_number(profile.samples)))
      .to_string();
}

std::string measure_result_line(const wave::VoiceMeasureResult& result) {
  // A result needs a voiced count of at least 600 before its levels are shown.
  if (result.voiced <= 599) return ui_text(ui_key<478>()).to_string();
  return ui_text(ui_key<477>(wave_number(result.voice_level), text::format_permille(share_permille(result.quiet))))
      .to_string();
}

// The top tier and anything above it get a word instead of a rate. kTopBitrateTier must not exceed
// the four entries of kTierKbps, or the lookup would run past the table.
std::string end_tier_text(std::uint8_t tier) {
  if (tier >= wave::kTopBitrateTier) return "plaid";
  return text::format_u32_in_base(kTierKbps[tier]) + " kbps";
}

// Five fixed lines, with one line per gain change between the fourth and the last; two changes
// give seven lines. The reaim flag marks those extra lines, which the page draws in the smaller
// size.
std::vector<WaveLine> last_wave_lines(const wave::WaveSummary& s) {
  std::vector<WaveLine> out;
  const auto line = [&](text::UiText t) { out.push_back({t.to_string(), false}); };
  line(ui_text(ui_key<481>(format_call_duration(s.seconds), ui_text(s.same_network ? ui_key<482>() : ui_key<483>()).to_string(),
                           wave_number(s.rtt_floor_ms), wave_number(s.rtt_typical_ms), wave_number(s.rtt_worst_ms))));
  line(ui_text(ui_key<484>(wave_number(s.windows_lost), wave_number(s.windows_total),
                           wave_number(s.windows_recovered))));
  line(ui_text(ui_key<485>(end_tier_text(s.end_tier), wave_number(s.tier_climbs), wave_number(s.tier_drops),
                           wave_number(s.far_worst_second_lost))));
  line(ui_text(ui_key<486>(gain_text(s.gain_start_tenths), gain_text(s.gain_end_tenths), wave_number(s.voice_level))));
  for (const wave::GainReaim& r : s.reaims) {
    out.push_back({ui_text(ui_key<487>(wave_number(r.value), gain_text(r.before_tenths), gain_text(r.after_tenths)))
                       .to_string(),
                   true});
  }
  line(ui_text(ui_key<488>(wave_number(s.buffer_gaps), wave_number(s.frames_shed))));
  return out;
}

PageExtent draw_wave_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          host::HitMask* mask, const SettingsPageArea& area) {
  return WavePageDrawer(app, canvas, renderer, mask, area).draw();
}

}  // namespace qorvat::ui
