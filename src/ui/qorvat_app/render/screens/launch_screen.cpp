/*
 * Draws the launch screen around a horizontal band whose place and unit launch_band works out from
 * the canvas size and zoom. launch_status_line picks the message inside the band, while warnings
 * and their buttons hang below it. draw_launch_screen first clears the band's hit ids, then draws
 * the status, any warning, and last either the pairing words or the label with its field. Most
 * vertical positions are multiples of the band's unit, rounded down by LaunchBand::at and added to
 * band.top.
 */
#include "qorvat/ui/qorvat_app/render/screens/launch_screen.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::text::TextStyle;

// Texts that are quieter than the palette's: white at a quarter.
constexpr std::uint32_t kQuietText = 0x40000000u;

// Tries the large size first and wraps again at the smaller one if the text needs two lines or
// more. The second wrap is needed because the line breaks depend on the size.
void draw_status(const StatusLine& status, const LaunchBand& band, vimra::paint::Canvas& canvas,
                 vimra::text::TextRenderer& renderer, const vimra::paint::PixelRect& clip) {
  float size = 0.75f * band.unit;
  std::vector<std::string> lines = wrap_words_fitted(renderer, status.text, size, status.colour, band.inner);
  if (lines.size() >= 2) {
    size = 0.57f * band.unit;
    lines = wrap_words_fitted(renderer, status.text, size, status.colour, band.inner);
  }
  const float pitch = 1.25f * size;
  // Moves the first line up by half of the extra lines, so the block stays centred on one height.
  // With a unit of 20 and two lines at a pitch of 14.25, they land at 7.875 and 22.125 below the
  // top, around the 15 of a single line.
  const float first = band.top + 0.75f * band.unit - pitch * static_cast<float>(lines.size() - 1) / 2.0f;
  const TextStyle style = oxanium_style(size, status.colour, 500);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    renderer.draw_run(canvas, lines[i], style, clip, band.width / 2.0f, first + static_cast<float>(i) * pitch);
  }
}

// Lines of `text` centred under the band, the first in EMPHASIS; returns the y
// after the last line.
float draw_warning(std::string_view text, float size, const LaunchBand& band, vimra::paint::Canvas& canvas,
                   vimra::text::TextRenderer& renderer, const vimra::paint::PixelRect& clip) {
  // Starts below the band's lower edge at 9.25 units, with 1.6 letter sizes of space down to the
  // first line.
  const float start = band.top + band.at(9.25f) + 1.6f * size;
  const std::vector<std::string_view> lines = text_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextStyle style = oxanium_style(size, i == 0 ? theme::kEmphasis : theme::kTextStrong, 600);
    renderer.draw_run(canvas, lines[i], style, clip, band.width / 2.0f, start + static_cast<float>(i) * 1.35f * size);
  }
  // One pitch past the last line drawn; the known-handle screen places its buttons from this
  // value.
  return start + static_cast<float>(lines.size()) * 1.35f * size;
}

void paint_drawn_button(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        vimra::host::HitMask* mask, float left, float top, float width, float height,
                        std::string_view label, vimra::host::HitId id, vimra::host::HitId pressed) {
  vimra::widgets::ImmediateButton button{.left = left, .top = top, .width = width, .height = height, .label = label};
  button.id = id;
  // The highlight follows the pressed id. kNoHit is ruled out so that a button without an id
  // doesn't light up when nothing is pressed.
  button.hovered = id != vimra::host::kNoHit && id == pressed;
  vimra::widgets::paint_immediate_button(canvas, renderer, mask, button);
}

