/*
 * Draws the two full-screen viewers that cover a conversation, one for an image and one for text
 * lines. Both take their sizes from viewer_measures, and viewer_frame paints the buttons, writes
 * the hit ids and returns the area that clips everything after it. Painting runs front to back:
 * letters first, then bars and picture, and the panel colour last, beneath them all. An image that
 * is already open goes to render_viewer instead, and the waiting frame here is drawn only until
 * then.
 */
#include "qorvat/ui/qorvat_app/render/screens/conversation_viewers.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/composer_band.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_frame.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::host::HitId;
using vimra::host::kNoHit;
using vimra::paint::PixelRect;

// A viewer's measures: t′ and h′ of the screen's unit, the buttons' box.
struct ViewerMeasures {
  // k is the left margin of the buttons and the text, t the letter size the styles scale from, and
  // h a line height of 1.6 t.
  float k = 0, t = 0, h = 0;
  // Both buttons share bw, bh and y0; y0 already includes the chrome band, so it is a canvas
  // position.
  float bw = 0, bh = 0, y0 = 0;
};

// With k = 20 and a width of 400, t is 12.4, h is 19.84 and bw is 0.28 × 360 = 100.8. At a width
// of 100 the share would be 16.8, so the floor of 3 t = 37.2 wins and the label keeps some room.
ViewerMeasures viewer_measures(const ConversationUnits& m, float width, float chrome_band) {
  ViewerMeasures v;
  v.k = m.k;
  v.t = 0.62f * m.k;
  v.h = 1.6f * v.t;
  v.bw = std::max(0.28f * (width - 2.0f * m.k), 3.0f * v.t);
  v.bh = 0.9f * 1.4f * v.h;
  v.y0 = 0.4f * m.k + chrome_band;
  return v;
}

// Frames drawn without a mask pass null, which makes this a no-op. Edges are converted rather than
// sizes, so position and extent round together.
void viewer_hit_rect(vimra::host::HitMask* mask, const ChipBox& r, HitId id) {
  if (mask == nullptr) return;
  vimra::host::fill_hit_rect(*mask, conv_px(r.left), conv_px(r.top), conv_px(r.left + r.width), conv_px(r.top + r.height),
                             id);
}

// The area's id under the chrome band, then "‹ Back" and "save" over it;
// answers the area below the band within the clip.
PixelRect viewer_frame(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const PixelRect& clip, const ViewerMeasures& v, float chrome_band,
                       bool save_acts) {
  const float w = static_cast<float>(canvas.width());
  const HitId base = app.blocks.viewer_hit_base;
  if (mask != nullptr) {
    vimra::host::fill_hit_rect(*mask, 0, conv_px(chrome_band), conv_px(w), static_cast<std::int64_t>(canvas.height()),
                               conv_id(base, 3));
  }
  // When saving can't act the button is still painted, but with kNoHit in place of its id.
  const HitId save_id = save_acts ? conv_id(base, 2) : kNoHit;
  const ChipBox back{v.k, v.y0, v.bw, v.bh}, save{v.k + v.bw + 0.5f * v.h, v.y0, v.bw, v.bh};
  paint_chip_button(canvas, renderer, mask, back, ui_text(ui_key<555>()).to_string(), "Open Sans", conv_id(base, 0),
                    std::nullopt, app, kNoHit);
  // Must follow both the area's fill and the chip's painting, so that the whole box carries the
  // button's id.
  viewer_hit_rect(mask, back, conv_id(base, 0));
  paint_chip_button(canvas, renderer, mask, save, ui_text(ui_key<212>()).to_string(), "Open Sans", save_id,
                    std::nullopt, app, kNoHit);
  viewer_hit_rect(mask, save, save_id);
  PixelRect area = clip;
  // A negative band is raised to 0 before the cast, as it would otherwise wrap to a huge unsigned
  // value. The lower of the two tops wins: a clip starting at 200 stays at 200 under a band of 30.
  area.min_y = std::max<std::size_t>(area.min_y, static_cast<std::size_t>(std::max<std::int64_t>(0, conv_px(chrome_band))));
  return area;
}

