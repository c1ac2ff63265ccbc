/*
 * Draws the screen for adding a device, in one of three states: typing pairing words beside a list
 * of nearby devices, a finish control once the device is bound, or neither while the add is busy.
 * An anchor, taken from the word box when there is one, gives the centre line and the unit that
 * scale nearly everything, while the back label uses a unit of its own. Below the anchor a running
 * y passes from block to block, so absent blocks leave no gap. Clickable areas go into the hit
 * mask as the matching text is drawn.
 */
#include "qorvat/ui/qorvat_app/render/screens/add_device_screen.hpp"

#include <algorithm>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/text/renderer.hpp"
#include "zove/words.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

constexpr std::uint32_t kFaint = 0x40000000u;

// Negative values and NaN both fail the comparison and become 0, so the cast sees positive numbers
// only.
std::int64_t px_floor(float v) { return v > 0.0f ? static_cast<std::int64_t>(v) : 0; }

void mark_rect(host::HitMask* mask, float x0, float y0, float x1, float y1, host::HitId id) {
  if (mask == nullptr || id == host::kNoHit) return;
  host::fill_hit_rect(*mask, px_floor(x0), px_floor(y0), px_floor(x1), px_floor(y1), id);
}

// The header unit: the harmonic mean of the zoomed window size over 32 and a
// line of eleven.
float header_unit(float w, float h, float zoom) {
  // For a 704 by 704 window at zoom 1, t is 22 and u is 64, giving about 32.7. The zero tests keep
  // an empty window from dividing by zero.
  const float t = w + h != 0.0f ? zoom * (2.0f * w * h / (w + h)) / 32.0f : 0.0f;
  const float u = h / 11.0f;
  return t + u > 0.0f ? 2.0f * t * u / (t + u) : 0.0f;
}

}  // namespace

AddDeviceAnchor add_device_anchor(const QorvatApp& app, float height) {
  // Undoes the box's text being 0.75 of the unit: a text size of 30 gives 40, the same unit as the
  // fallback below.
  if (app.pair_words_box) return {app.pair_words_box->centre_y, app.pair_words_box->text_size / 0.75f};
  return {0.45f * height, 40.0f};
}

// One title text size above the y at which draw_add_device_screen puts the title, so both offsets
// must change together. Without a box and at height 1000 this is 450 - 134 = 316.
float add_device_title_top(const QorvatApp& app, float height) {
  const auto [cy, r] = add_device_anchor(app, height);
  return cy - 2.5f * r - 0.85f * r;
}

void draw_add_device_screen(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                            host::HitMask* mask, const vimra::paint::PixelRect& clip,
                            const host::Viewport& viewport) {
  vimra::paint::Canvas canvas = target;
  // Hit rectangles are written in canvas pixels, so a mask of another size is dropped; the screen
  // is still drawn but marks nothing.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height), cx = w / 2.0f;
  const float b = header_unit(w, h, viewport.zoom);
  const auto [cy, r] = add_device_anchor(app, h);
  const auto centred = [&](std::string_view text, float y, float size, std::uint32_t colour, std::uint16_t weight) {
    renderer.draw_run(canvas, text, oxanium_style(size, colour, weight), clip, cx, y);
  };

  // Back label.
  const std::string back = ui_text(ui_key<170>()).to_string();
  const vimra::text::TextStyle back_style = oxanium_style(1.15f * b, theme::kInk, 500);
  // The label stands below the chrome's badge and title, which would cover it.
  const float below_chrome = app.chrome ? host::title_strip_bottom(*app.chrome) + 0.6f * 1.15f * b : 0.0f;
  const float back_x = std::max(b, 0.0f), back_y = std::max(b + 0.06f * h, below_chrome);
  renderer.draw(canvas, back, back_style, clip, back_x, back_y);
  mark_rect(mask, 0, back_y - 1.15f * b, renderer.measure(back, back_style) + back_x + b, back_y + 1.15f * b,
       app.blocks.panel_back_hit);

  const bool bound = app.device_bound, busy = app.device_add_busy;
  centred(ui_text(ui_key<292>()), cy - 2.5f * r, 0.85f * r, theme::kTextStrong, 600);
  if (!bound) {
    centred(ui_text(ui_key<298>()), cy - 1.35f * r, 0.45f * r, theme::kTextStrong, 400);
  } else if (!busy) {
    centred(ui_text(ui_key<293>()), cy - 1.35f * r, 0.45f * r, theme::kTextStrong, 400);
  }
  const float y0 = cy + 0.85f * r;
  // Next free y. With cy = 450 and a unit of 40 it starts at 484, and the counter moves it to 522.
  float y = y0;

  if (!bound) {
    if (app.pair_words_box) app.pair_words_box->paint(renderer, canvas, clip, mask, app.pair_words_box->id);
    const std::string typed = app.pair_words_box ? app.pair_words_box->text() : std::string();
    const std::size_t count = zove::count_capitalised_words(typed);
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
    const std::string counter = ui_text(ui_key<567>(text::format_u32_in_base(n),
                                                    text::format_u32_in_base(kPairingWordCount)))
                                    .to_string();
    // The accent means exactly the required count; one word too many turns the counter faint
    // again.
    centred(counter, y0 + 0.25f * r, 0.5f * r, count == kPairingWordCount ? theme::kAccent : kFaint, 500);
    y = y0 + 0.5f * r + 0.45f * r;

    // These pointers lead into app.nearby_devices, which must not change until the rows are drawn.
    std::vector<const NearbyDevice*> heard;
    for (const NearbyDevice& d : app.nearby_devices) {
      if (heard_nearby(d)) heard.push_back(&d);
    }
    // Guarded because resizing a shorter list would append null pointers.
    if (heard.size() > kNearbyRowsDrawn) heard.resize(kNearbyRowsDrawn);
    if (!heard.empty()) {
      centred(ui_text(ui_key<294>()), y + 0.2f * r, 0.4f * r, kFaint, 400);
      y += 0.4f * r + 0.225f * r;
      const host::HitId first = app.blocks.nearby_row_hit_base;
      for (std::size_t i = 0; i < heard.size(); ++i) {
        // The offset is the position in the filtered list, not in app.nearby_devices, so turning a
        // hit back into a device needs the same filter and order.
        const host::HitId id = first == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(first + i);
        const bool over = id != host::kNoHit && app.hovered_hit == id;
        centred(ui_text(ui_key<297>(heard[i]->name)), y + 0.425f * r, 0.55f * r, theme::kAccent, over ? 700 : 500);
        mark_rect(mask, cx - 0.42f * w, y, cx + 0.42f * w, y + 0.85f * r, id);
        y += 0.85f * r;
      }
      y += 0.45f * r;
    }
  } else if (!busy) {
    centred(ui_text(ui_key<295>()), cy, 0.7f * r, theme::kAccent, 600);
    mark_rect(mask, cx - 0.4f * w, cy - 0.7f * r, cx + 0.4f * w, cy + 0.7f * r, app.blocks.finish_add_hit);
  }

  if (!app.add_device_status.empty()) {
    const std::uint32_t colour = bound ? theme::kAccent : app.matched_device ? theme::kEmphasis : theme::kTextStrong;
    centred(app.add_device_status, y + 0.28f * r, 0.5f * r, colour, 400);
    y += 0.56f * r + 0.45f * r;
  }
  centred(ui_text(ui_key<296>()), y + 0.22f * r, 0.4f * r, theme::kTextStrong, 400);
}

}  // namespace qorvat::ui