// Has two layouts: normally the text box with its confirm button, and while revoked a retry button
// in place of the box. Nothing is drawn until the box exists.
void draw_field(QorvatApp& app, const LaunchBand& band, vimra::paint::Canvas& canvas,
                vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                vimra::host::HitId pressed) {
  auto& box = app.attest_box();
  if (!box) return;
  const bool has_text = !box->chars.empty();
  if (!app.screen.is_launch(LaunchStatus::Revoked)) {
    const bool focused = app.focus && *app.focus == box->id;
    // The placeholder sign shows only in an empty box without focus, so it never sits behind typed
    // text or a box about to be typed in.
    if (!has_text && !focused) {
      renderer.draw_run(canvas, "\u221E", oxanium_style(box->height, kQuietText, 400), clip, box->centre_x, box->centre_y);
    }
    box->paint(renderer, canvas, clip, mask, box->id);
    if (has_text && app.attest_button) {
      vimra::paint::paint_squircle_button(*app.attest_button, renderer, canvas, clip, mask, app.attest_button->id);
    }
    return;
  }
  // Centred on the field, with 0.075 of its width free on each side of the 0.85. The height is the
  // difference of two rounded offsets: at a unit of 10 that is 92 - 65 = 27.
  paint_drawn_button(canvas, renderer, mask, band.field_left + 0.075f * band.field, band.top + band.at(6.55f),
                     0.85f * band.field, band.at(9.25f) - band.at(6.55f), ui_text(ui_key<79>()), app.reinstate_retry_hit,
                     pressed);
  // A confirm does nothing while revoked, and the button lies over the retry:
  // it is shown but leaves the retry its ids.
  if (has_text && app.attest_button) {
    vimra::paint::paint_squircle_button(*app.attest_button, renderer, canvas, clip, nullptr, app.attest_button->id);
  }
}

}  // namespace

// Rounds down to a whole pixel, so a unit of 10 puts 4.25 at 42. Heights taken as the difference
// of two such offsets are whole as well.
float LaunchBand::at(float f) const { return std::floor(f * unit); }

// For 800 × 400 at zoom 1, t is 400 / 24.5 = 16.33 and the centre 228.57, so the band runs from
// 187 to 269 and its unit is 82 / 9.25 = 8.86. The margin is 100, the inner width 600 and the
// field 450 wide, starting at 175.
LaunchBand launch_band(std::uint32_t width, std::uint32_t height, float zoom) {
  LaunchBand b;
  b.width = static_cast<float>(width);
  b.height = static_cast<float>(height);
  const std::uint32_t margin = width / 8;
  b.margin = static_cast<float>(margin);
  b.inner = static_cast<float>(width - 2 * margin);
  // Slides smoothly from 0 for tall canvases to 1 for wide ones and is 0.5 at an aspect of 2, so a
  // resize moves the band without a jump. A height of 0 is answered before the division.
  const float wide = height == 0 ? 1.0f : (std::tanh((b.width / b.height - 2.0f) * 1.5f) + 1.0f) / 2.0f;
  const float m = 9.75f + 3.5f * wide;
  const float t = b.height / (m + 13.0f);
  const float centre = (m + 2.5f) * t, half = 2.5f * t * zoom;
  // Zoom widens the band around a fixed centre until its top meets the canvas edge.
  b.top = std::max(0.0f, std::floor(centre - half));
  b.bottom = std::max(0.0f, std::floor(centre + half));
  // Taken from the rounded edges, not from t, so that 9.25 units span the band as it is really
  // drawn.
  b.unit = (b.bottom - b.top) / 9.25f;
  // Whole-number arithmetic, multiplying before dividing so that less is lost to rounding.
  const std::uint32_t inner = width - 2 * margin, field = 3 * inner / 4;
  b.field = static_cast<float>(field);
  b.field_left = static_cast<float>(margin + (inner - field) / 2);
  return b;
}