// `pixels` (iw × ih) scaled into `area` with its aspect kept and centred; a
// side of 0 counts as 1.
void draw_fitted(vimra::paint::Canvas& canvas, std::span<const std::uint32_t> pixels, std::uint32_t iw,
                 std::uint32_t ih, const PixelRect& area) {
  if (area.empty()) return;
  const float aw = static_cast<float>(area.width()), ah = static_cast<float>(area.height());
  const float sw = static_cast<float>(std::max<std::uint32_t>(iw, 1)), sh = static_cast<float>(std::max<std::uint32_t>(ih, 1));
  // The smaller ratio lets both sides fit, and it may enlarge: 100 × 100 in an 800 × 600 area
  // gives min(8, 6) = 6, so 600 × 600 with 100 free on the left and right.
  const float scale = std::min(aw / sw, ah / sh);
  vimra::paint::draw_image_fit(canvas, pixels, iw, ih, area, static_cast<float>(area.min_x) + aw / 2.0f,
                               static_cast<float>(area.min_y) + ah / 2.0f, sw * scale, sh * scale);
}

// Has to come after all other drawing of the viewer, because it fills only beneath what is there.
// The rectangle spans the canvas and `area` cuts it to the clip.
void fill_viewer_area(vimra::paint::Canvas& canvas, const PixelRect& area) {
  vimra::paint::fill_rect_under(canvas, 0, static_cast<std::int64_t>(area.min_y), canvas.width(), area.height(),
                                theme::kPanel, area);
}

}  // namespace

// Takes one of two paths: an open viewer draws itself and returns early, anything else gets the
// buttons, a status line, perhaps a progress bar and a preview. An unset viewer still gets the
// frame and a waiting text.
void draw_image_viewer(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const PixelRect& clip, const ConversationUnits& m,
                       float chrome_band, const vimra::host::Viewport& viewport, float pointer_x, float pointer_y) {
  const float w = static_cast<float>(canvas.width()), hgt = static_cast<float>(canvas.height());
  std::optional<ImageViewer>& viewer = app.conversation_screen.image_viewer;
  if (viewer && viewer_open(*viewer)) {
    // The viewer's own frame below the chrome band; its area's id under it so
    // that nothing of the conversation answers.
    if (mask != nullptr) {
      vimra::host::fill_hit_rect(*mask, 0, conv_px(chrome_band), conv_px(w), static_cast<std::int64_t>(canvas.height()),
                                 conv_id(app.blocks.viewer_hit_base, 3));
    }
    // The viewer's box is set again on each draw, so it follows a resized canvas or a changed
    // band. The height stops at 0 when the band is taller than the canvas.
    viewer->left = 0;
    viewer->top = chrome_band;
    viewer->width = w;
    viewer->height = std::max(hgt - chrome_band, 0.0f);
    render_viewer(*viewer, canvas, renderer, clip, mask, viewport.harmonic, viewport.zoom, pointer_x, pointer_y);
    post_viewer_work(app);
    return;
  }
  const ViewerMeasures v = viewer_measures(m, w, chrome_band);
  const BlobStateFn& blob_state = app.conversation_screen.seams.blob_state;
  // The tests are ordered so that the viewer is read, and the callback called, only once each is
  // known to be set. The result enables "save", picks the waiting text and chooses which progress
  // is shown.
  const bool here = viewer && blob_state && blob_state(viewer->hash) != 0;
  const PixelRect area = viewer_frame(app, canvas, renderer, mask, clip, v, chrome_band, here);
  const std::string caption = viewer ? viewer->caption : std::string();
  const bool failed = viewer && viewer->failed;
  // A failed image shows its caption alone. Otherwise the waiting text follows the caption after a
  // dot, or stands by itself when the caption is empty.
  std::string status = caption;
  if (!failed) {
    const std::string waiting = ui_text(here ? ui_key<556>() : ui_key<564>()).to_string();
    status = caption.empty() ? waiting : caption + " \u00B7 " + waiting;
  }
  renderer.draw(canvas, status, oxanium_style(0.85f * v.t, theme::kMuted, 500), area, v.k, hgt - 0.4f * v.h);
  // Stays unset when there is nothing to measure, and then no bar is drawn; a set 0 draws an empty
  // track.
  std::optional<float> fraction;
  if (viewer && !failed) {
    if (here) {
      if (viewer->loading && viewer->decode_progress) {
        // The counter reaches full at 65535, so 32768 is about half. Relaxed order is enough since
        // the value only sizes the bar and guards no other data.
        fraction = static_cast<float>(viewer->decode_progress->load(std::memory_order_relaxed)) / 65535.0f;
      }
    } else if (const auto t = app.attach_queues.transfers.find(viewer->hash);
               t != app.attach_queues.transfers.end()) {
      // A transfer whose total is still 0 counts as 0 instead of dividing by it.
      fraction = t->second.total == 0 ? 0.0f : static_cast<float>(t->second.done) / static_cast<float>(t->second.total);
    }
  }
  if (fraction) {
    // Clamped at 0 because a canvas narrower than its two margins would give a negative width,
    // which can't be cast to size_t.
    const float top = hgt - 1.35f * v.h, width = std::max(w - 2.0f * v.k, 0.0f);
    const auto thick = static_cast<std::size_t>(std::max(2.0f, 3.0f * std::max(m.zoom, 1.0f)));
    // The fraction is held to 0..1 so the bar can't outrun its track: 0.25 of a width of 360 fills
    // 90 pixels.
    const auto done = static_cast<std::size_t>(std::min(1.0f, std::max(0.0f, *fraction)) * width);
    // The filled part goes first and the full track second, beneath it; swapped, the track would
    // hide the progress.
    vimra::paint::fill_rect_under(canvas, conv_px(v.k), conv_px(top), done, thick, theme::kMark, area);
    vimra::paint::fill_rect_under(canvas, conv_px(v.k), conv_px(top), static_cast<std::size_t>(width), thick,
                                  theme::kPaper, area);
  }
  if (viewer) {
    const auto& images = app.attach_queues.images;
    // The entry may exist with a null image, so both are checked. The picture comes after the
    // status and the bar and therefore lies behind them.
    if (const auto p = images.find(viewer->hash); p != images.end() && p->second) {
      draw_fitted(canvas, p->second->pixels, p->second->width, p->second->height, area);
    }
  }
  fill_viewer_area(canvas, area);
}

