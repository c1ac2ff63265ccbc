// The application's paint hook: one frame of the current screen drawn front
// to back, timed by its render timer. The pre stage prepares the view data,
// the chrome and the retained background come next, then the chord panel,
// the call layer or the screen's content, the overlays and the flatten.

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/add_device_screen.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_panel.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/qorvat_app/render/panels/molecule_panel.hpp"
#include "qorvat/ui/qorvat_app/render/panels/chord_panel.hpp"
#include "qorvat/ui/qorvat_app/render/chrome_stage.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/render/screens/launch_screen.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/render/render_timer.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/screen_paint.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace qorvat::ui {
namespace {

std::uint64_t ms_between(base::Clock::Monotonic a, base::Clock::Monotonic b) {
  const unsigned __int128 v = elapsed_ms(a, b);
  return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

bool ends_with_notices(const Screen& s) { return s.is(ScreenTag::launch) || s.is(ScreenTag::ready); }

// Screens and pages that place, paint and hide their widgets themselves.
bool paints_own_widgets(const Screen& s) {
  if (s.is(ScreenTag::settings)) return page_paints_its_widgets(s.value);
  return s.is(ScreenTag::add_device) || s.is(ScreenTag::molecule_panel);
}

}  // namespace

void QorvatApp::render(std::span<std::uint32_t> pixels, vimra::host::HostCtx& ctx) {
  needs_redraw = false;
  RenderTimer timer = RenderTimer::start(clock(), screen_label(screen));
  timer.verbose = render_verbose;
  const base::Clock::Monotonic t0 = timer.started();
  note_frame_drawn(*this, t0);
  const std::size_t w = ctx.viewport.width;
  const std::size_t h = ctx.viewport.height;
  vimra::paint::Canvas canvas(pixels, *ctx.damage, w, h);
  const vimra::paint::PixelRect clip = canvas.clip(ctx.clip);

  sync_pressed_flags(*this, ctx.pressed_id);
  chord_held_at_render = chord_held(chord_keys, clock().monotonic_now());
  note_zoom(*this, ctx);
  if (frame_preparers.empty()) frame_preparers = default_frame_preparers();
  for (const FramePreparer& prepare : frame_preparers) prepare(*this, ctx);

  const base::Clock::Monotonic t1 = clock().monotonic_now();
  // Only the clip is repainted: the mask keeps the ids of the widgets outside
  // it, whose highlights and clicks still need them.
  vimra::host::HitMask* mask =
      chrome && chrome->mask.width() == w && chrome->mask.height() == h ? &chrome->mask : nullptr;
  if (mask != nullptr && scroll_request) {
    // The blit moved the list's pixels; the ids under them move along.
    const vimra::paint::PixelRect& r = scroll_request->region;
    vimra::paint::scroll_pixels(mask->ids(), w, h, r.min_x, r.min_y, r.max_x, r.max_y, scroll_request->dy);
  }
  if (mask != nullptr) {
    vimra::host::fill_hit_rect(*mask, static_cast<std::int64_t>(clip.min_x), static_cast<std::int64_t>(clip.min_y),
                               static_cast<std::int64_t>(clip.max_x), static_cast<std::int64_t>(clip.max_y),
                               vimra::host::kNoHit);
  }
  background_stage(*this, w, h, clip == canvas.bounds(), ctx.text);
  chrome_stage(*this, canvas, ctx, clip);

  const base::Clock::Monotonic t2 = clock().monotonic_now();
  if (chord_held_at_render && chord_panel_fits(w, h) && ctx.text != nullptr && !clip.empty()) {
    draw_chord_panel(canvas, *ctx.text, ctx.viewport.harmonic * ctx.viewport.zoom, clip);
  }
  composite_chrome_layer(*this, canvas, clip);
  timer.mark("bg+chrome");

  if (call_layer_shown(*this)) {
    // Nothing beneath the call's screen answers a press.
    if (mask != nullptr) mask->clear();
    if (!call_layer) call_layer = draw_call_screen;
    call_layer(*this, canvas, ctx, mask);
  } else if (ctx.text != nullptr && !clip.empty()) {
    if (screen.is(ScreenTag::launch)) {
      draw_launch_screen(*this, canvas, *ctx.text, mask, clip, ctx.viewport.zoom, ctx.pressed_id);
    } else if (screen.is(ScreenTag::ready)) {
      draw_ready_screen(*this, canvas, *ctx.text, mask, clip, ctx.viewport.zoom, ctx.pressed_id);
    } else {
      if (screen.is(ScreenTag::settings)) {
        draw_settings_screen(*this, canvas, *ctx.text, mask, clip, ctx.viewport, ctx.pressed_id);
      } else if (screen.is(ScreenTag::conversation)) {
        draw_conversation_screen(*this, canvas, *ctx.text, mask, clip, ctx.viewport, ctx.pressed_id, &timer,
                                 ctx.pointer_x, ctx.pointer_y);
      } else if (screen.is(ScreenTag::add_device)) {
        draw_add_device_screen(*this, canvas, *ctx.text, mask, clip, ctx.viewport);
      } else if (screen.is(ScreenTag::contact_panel)) {
        draw_contact_panel(*this, canvas, *ctx.text, mask, clip, ctx.viewport, ctx.pressed_id);
      } else if (screen.is(ScreenTag::molecule_panel)) {
        draw_molecule_panel(*this, canvas, *ctx.text, mask, clip, ctx.viewport, ctx.pressed_id);
      }
      if (!paints_own_widgets(screen)) paint_screen_widgets(*this, canvas, *ctx.text, mask, clip);
    }
    if (ends_with_notices(screen) && !notices.empty()) {
      const float line = static_cast<float>(std::min(w, h)) / 32.0f * ctx.viewport.zoom * 1.5f;
      draw_notice_stack(canvas, *ctx.text, notices, static_cast<float>(w), static_cast<float>(h), line, clip);
    }
  }
  timer.mark("body");
  if (join_bound && ctx.text != nullptr) draw_selected_window(canvas, *ctx.text, clip);
  // The header's call button answers over its whole square.
  if (mask != nullptr && screen.is(ScreenTag::conversation) && !call && wave_button) mark_button_hit(*wave_button, *mask);

  const base::Clock::Monotonic t3 = clock().monotonic_now();
  flatten_stage(*this, canvas, clip);
  scroll_request.reset();
  if (!clip.empty()) vimra::paint::count_paint();

  const base::Clock::Monotonic t4 = clock().monotonic_now();
  if (ms_between(t0, t4) > 1000) {
    logging::info("PERF: render breakdown \u2014 pre {}ms, bg+chrome {}ms, content {}ms, flatten {}ms",
                  {logging::LogValue::of_unsigned(ms_between(t0, t1)), logging::LogValue::of_unsigned(ms_between(t1, t2)),
                   logging::LogValue::of_unsigned(ms_between(t2, t3)),
                   logging::LogValue::of_unsigned(ms_between(t3, clock().monotonic_now()))});
  }
  std::move(timer).report();
}

}  // namespace qorvat::ui