// A claimed handle with a non-empty join status wins on whichever screen is current. After that
// only the launch screen has a line, and nullopt means that the band shows none.
std::optional<StatusLine> launch_status_line(const QorvatApp& app) {
  if (app.handle_claimed && app.join_status && !app.join_status->empty()) {
    return StatusLine{*app.join_status, theme::kTextStrong};
  }
  if (!app.screen.is(ScreenTag::launch)) return std::nullopt;
  // The value is read as a LaunchStatus only once the tag has been checked above.
  switch (static_cast<LaunchStatus>(app.screen.value)) {
    case LaunchStatus::Idle:
      if (!app.binding_party) return std::nullopt;
      return StatusLine{ui_text(ui_key<74>()).to_string(), theme::kTextStrong};
    case LaunchStatus::Attesting: return StatusLine{ui_text(ui_key<72>()).to_string(), theme::kTextStrong};
    case LaunchStatus::Message:
      if (app.screen.text.empty()) return std::nullopt;
      return StatusLine{app.screen.text, theme::kEmphasis};
    case LaunchStatus::Revoked: return StatusLine{ui_text(ui_key<73>()).to_string(), theme::kEmphasis};
    // These two states speak through draw_warning below the band instead.
    case LaunchStatus::ConfirmMint:
    case LaunchStatus::KnownHandle: return std::nullopt;
  }
  // Reached only when the stored value matches none of the listed states.
  return std::nullopt;
}

void draw_launch_screen(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                        vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, float zoom,
                        vimra::host::HitId pressed) {
  // The target is const, so drawing goes through this local copy.
  vimra::paint::Canvas canvas = target;
  const LaunchBand band = launch_band(static_cast<std::uint32_t>(canvas.width()),
                                      static_cast<std::uint32_t>(canvas.height()), zoom);
  // Runs before any button or box writes its id; done later, it would wipe the ids of the controls
  // inside the band.
  if (mask != nullptr) {
    vimra::host::fill_hit_rect(*mask, static_cast<std::int64_t>(band.margin), static_cast<std::int64_t>(band.top),
                               static_cast<std::int64_t>(band.width - band.margin),
                               static_cast<std::int64_t>(band.bottom), vimra::host::kNoHit);
  }
  if (const auto status = launch_status_line(app)) draw_status(*status, band, canvas, renderer, clip);

  // The first term follows the band and the second the canvas, so narrow windows get smaller
  // letters. A unit of 20 gives 18, but a width of 300 limits it to 13.6.
  const float warning_size = std::min(0.45f * (band.at(4.0f) - band.at(2.0f)), band.width / 22.0f);
  if (!app.handle_claimed && app.screen.is_launch(LaunchStatus::ConfirmMint)) {
    draw_warning(ui_text(ui_key<75>()), warning_size, band, canvas, renderer, clip);
  }
  if (!app.handle_claimed && app.screen.is_launch(LaunchStatus::KnownHandle)) {
    const float after = draw_warning(ui_text(ui_key<76>()), warning_size, band, canvas, renderer, clip);
    // Both buttons follow the end of the warning, so a text with more lines pushes them down.
    // Their tops are 1.3 heights apart, which leaves a gap of 0.3: 12 pixels at a height of 40.
    const float y1 = after + warning_size / 2.0f;
    const float b = band.at(4.0f) - band.at(2.0f);
    paint_drawn_button(canvas, renderer, mask, band.margin, y1, band.inner, b, ui_text(ui_key<77>()), app.not_me_hit,
                       pressed);
    paint_drawn_button(canvas, renderer, mask, band.margin, y1 + 1.3f * b, band.inner, b, ui_text(ui_key<78>()),
                       app.thats_me_hit, pressed);
  }
  // The pairing words take the place of the label and the field, hence the early return.
  if (app.handle_claimed && !app.binding_party && app.pairing_words) {
    draw_pairing_words(app, band, canvas, renderer, mask, clip);
    return;
  }
  // The label is centred between the 4.25 and 6.05 offsets and sized to 0.7 of that gap: at a unit
  // of 10, 0.7 × (60 - 42) = 12.6.
  const float label_size = 0.7f * (band.at(6.05f) - band.at(4.25f));
  renderer.draw_run(canvas, ui_text(app.handle_claimed ? ui_key<56>() : ui_key<55>()),
                    oxanium_style(label_size, kQuietText, 500), clip, band.field_left + band.field / 2.0f,
                    band.top + (band.at(4.25f) + band.at(6.05f)) / 2.0f);
  draw_field(app, band, canvas, renderer, mask, clip, pressed);
}

}  // namespace qorvat::ui