// Paints only the lines that fit between the buttons and the caption, starting from the scroll
// position, so a long text costs no more than a short one. "save" is active whenever a text is
// set.
void draw_text_viewer(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                      vimra::host::HitMask* mask, const PixelRect& clip, const ConversationUnits& m,
                      float chrome_band) {
  const std::optional<TextViewer>& viewer = app.conversation_screen.text_viewer;
  if (!viewer) return;
  const float w = static_cast<float>(canvas.width()), hgt = static_cast<float>(canvas.height());
  const ViewerMeasures v = viewer_measures(m, w, chrome_band);
  const PixelRect area = viewer_frame(app, canvas, renderer, mask, clip, v, chrome_band, true);
  const float step = 1.2f * v.t;
  const vimra::text::TextStyle line_style = oxanium_style(0.9f * v.t, theme::kInk, 500);
  const float first = step > 0.0f ? std::floor(std::max(viewer->scroll_y, 0.0f) / step) : 0.0f;
  const float x = v.k - std::max(viewer->scroll_x, 0.0f);
  // The first line's baseline a line below the buttons: its letters clear them.
  float y = v.y0 + v.bh + step;
  // The bound is compared as a float before the cast, so a scroll past the end starts at size()
  // and draws nothing. The limit of hgt - h keeps the last line off the caption, and a step of 0
  // draws no lines instead of piling them on one spot.
  for (std::size_t i = first < static_cast<float>(viewer->lines.size()) ? static_cast<std::size_t>(first)
                                                                         : viewer->lines.size();
       i < viewer->lines.size() && y <= hgt - v.h && step > 0.0f; ++i, y += step) {
    renderer.draw(canvas, viewer->lines[i], line_style, area, x, y);
  }
  renderer.draw(canvas, viewer->caption, oxanium_style(0.85f * v.t, theme::kMuted, 500), area, v.k, hgt - 0.4f * v.h);
  fill_viewer_area(canvas, area);
}

}  // namespace qorvat::ui
